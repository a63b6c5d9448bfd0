#include "studio/engine/StudioRecipe.h"
#include "platform/app/DataIO.h"
#include "platform/app/Message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A recipe with every value away from its default, so that a value that is
// not stored or not read back shows.
StudioRecipe Unusual()
{
    StudioRecipe recipe;
    recipe.width = 17;
    recipe.height = 1024;
    recipe.seed = 2147483647;
    recipe.scale = 64;
    recipe.octaves = 10;
    recipe.noise = StudioNoise::Noise;
    recipe.ramp = StudioRamp::HsvRange;
    recipe.colorFrom = { 1, 2, 3, 255 };
    recipe.colorTo = { 254, 253, 252, 255 };
    recipe.hsvFrom[0] = 0;
    recipe.hsvFrom[1] = 255;
    recipe.hsvFrom[2] = 7;
    recipe.hsvTo[0] = 255;
    recipe.hsvTo[1] = 0;
    recipe.hsvTo[2] = 200;
    recipe.blur = StudioBlur::Motion;
    recipe.blurRadius = 31;
    recipe.motionAngle = 359;
    recipe.motionLength = 31;
    recipe.tint = { 9, 99, 199, 255 };
    recipe.tintAmount = 0.75f;
    recipe.basePath = "/home/someone/Pictures/stone é.png";
    return recipe;
}

BMessage Archived(const StudioRecipe& recipe)
{
    BMessage archive;
    EXPECT_EQ(ArchiveRecipe(recipe, &archive), B_OK);
    return archive;
}

TEST(StudioRecipe, TheDefaultRecipeIsWithinItsLimits)
{
    MString field = "untouched";
    EXPECT_EQ(CheckRecipe(StudioRecipe(), &field), RecipeError::None);
}

TEST(StudioRecipe, ARecipeComesBackWholeThroughItsArchiveAndTheFlattenedBytes)
{
    StudioRecipe original = Unusual();
    BMessage archive = Archived(original);
    EXPECT_EQ(archive.what, kRecipeWhat);
    int32 version = 0;
    EXPECT_EQ(archive.FindInt32("version", &version), B_OK);
    EXPECT_EQ(version, kRecipeVersion);

    BMallocIO bytes;
    ASSERT_EQ(archive.Flatten(&bytes), B_OK);
    bytes.Seek(0, SEEK_SET);
    BMessage read;
    ASSERT_EQ(read.Unflatten(&bytes), B_OK);
    StudioRecipe back;
    ASSERT_EQ(UnarchiveRecipe(read, &back), RecipeError::None);
    EXPECT_TRUE(back == original);
    EXPECT_FALSE(back == StudioRecipe());
}

TEST(StudioRecipe, EqualityIgnoresTheColoursAlphaAndSeesEveryValue)
{
    StudioRecipe a, b;
    b.colorFrom.alpha = 3;
    b.tint.alpha = 0;
    EXPECT_TRUE(a == b);
    b.tintAmount = 0.5f;
    EXPECT_FALSE(a == b);
    StudioRecipe c;
    c.basePath = "x";
    EXPECT_FALSE(a == c);
}

TEST(StudioRecipe, FieldsTheReaderDoesNotKnowAreIgnored)
{
    BMessage archive = Archived(Unusual());
    archive.AddString("comment", "from a later release of version 1");
    StudioRecipe back;
    EXPECT_EQ(UnarchiveRecipe(archive, &back), RecipeError::None);
    EXPECT_TRUE(back == Unusual());
}

// One value set just outside its limits, on the struct and in the archive.
struct RangeCase {
    const char* field;
    void (*spoil)(StudioRecipe&);
    // The archived value outside the limits (int32 fields) or NAN for the
    // float; the struct cannot hold some of them (bytes, enums).
    int32 archived;
};

// clang-format off
const RangeCase kRangeCases[] = {
    { "width",        [](StudioRecipe& r) { r.width = kRecipeMinSize - 1; },         kRecipeMaxSize + 1 },
    { "height",       [](StudioRecipe& r) { r.height = kRecipeMaxSize + 1; },        kRecipeMinSize - 1 },
    { "seed",         [](StudioRecipe& r) { r.seed = -1; },                          -5 },
    { "scale",        [](StudioRecipe& r) { r.scale = 0; },                          kRecipeMaxScale + 1 },
    { "octaves",      [](StudioRecipe& r) { r.octaves = kRecipeMaxOctaves + 1; },    0 },
    { "noise",        [](StudioRecipe& r) { r.noise = StudioNoise(2); },             -1 },
    { "ramp",         [](StudioRecipe& r) { r.ramp = StudioRamp(-1); },              2 },
    { "blur",         [](StudioRecipe& r) { r.blur = StudioBlur(3); },               3 },
    { "blurRadius",   [](StudioRecipe& r) { r.blurRadius = kRecipeMaxBlurRadius + 1; }, -1 },
    { "motionAngle",  [](StudioRecipe& r) { r.motionAngle = 360; },                  -1 },
    { "motionLength", [](StudioRecipe& r) { r.motionLength = -1; },                  kRecipeMaxMotionLength + 1 },
    { "tintAmount",   [](StudioRecipe& r) { r.tintAmount = 1.01f; },                 0 },
    { "basePath",     [](StudioRecipe& r) { r.basePath = std::string(size_t(kRecipeMaxPathLength) + 1, 'a').c_str(); }, 0 },
};
// clang-format on

TEST(StudioRecipe, CheckNamesTheFirstValueOutsideItsLimits)
{
    for (const RangeCase& item : kRangeCases) {
        SCOPED_TRACE(item.field);
        StudioRecipe recipe;
        item.spoil(recipe);
        MString field;
        EXPECT_EQ(CheckRecipe(recipe, &field), RecipeError::OutOfRange);
        EXPECT_STREQ(field.GetBuffer(), item.field);
    }
    StudioRecipe notANumber;
    notANumber.tintAmount = NAN;
    EXPECT_EQ(CheckRecipe(notANumber), RecipeError::OutOfRange);
    StudioRecipe negative;
    negative.tintAmount = -0.01f;
    EXPECT_EQ(CheckRecipe(negative), RecipeError::OutOfRange);
}

TEST(StudioRecipe, TheLimitsThemselvesAreAccepted)
{
    StudioRecipe low;
    low.width = low.height = kRecipeMinSize;
    low.seed = 0;
    low.scale = 1;
    low.octaves = 1;
    low.blurRadius = low.motionLength = low.motionAngle = 0;
    low.tintAmount = 0;
    EXPECT_EQ(CheckRecipe(low), RecipeError::None);
    StudioRecipe high = Unusual();
    high.width = kRecipeMaxSize;
    high.tintAmount = 1;
    high.basePath = std::string(size_t(kRecipeMaxPathLength), 'a').c_str();
    EXPECT_EQ(CheckRecipe(high), RecipeError::None);
}

// What a bad archive does to the message, and what the reader must say.
struct ArchiveCase {
    const char* name;
    void (*spoil)(BMessage&);
    RecipeError error;
    const char* field;
};

std::vector<ArchiveCase> ArchiveCases()
{
    std::vector<ArchiveCase> cases = {
        { "another what", [](BMessage& m) { m.what = four_char_code("pref"); }, RecipeError::NotARecipe, "" },
        { "no version", [](BMessage& m) { m.RemoveName("version"); }, RecipeError::Damaged, "version" },
        { "version 0", [](BMessage& m) { m.ReplaceInt32("version", 0); }, RecipeError::Damaged, "version" },
        { "version as a string", [](BMessage& m) { m.RemoveName("version"); m.AddString("version", "1"); }, RecipeError::Damaged, "version" },
        { "a newer version", [](BMessage& m) { m.ReplaceInt32("version", kRecipeVersion + 1); }, RecipeError::NewerVersion, "version" },
        // A newer recipe is named as such even when its fields are not
        // those of this version.
        { "a newer version with other fields", [](BMessage& m) { m.ReplaceInt32("version", 7); m.RemoveName("width"); m.AddString("width", "wide"); }, RecipeError::NewerVersion, "version" },
        { "tintAmount missing", [](BMessage& m) { m.RemoveName("tintAmount"); }, RecipeError::Damaged, "tintAmount" },
        { "tintAmount as an int32", [](BMessage& m) { m.RemoveName("tintAmount"); m.AddInt32("tintAmount", 1); }, RecipeError::Damaged, "tintAmount" },
        { "tintAmount not a number", [](BMessage& m) { m.ReplaceFloat("tintAmount", NAN); }, RecipeError::OutOfRange, "tintAmount" },
        { "tintAmount below 0", [](BMessage& m) { m.ReplaceFloat("tintAmount", -0.5f); }, RecipeError::OutOfRange, "tintAmount" },
        { "basePath missing", [](BMessage& m) { m.RemoveName("basePath"); }, RecipeError::Damaged, "basePath" },
        { "basePath as an int32", [](BMessage& m) { m.RemoveName("basePath"); m.AddInt32("basePath", 0); }, RecipeError::Damaged, "basePath" },
        { "basePath too long", [](BMessage& m) { m.ReplaceString("basePath", std::string(size_t(kRecipeMaxPathLength) + 1, 'p').c_str()); }, RecipeError::OutOfRange, "basePath" },
        { "a colour beyond 24 bits", [](BMessage& m) { m.ReplaceInt32("colorTo", 0x1000000); }, RecipeError::OutOfRange, "colorTo" },
        { "a hue beyond a byte", [](BMessage& m) { m.ReplaceInt32("hueFrom", 256); }, RecipeError::OutOfRange, "hueFrom" },
        { "a lightness below 0", [](BMessage& m) { m.ReplaceInt32("lightnessTo", -1); }, RecipeError::OutOfRange, "lightnessTo" },
    };
    return cases;
}

// Every int32 field: missing, of another type, and outside its limits.
const char* const kIntFields[] = { "width", "height", "seed", "scale", "octaves", "noise", "ramp", "colorFrom", "colorTo", "hueFrom",
    "saturationFrom", "lightnessFrom", "hueTo", "saturationTo", "lightnessTo", "blur", "blurRadius", "motionAngle", "motionLength", "tint" };

void ExpectRefused(const BMessage& archive, RecipeError error, const char* field)
{
    StudioRecipe out = Unusual();
    MString bad;
    EXPECT_EQ(UnarchiveRecipe(archive, &out, &bad), error);
    EXPECT_STREQ(bad.GetBuffer(), field);
    EXPECT_TRUE(out == Unusual()) << "the recipe was changed";
}

TEST(StudioRecipe, ABadArchiveIsRefusedWithItsReasonAndChangesNothing)
{
    for (const ArchiveCase& item : ArchiveCases()) {
        SCOPED_TRACE(item.name);
        BMessage archive = Archived(StudioRecipe());
        item.spoil(archive);
        ExpectRefused(archive, item.error, item.field);
    }
    for (const char* field : kIntFields) {
        SCOPED_TRACE(field);
        BMessage missing = Archived(StudioRecipe());
        missing.RemoveName(field);
        ExpectRefused(missing, RecipeError::Damaged, field);

        BMessage mistyped = Archived(StudioRecipe());
        mistyped.RemoveName(field);
        mistyped.AddFloat(field, 1.0f);
        ExpectRefused(mistyped, RecipeError::Damaged, field);
    }
    for (const RangeCase& item : kRangeCases) {
        if (std::string(item.field) == "tintAmount" || std::string(item.field) == "basePath")
            continue;
        SCOPED_TRACE(item.field);
        BMessage archive = Archived(StudioRecipe());
        archive.ReplaceInt32(item.field, item.archived);
        ExpectRefused(archive, RecipeError::OutOfRange, item.field);
    }
}

} // namespace

// The recipe's limits and its archived form. Every value is checked in one
// table of fields, so the limits, the archive names and the order of the
// checks cannot drift apart between CheckRecipe and UnarchiveRecipe.

#include "studio/engine/StudioRecipe.h"

#include "platform/app/Message.h"

#include <cmath>
#include <cstring>

namespace {

// An int32 value of the recipe: its archive name, where it lives and its
// limits. Colours are kept as 0xRRGGBB and bytes as 0..255 in the archive,
// so that every int32 field is read, checked and written the same way.
struct IntField {
    const char* name;
    int32 (*get)(const StudioRecipe&);
    void (*set)(StudioRecipe&, int32);
    int32 minimum;
    int32 maximum;
};

int32 PackColor(const rgb_color& color)
{
    return int32(color.red) << 16 | int32(color.green) << 8 | int32(color.blue);
}

rgb_color UnpackColor(int32 value)
{
    return rgb_color { uint8(value >> 16 & 0xFF), uint8(value >> 8 & 0xFF), uint8(value & 0xFF), 255 };
}

// clang-format off
const IntField kIntFields[] = {
    // name             read                                                   write                                                                 min  max
    { "width",          [](const StudioRecipe& r) { return r.width; },         [](StudioRecipe& r, int32 v) { r.width = v; },                        kRecipeMinSize, kRecipeMaxSize },
    { "height",         [](const StudioRecipe& r) { return r.height; },        [](StudioRecipe& r, int32 v) { r.height = v; },                       kRecipeMinSize, kRecipeMaxSize },
    { "seed",           [](const StudioRecipe& r) { return r.seed; },          [](StudioRecipe& r, int32 v) { r.seed = v; },                         0, kRecipeMaxSeed },
    { "scale",          [](const StudioRecipe& r) { return r.scale; },         [](StudioRecipe& r, int32 v) { r.scale = v; },                        1, kRecipeMaxScale },
    { "octaves",        [](const StudioRecipe& r) { return r.octaves; },       [](StudioRecipe& r, int32 v) { r.octaves = v; },                      1, kRecipeMaxOctaves },
    { "noise",          [](const StudioRecipe& r) { return int32(r.noise); },  [](StudioRecipe& r, int32 v) { r.noise = StudioNoise(v); },           0, 1 },
    { "ramp",           [](const StudioRecipe& r) { return int32(r.ramp); },   [](StudioRecipe& r, int32 v) { r.ramp = StudioRamp(v); },             0, 1 },
    { "colorFrom",      [](const StudioRecipe& r) { return PackColor(r.colorFrom); }, [](StudioRecipe& r, int32 v) { r.colorFrom = UnpackColor(v); }, 0, 0xFFFFFF },
    { "colorTo",        [](const StudioRecipe& r) { return PackColor(r.colorTo); },   [](StudioRecipe& r, int32 v) { r.colorTo = UnpackColor(v); },   0, 0xFFFFFF },
    { "hueFrom",        [](const StudioRecipe& r) { return int32(r.hsvFrom[0]); }, [](StudioRecipe& r, int32 v) { r.hsvFrom[0] = uint8(v); },       0, 255 },
    { "saturationFrom", [](const StudioRecipe& r) { return int32(r.hsvFrom[1]); }, [](StudioRecipe& r, int32 v) { r.hsvFrom[1] = uint8(v); },       0, 255 },
    { "lightnessFrom",  [](const StudioRecipe& r) { return int32(r.hsvFrom[2]); }, [](StudioRecipe& r, int32 v) { r.hsvFrom[2] = uint8(v); },       0, 255 },
    { "hueTo",          [](const StudioRecipe& r) { return int32(r.hsvTo[0]); },   [](StudioRecipe& r, int32 v) { r.hsvTo[0] = uint8(v); },         0, 255 },
    { "saturationTo",   [](const StudioRecipe& r) { return int32(r.hsvTo[1]); },   [](StudioRecipe& r, int32 v) { r.hsvTo[1] = uint8(v); },         0, 255 },
    { "lightnessTo",    [](const StudioRecipe& r) { return int32(r.hsvTo[2]); },   [](StudioRecipe& r, int32 v) { r.hsvTo[2] = uint8(v); },         0, 255 },
    { "blur",           [](const StudioRecipe& r) { return int32(r.blur); },   [](StudioRecipe& r, int32 v) { r.blur = StudioBlur(v); },             0, 2 },
    { "blurRadius",     [](const StudioRecipe& r) { return r.blurRadius; },    [](StudioRecipe& r, int32 v) { r.blurRadius = v; },                   0, kRecipeMaxBlurRadius },
    { "motionAngle",    [](const StudioRecipe& r) { return r.motionAngle; },   [](StudioRecipe& r, int32 v) { r.motionAngle = v; },                  0, kRecipeMaxMotionAngle },
    { "motionLength",   [](const StudioRecipe& r) { return r.motionLength; },  [](StudioRecipe& r, int32 v) { r.motionLength = v; },                 0, kRecipeMaxMotionLength },
    { "tint",           [](const StudioRecipe& r) { return PackColor(r.tint); }, [](StudioRecipe& r, int32 v) { r.tint = UnpackColor(v); },          0, 0xFFFFFF },
};
// clang-format on

constexpr const char kVersionField[] = "version";
constexpr const char kTintAmountField[] = "tintAmount";
constexpr const char kBasePathField[] = "basePath";

RecipeError Fault(RecipeError error, MString* badField, const char* name)
{
    if (badField)
        *badField = name;
    return error;
}

bool TintAmountInRange(float amount)
{
    // Written so that NaN fails.
    return amount >= 0.0f && amount <= 1.0f;
}

} // namespace

bool operator==(const StudioRecipe& a, const StudioRecipe& b)
{
    for (const IntField& field : kIntFields) {
        if (field.get(a) != field.get(b))
            return false;
    }
    return a.tintAmount == b.tintAmount && a.basePath.Compare(b.basePath) == 0;
}

RecipeError CheckRecipe(const StudioRecipe& recipe, MString* badField)
{
    for (const IntField& field : kIntFields) {
        int32 value = field.get(recipe);
        if (value < field.minimum || value > field.maximum)
            return Fault(RecipeError::OutOfRange, badField, field.name);
    }
    if (!TintAmountInRange(recipe.tintAmount))
        return Fault(RecipeError::OutOfRange, badField, kTintAmountField);
    if (recipe.basePath.GetLength() > kRecipeMaxPathLength)
        return Fault(RecipeError::OutOfRange, badField, kBasePathField);
    return RecipeError::None;
}

status_t ArchiveRecipe(const StudioRecipe& recipe, BMessage* into)
{
    if (!into)
        return B_BAD_VALUE;
    into->MakeEmpty();
    into->what = kRecipeWhat;
    status_t status = into->AddInt32(kVersionField, kRecipeVersion);
    for (const IntField& field : kIntFields) {
        if (status == B_OK)
            status = into->AddInt32(field.name, field.get(recipe));
    }
    if (status == B_OK)
        status = into->AddFloat(kTintAmountField, recipe.tintAmount);
    if (status == B_OK)
        status = into->AddString(kBasePathField, recipe.basePath.GetBuffer());
    return status;
}

RecipeError UnarchiveRecipe(const BMessage& from, StudioRecipe* out, MString* badField)
{
    if (from.what != kRecipeWhat)
        return Fault(RecipeError::NotARecipe, badField, "");
    // The version first: a newer recipe may hold anything in its fields.
    int32 version = 0;
    if (from.FindInt32(kVersionField, &version) != B_OK || version < 1)
        return Fault(RecipeError::Damaged, badField, kVersionField);
    if (version > kRecipeVersion)
        return Fault(RecipeError::NewerVersion, badField, kVersionField);

    StudioRecipe recipe;
    for (const IntField& field : kIntFields) {
        int32 value = 0;
        if (from.FindInt32(field.name, &value) != B_OK)
            return Fault(RecipeError::Damaged, badField, field.name);
        // Checked before it is stored: an enum or a byte must never hold a
        // value outside its range, not even in this temporary.
        if (value < field.minimum || value > field.maximum)
            return Fault(RecipeError::OutOfRange, badField, field.name);
        field.set(recipe, value);
    }
    if (from.FindFloat(kTintAmountField, &recipe.tintAmount) != B_OK)
        return Fault(RecipeError::Damaged, badField, kTintAmountField);
    const char* path = nullptr;
    if (from.FindString(kBasePathField, &path) != B_OK || path == nullptr)
        return Fault(RecipeError::Damaged, badField, kBasePathField);
    if (std::strlen(path) > size_t(kRecipeMaxPathLength))
        return Fault(RecipeError::OutOfRange, badField, kBasePathField);
    recipe.basePath = path;

    RecipeError error = CheckRecipe(recipe, badField);
    if (error != RecipeError::None)
        return error;
    *out = recipe;
    if (badField)
        *badField = "";
    return RecipeError::None;
}

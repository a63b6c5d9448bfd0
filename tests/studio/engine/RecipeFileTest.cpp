#include "studio/engine/RecipeFile.h"
#include "framework/TApplication.h"
#include "platform/app/DataIO.h"
#include "platform/app/Message.h"

#include "tests/platform/storage/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

StudioRecipe Saved()
{
    StudioRecipe recipe;
    recipe.width = 320;
    recipe.height = 200;
    recipe.seed = 77;
    recipe.noise = StudioNoise::Noise;
    recipe.ramp = StudioRamp::HsvRange;
    recipe.blur = StudioBlur::Motion;
    recipe.motionLength = 9;
    recipe.motionAngle = 300;
    recipe.tintAmount = 0.25f;
    recipe.basePath = "/srv/images/base.png";
    return recipe;
}

// What a caller holds before a load: it must still hold it after a
// failed one.
StudioRecipe Held()
{
    StudioRecipe recipe;
    recipe.seed = 4;
    recipe.octaves = 2;
    return recipe;
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Flattened(const BMessage& message)
{
    BMallocIO bytes;
    EXPECT_EQ(message.Flatten(&bytes), B_OK);
    return std::string(static_cast<const char*>(bytes.Buffer()), bytes.BufferLength());
}

std::string FlattenedRecipe(const StudioRecipe& recipe)
{
    BMessage archive;
    EXPECT_EQ(ArchiveRecipe(recipe, &archive), B_OK);
    return Flattened(archive);
}

// The names in a folder, for seeing that no temporary file stays behind.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RecipeFile, ASavedRecipeLoadsBackWholeAndHasItsType)
{
    TempDirectory temp;
    std::string path = temp / "marble.zrecipe";
    ASSERT_EQ(SaveRecipeFile(path.c_str(), Saved()), RecipeError::None);
    EXPECT_TRUE(TApplication::CheckType(path.c_str(), kRecipeMimeType));
    EXPECT_EQ(Names(temp.Path()), std::vector<std::string> { "marble.zrecipe" });
    EXPECT_EQ(Bytes(path), FlattenedRecipe(Saved()));

    StudioRecipe loaded = Held();
    MString field = "stale";
    ASSERT_EQ(LoadRecipeFile(path.c_str(), &loaded, &field), RecipeError::None);
    EXPECT_TRUE(loaded == Saved());
    EXPECT_STREQ(field.GetBuffer(), "");
}

TEST(RecipeFile, SavingOverAFileReplacesItAndKeepsItsPermissions)
{
    TempDirectory temp;
    std::string path = temp / "old.zrecipe";
    ASSERT_EQ(SaveRecipeFile(path.c_str(), Held()), RecipeError::None);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(SaveRecipeFile(path.c_str(), Saved()), RecipeError::None);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    StudioRecipe loaded;
    ASSERT_EQ(LoadRecipeFile(path.c_str(), &loaded), RecipeError::None);
    EXPECT_TRUE(loaded == Saved());
    EXPECT_EQ(Names(temp.Path()).size(), 1u);
}

TEST(RecipeFile, AFileWithTheLongestNameCanBeSaved)
{
    TempDirectory temp;
    std::string path = temp / std::string(255, 'n');
    ASSERT_EQ(SaveRecipeFile(path.c_str(), Saved()), RecipeError::None);
    StudioRecipe loaded;
    ASSERT_EQ(LoadRecipeFile(path.c_str(), &loaded), RecipeError::None);
    EXPECT_TRUE(loaded == Saved());
    EXPECT_EQ(Names(temp.Path()).size(), 1u);
}

TEST(RecipeFile, SavingThroughALinkUpdatesTheFileItNames)
{
    TempDirectory temp;
    std::filesystem::create_directory(temp / "real");
    std::string target = temp / "real/recipe";
    std::string link = temp / "link";
    ASSERT_EQ(SaveRecipeFile(target.c_str(), Held()), RecipeError::None);
    std::filesystem::create_symlink(target, link);
    ASSERT_EQ(SaveRecipeFile(link.c_str(), Saved()), RecipeError::None);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    StudioRecipe loaded;
    ASSERT_EQ(LoadRecipeFile(target.c_str(), &loaded), RecipeError::None);
    EXPECT_TRUE(loaded == Saved());
}

TEST(RecipeFile, AFileWithoutAnyTypeIsJudgedByItsContent)
{
    TempDirectory temp;
    std::string good = temp / "copied";
    std::string other = temp / "notes";
    temp.Write("copied", FlattenedRecipe(Saved()));
    temp.Write("notes", "not a recipe at all");
    ASSERT_FALSE(TApplication::CheckType(good.c_str(), kRecipeMimeType));
    StudioRecipe loaded = Held();
    EXPECT_EQ(LoadRecipeFile(good.c_str(), &loaded), RecipeError::None);
    EXPECT_TRUE(loaded == Saved());

    loaded = Held();
    EXPECT_EQ(LoadRecipeFile(other.c_str(), &loaded), RecipeError::NotARecipe);
    EXPECT_TRUE(loaded == Held());
}

// A file to load: its bytes, its type (empty: none) and what the load
// must say.
struct BadFile {
    const char* name;
    std::string bytes;
    const char* type;
    RecipeError error;
    const char* field;
};

std::vector<BadFile> BadFiles()
{
    std::string good = FlattenedRecipe(Saved());
    std::string wrongMagic = good;
    wrongMagic[0] = 'X';
    std::string noise;
    for (int i = 0; i < 600; i++)
        noise += char(i * 131 + 7);

    BMessage newer;
    ArchiveRecipe(Saved(), &newer);
    newer.ReplaceInt32("version", kRecipeVersion + 1);
    BMessage tooWide;
    ArchiveRecipe(Saved(), &tooWide);
    tooWide.ReplaceInt32("width", 5000);
    BMessage noSeed;
    ArchiveRecipe(Saved(), &noSeed);
    noSeed.RemoveName("seed");
    BMessage settings(four_char_code("pref"));
    settings.AddInt32("width", 300);

    return {
        { "another type", good, "text/plain", RecipeError::NotARecipe, "" },
        { "an image's type", good, "image/png", RecipeError::NotARecipe, "" },
        { "damaged header", wrongMagic, kRecipeMimeType, RecipeError::Damaged, "" },
        { "damaged throughout", noise, kRecipeMimeType, RecipeError::Damaged, "" },
        { "truncated", good.substr(0, good.size() / 2), kRecipeMimeType, RecipeError::Damaged, "" },
        { "one byte short", good.substr(0, good.size() - 1), kRecipeMimeType, RecipeError::Damaged, "" },
        { "empty", "", kRecipeMimeType, RecipeError::Damaged, "" },
        { "bytes after the message", good + "extra", kRecipeMimeType, RecipeError::Damaged, "" },
        { "huge", good + std::string(size_t(kRecipeMaxFileSize), '\0'), kRecipeMimeType, RecipeError::Damaged, "" },
        { "from a newer version", Flattened(newer), kRecipeMimeType, RecipeError::NewerVersion, "version" },
        { "out of range", Flattened(tooWide), kRecipeMimeType, RecipeError::OutOfRange, "width" },
        { "a field missing", Flattened(noSeed), kRecipeMimeType, RecipeError::Damaged, "seed" },
        { "another program's message", Flattened(settings), kRecipeMimeType, RecipeError::NotARecipe, "" },
        { "untyped and damaged", wrongMagic, "", RecipeError::NotARecipe, "" },
    };
}

TEST(RecipeFile, ABadFileIsRefusedWithItsReasonAndChangesNothing)
{
    TempDirectory temp;
    for (const BadFile& item : BadFiles()) {
        SCOPED_TRACE(item.name);
        std::string path = temp.Write("bad", item.bytes);
        if (*item.type != '\0')
            TApplication::SetType(path.c_str(), item.type);
        StudioRecipe loaded = Held();
        MString field = "stale";
        EXPECT_EQ(LoadRecipeFile(path.c_str(), &loaded, &field), item.error);
        EXPECT_STREQ(field.GetBuffer(), item.field);
        EXPECT_TRUE(loaded == Held()) << "the recipe was changed";
        std::filesystem::remove(path);
    }
}

TEST(RecipeFile, AFileWithAnyValueOutOfRangeNamesItAndChangesNothing)
{
    TempDirectory temp;
    BMessage archive;
    ASSERT_EQ(ArchiveRecipe(Saved(), &archive), B_OK);
    // Every int32 value of a recipe has a lower limit of 0 or more.
    std::vector<std::pair<std::string, BMessage>> files;
    const char* name;
    type_code type;
    for (int32 i = 0; archive.GetInfo(B_INT32_TYPE, i, &name, &type) == B_OK; i++) {
        if (std::string(name) == "version")
            continue;
        BMessage spoiled = archive;
        spoiled.ReplaceInt32(name, -7);
        files.emplace_back(name, spoiled);
    }
    BMessage tint = archive;
    tint.ReplaceFloat("tintAmount", 2.0f);
    files.emplace_back("tintAmount", tint);
    BMessage path = archive;
    path.ReplaceString("basePath", std::string(size_t(kRecipeMaxPathLength) + 1, 'x').c_str());
    files.emplace_back("basePath", path);
    ASSERT_EQ(files.size(), 22u);

    for (const auto& [field, message] : files) {
        SCOPED_TRACE(field);
        std::string file = temp.Write("out-of-range", Flattened(message));
        TApplication::SetType(file.c_str(), kRecipeMimeType);
        StudioRecipe loaded = Held();
        MString bad;
        EXPECT_EQ(LoadRecipeFile(file.c_str(), &loaded, &bad), RecipeError::OutOfRange);
        EXPECT_STREQ(bad.GetBuffer(), field.c_str());
        EXPECT_TRUE(loaded == Held());
    }
}

TEST(RecipeFile, WhatCannotBeReadIsUnreadable)
{
    TempDirectory temp;
    std::filesystem::create_directory(temp / "folder");
    struct {
        const char* name;
        std::string path;
    } cases[] = {
        { "missing", temp / "missing" },
        { "in a missing folder", temp / "nowhere/recipe" },
        { "a folder", temp / "folder" },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        StudioRecipe loaded = Held();
        EXPECT_EQ(LoadRecipeFile(item.path.c_str(), &loaded), RecipeError::Unreadable);
        EXPECT_TRUE(loaded == Held());
    }
}

// Lowers the largest file this process may write, for the writes of one
// scope: writing past it fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &mOld);
        struct rlimit limit = mOld;
        limit.rlim_cur = bytes;
        mSet = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }
    bool IsSet() const { return mSet; }

private:
    struct rlimit mOld;
    void (*mOldHandler)(int);
    bool mSet = false;
};

TEST(RecipeFile, AFailedSaveLeavesTheSavedFileAsItWas)
{
    TempDirectory temp;
    std::string path = temp / "kept.zrecipe";
    ASSERT_EQ(SaveRecipeFile(path.c_str(), Held()), RecipeError::None);
    std::string before = Bytes(path);

    {
        // The disk fills up after a few bytes of the new file.
        FileSizeLimit limit(16);
        ASSERT_TRUE(limit.IsSet());
        EXPECT_EQ(SaveRecipeFile(path.c_str(), Saved()), RecipeError::WriteFailed);
    }
    EXPECT_EQ(Bytes(path), before);
    EXPECT_EQ(Names(temp.Path()), std::vector<std::string> { "kept.zrecipe" });

    // Permissions hold back every user but the superuser, which writes
    // anywhere; there the size limit above stands for a full disk.
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(temp.Path().c_str(), 0555), 0);
        EXPECT_EQ(SaveRecipeFile(path.c_str(), Saved()), RecipeError::WriteFailed);
        ::chmod(temp.Path().c_str(), 0755);
        EXPECT_EQ(Bytes(path), before);
        // A file made read-only is not replaced either.
        ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
        EXPECT_EQ(SaveRecipeFile(path.c_str(), Saved()), RecipeError::WriteFailed);
        ::chmod(path.c_str(), 0644);
        EXPECT_EQ(Bytes(path), before);
    }

    StudioRecipe outOfRange = Saved();
    outOfRange.octaves = 11;
    EXPECT_EQ(SaveRecipeFile(path.c_str(), outOfRange), RecipeError::OutOfRange);
    EXPECT_EQ(Bytes(path), before);
    StudioRecipe loaded;
    EXPECT_EQ(LoadRecipeFile(path.c_str(), &loaded), RecipeError::None);
    EXPECT_TRUE(loaded == Held());
}

TEST(RecipeFile, ASaveWhereNoFileCanBeIsRefused)
{
    TempDirectory temp;
    std::filesystem::create_directory(temp / "folder");
    std::filesystem::create_directory(temp / "folder/inside");
    struct {
        const char* name;
        std::string path;
    } cases[] = {
        { "a missing folder", temp / "nowhere/recipe" },
        { "a folder", temp / "folder" },
        { "an empty path", "" },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(SaveRecipeFile(item.path.c_str(), Saved()), RecipeError::WriteFailed);
    }
    EXPECT_TRUE(std::filesystem::is_directory(temp / "folder/inside"));
    EXPECT_EQ(Names(temp.Path()), std::vector<std::string> { "folder" });
}

} // namespace

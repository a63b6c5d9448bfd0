#include "platform/storage/Entry.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/Directory.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/File.h"
#include "platform/storage/Path.h"

#include "TempDirectory.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace {

std::string PathOf(const BEntry& entry)
{
    BPath path;
    return entry.GetPath(&path) == B_OK ? std::string(path.Path()) : std::string("<none>");
}

} // namespace

TEST(BEntry, ValidWhenItsDirectoryExists)
{
    TempDirectory temp;
    temp.Write("file", "x");
    std::filesystem::create_directory(temp / "dir");

    struct Case {
        const char* name;
        std::string path;
        status_t status;
        bool exists;
        bool isFile;
        bool isDirectory;
    };
    const Case cases[] = {
        { "a file", temp / "file", B_OK, true, true, false },
        { "a directory", temp / "dir", B_OK, true, false, true },
        { "a missing entry in an existing directory", temp / "new", B_OK, false, false, false },
        { "an entry in a missing directory", temp / "missing/new", B_ENTRY_NOT_FOUND, false, false, false },
        { "an entry under a file", temp / "file/new", B_NOT_A_DIRECTORY, false, false, false },
        { "the root", "/", B_OK, true, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BEntry entry(c.path.c_str());
        EXPECT_EQ(entry.InitCheck(), c.status);
        EXPECT_EQ(entry.Exists(), c.exists);
        EXPECT_EQ(entry.IsFile(), c.isFile);
        EXPECT_EQ(entry.IsDirectory(), c.isDirectory);
        if (c.status == B_OK) {
            EXPECT_EQ(PathOf(entry), c.path);
        }
    }
}

TEST(BEntry, FollowsLinksOnlyWhenAsked)
{
    TempDirectory temp;
    std::string target = temp.Write("target", "x");
    std::filesystem::create_symlink("target", temp / "relative-link");
    std::filesystem::create_symlink("relative-link", temp / "chain");
    std::filesystem::create_symlink(temp / "nowhere", temp / "dangling");
    std::filesystem::create_symlink("loop-b", temp / "loop-a");
    std::filesystem::create_symlink("loop-a", temp / "loop-b");

    BEntry link((temp / "chain").c_str(), false);
    EXPECT_TRUE(link.IsSymLink());
    EXPECT_FALSE(link.IsFile());
    EXPECT_EQ(PathOf(link), temp / "chain");

    BEntry followed((temp / "chain").c_str(), true);
    EXPECT_EQ(followed.InitCheck(), B_OK);
    EXPECT_TRUE(followed.IsFile());
    EXPECT_EQ(PathOf(followed), target);

    BEntry dangling((temp / "dangling").c_str(), true);
    EXPECT_EQ(dangling.InitCheck(), B_OK);
    EXPECT_FALSE(dangling.Exists());
    EXPECT_EQ(PathOf(dangling), temp / "nowhere");

    BEntry loop((temp / "loop-a").c_str(), true);
    EXPECT_EQ(loop.InitCheck(), B_LINK_LIMIT);
    EXPECT_TRUE(BEntry((temp / "loop-a").c_str(), false).IsSymLink());
}

TEST(BEntry, RefNameParentRoundTrip)
{
    TempDirectory temp;
    std::string file = temp.Write("name.png", "x");
    BEntry entry(file.c_str());

    entry_ref ref;
    ASSERT_EQ(entry.GetRef(&ref), B_OK);
    EXPECT_STREQ(ref.path(), file.c_str());
    BEntry again(&ref, false);
    EXPECT_EQ(again, entry);
    EXPECT_EQ(BPath(&ref), BPath(&entry));

    char name[B_FILE_NAME_LENGTH];
    ASSERT_EQ(entry.GetName(name), B_OK);
    EXPECT_STREQ(name, "name.png");

    BEntry parent;
    ASSERT_EQ(entry.GetParent(&parent), B_OK);
    EXPECT_EQ(PathOf(parent), temp.Path());
    EXPECT_EQ(BEntry("/").GetParent(&parent), B_ENTRY_NOT_FOUND);

    BEntry unset;
    EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
    EXPECT_EQ(unset.GetRef(&ref), B_NO_INIT);
    EXPECT_FALSE(unset.Exists());
}

TEST(BEntry, RenameAndRemove)
{
    TempDirectory temp;
    temp.Write("a", "first");
    temp.Write("b", "second");

    BEntry entry((temp / "a").c_str());
    EXPECT_EQ(entry.Rename("b", false), B_FILE_EXISTS);
    EXPECT_EQ(PathOf(entry), temp / "a") << "a refused rename keeps the entry";
    ASSERT_EQ(entry.Rename("c", false), B_OK);
    EXPECT_EQ(PathOf(entry), temp / "c");
    EXPECT_TRUE(std::filesystem::exists(temp / "c"));
    ASSERT_EQ(entry.Rename((temp / "b").c_str(), true), B_OK);
    EXPECT_FALSE(std::filesystem::exists(temp / "c"));

    ASSERT_EQ(entry.Remove(), B_OK);
    EXPECT_FALSE(std::filesystem::exists(temp / "b"));
    EXPECT_EQ(entry.InitCheck(), B_OK);
    EXPECT_FALSE(entry.Exists());
    EXPECT_EQ(entry.Remove(), B_ENTRY_NOT_FOUND);

    std::filesystem::create_directory(temp / "dir");
    EXPECT_EQ(BEntry((temp / "dir").c_str()).Remove(), B_OK);
}

TEST(BDirectory, CreatesFilesAndDirectories)
{
    TempDirectory temp;
    BDirectory directory(temp.Path().c_str());
    ASSERT_EQ(directory.InitCheck(), B_OK);

    BFile file;
    ASSERT_EQ(directory.CreateFile("new", &file, false), B_OK);
    ASSERT_EQ(file.Write("hello", 5), 5);
    file.Unset();

    // An existing file is opened and emptied, unless asked to fail.
    EXPECT_EQ(directory.CreateFile("new", &file, true), B_FILE_EXISTS);
    EXPECT_EQ(std::filesystem::file_size(temp / "new"), 5u);
    ASSERT_EQ(directory.CreateFile((temp / "new").c_str(), &file, false), B_OK);
    EXPECT_EQ(std::filesystem::file_size(temp / "new"), 0u);
    EXPECT_TRUE(file.IsWritable());

    BDirectory sub;
    ASSERT_EQ(directory.CreateDirectory("sub", &sub), B_OK);
    EXPECT_EQ(directory.CreateDirectory("sub", nullptr), B_FILE_EXISTS);
    ASSERT_EQ(sub.CreateFile("inner", nullptr), B_OK);
    EXPECT_TRUE(std::filesystem::is_regular_file(temp / "sub/inner"));

    EXPECT_EQ(BDirectory((temp / "new").c_str()).InitCheck(), B_NOT_A_DIRECTORY);
    EXPECT_EQ(BDirectory((temp / "missing").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
    entry_ref ref((temp / "sub").c_str());
    EXPECT_EQ(BDirectory().SetTo(&ref), B_OK);
}

TEST(BDirectory, ContainsOnlyWhatLiesInside)
{
    TempDirectory temp;
    std::filesystem::create_directories(temp / "dir/sub");
    temp.Write("dir/sub/file", "x");
    temp.Write("dirty", "x");
    BDirectory directory((temp / "dir").c_str());

    EXPECT_TRUE(directory.Contains("sub"));
    EXPECT_TRUE(directory.Contains("sub/file"));
    EXPECT_TRUE(directory.Contains((temp / "dir/sub/file").c_str()));
    EXPECT_FALSE(directory.Contains("missing"));
    EXPECT_FALSE(directory.Contains((temp / "dirty").c_str())) << "a sibling sharing the name's start";
    EXPECT_FALSE(directory.Contains((temp / "dir").c_str())) << "a directory does not contain itself";
    EXPECT_FALSE(directory.Contains("../dirty"));
}

TEST(BDirectory, IteratesEveryEntryOnce)
{
    TempDirectory temp;
    for (const char* name : { "a", "b", "c" })
        temp.Write(name, name);
    std::filesystem::create_directory(temp / "d");
    BDirectory directory(temp.Path().c_str());

    EXPECT_EQ(directory.CountEntries(), 4);
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass == 0 ? "first pass" : "after Rewind");
        std::set<std::string> seen;
        BEntry entry;
        while (directory.GetNextEntry(&entry) == B_OK) {
            char name[B_FILE_NAME_LENGTH];
            ASSERT_EQ(entry.GetName(name), B_OK);
            EXPECT_TRUE(seen.insert(name).second) << name << " twice";
            EXPECT_EQ(directory.CountEntries(), 4) << "counting leaves the iteration alone";
        }
        EXPECT_EQ(seen, (std::set<std::string> { "a", "b", "c", "d" }));
        EXPECT_EQ(directory.GetNextEntry(&entry), B_ENTRY_NOT_FOUND);
        ASSERT_EQ(directory.Rewind(), B_OK);
    }
    entry_ref ref;
    ASSERT_EQ(directory.GetNextRef(&ref), B_OK);
    EXPECT_EQ(std::string(ref.path()).substr(0, temp.Path().size() + 1), temp.Path() + "/");
}

#include "platform/storage/Path.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/FindDirectory.h"

#include "TempDirectory.h"
#include "tests/platform/ScopedEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

TEST(BPath, SetToGivesAbsolutePathsWithoutEmptyComponents)
{
    TempDirectory temp;
    std::filesystem::create_directories(temp / "real/sub");
    std::filesystem::create_directory_symlink(temp / "real", temp / "link");
    std::filesystem::create_directory_symlink(temp / "real/sub", temp / "deep");
    ScopedWorkingDirectory cwd(temp.Path());

    struct Case {
        const char* name;
        std::string path;
        const char* leaf;
        bool normalize;
        status_t status;
        std::string expected;
    };
    const Case cases[] = {
        { "trailing slash dropped", "/usr/lib/", nullptr, false, B_OK, "/usr/lib" },
        { "repeated slashes", "//usr///lib", nullptr, false, B_OK, "/usr/lib" },
        { "root", "/", nullptr, false, B_OK, "/" },
        { "root from slashes", "///", nullptr, false, B_OK, "/" },
        { "relative from the working directory", "real/sub", nullptr, false, B_OK, temp / "real/sub" },
        { "leaf appended", temp.Path(), "real/", false, B_OK, temp / "real" },
        { "absolute leaf refused", "/usr", "/lib", false, B_BAD_VALUE, "" },
        { "empty path refused", "", nullptr, false, B_BAD_VALUE, "" },
        { "dot-dot resolved on disk", temp / "real/sub/..", nullptr, false, B_OK, temp / "real" },
        { "dot-dot after a link leads to the target's parent", temp / "deep/..", nullptr, false, B_OK, temp / "real" },
        { "dot-dot under a missing directory", temp / "missing/..", nullptr, false, B_ENTRY_NOT_FOUND, "" },
        { "normalise resolves links in the directory", temp / "link/sub", nullptr, true, B_OK, temp / "real/sub" },
        { "normalise keeps a link as the leaf", temp / "link", nullptr, true, B_OK, temp / "link" },
        { "normalise needs the directory", temp / "missing/file", nullptr, true, B_ENTRY_NOT_FOUND, "" },
        { "no normalise leaves links and missing parts alone", temp / "link/missing/x", nullptr, false, B_OK, temp / "link/missing/x" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BPath path(c.path.c_str(), c.leaf, c.normalize);
        EXPECT_EQ(path.InitCheck(), c.status);
        if (c.status == B_OK) {
            EXPECT_STREQ(path.Path(), c.expected.c_str());
        } else {
            EXPECT_EQ(path.Path(), nullptr);
        }
    }
}

TEST(BPath, LeafParentAndAppend)
{
    BPath path("/boot/home/demo/prog");
    EXPECT_STREQ(path.Leaf(), "prog");

    BPath parent;
    ASSERT_EQ(path.GetParent(&parent), B_OK);
    EXPECT_STREQ(parent.Path(), "/boot/home/demo");
    ASSERT_EQ(parent.Append("data/strings", false), B_OK);
    EXPECT_STREQ(parent.Path(), "/boot/home/demo/data/strings");

    EXPECT_EQ(parent.Append("/etc", false), B_BAD_VALUE);
    EXPECT_STREQ(parent.Path(), "/boot/home/demo/data/strings") << "a failed Append keeps the path";

    BPath top("/boot");
    ASSERT_EQ(top.GetParent(&parent), B_OK);
    EXPECT_STREQ(parent.Path(), "/");
    EXPECT_STREQ(parent.Leaf(), "");
    EXPECT_EQ(parent.GetParent(&top), B_ENTRY_NOT_FOUND);

    // A path can become its own parent.
    ASSERT_EQ(path.GetParent(&path), B_OK);
    EXPECT_STREQ(path.Path(), "/boot/home/demo");

    BPath unset;
    EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
    EXPECT_EQ(unset.Path(), nullptr);
    EXPECT_EQ(unset.Leaf(), nullptr);
    EXPECT_NE(unset.Append("x"), B_OK);
    EXPECT_NE(unset.GetParent(&parent), B_OK);
}

TEST(FindDirectory, SettingsDirectoryFollowsXdgConfigHome)
{
    TempDirectory temp;
    std::string home = temp / "home";
    ScopedEnvironment setHome("HOME", home.c_str());

    struct Case {
        const char* name;
        const char* xdgConfigHome;
        std::string expected;
    };
    std::string xdg = temp / "xdg/config";
    const Case cases[] = {
        { "set and absolute", xdg.c_str(), xdg },
        { "unset", nullptr, home + "/.config" },
        { "empty", "", home + "/.config" },
        { "relative values are ignored", "relative/config", home + "/.config" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment setXdg("XDG_CONFIG_HOME", c.xdgConfigHome);
        for (directory_which which : { B_COMMON_SETTINGS_DIRECTORY, B_USER_SETTINGS_DIRECTORY }) {
            BPath path;
            ASSERT_EQ(find_directory(which, &path, false, nullptr), B_OK);
            EXPECT_STREQ(path.Path(), c.expected.c_str());
            EXPECT_FALSE(std::filesystem::exists(c.expected)) << "find_directory without create made " << c.expected;
        }
    }
}

TEST(FindDirectory, FallsBackToTheUserDatabaseWithoutHome)
{
    ScopedEnvironment noHome("HOME", nullptr);
    ScopedEnvironment noXdg("XDG_CONFIG_HOME", nullptr);
    BPath path;
    ASSERT_EQ(find_directory(B_COMMON_SETTINGS_DIRECTORY, &path), B_OK);
    std::string text = path.Path();
    EXPECT_EQ(text.front(), '/');
    EXPECT_EQ(text.substr(text.size() - 8), "/.config") << text;
}

TEST(FindDirectory, CreateMakesTheDirectoryAndItsParents)
{
    TempDirectory temp;
    std::string xdg = temp / "a/b/config";
    ScopedEnvironment setXdg("XDG_CONFIG_HOME", xdg.c_str());
    BPath path;
    ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
    EXPECT_TRUE(std::filesystem::is_directory(xdg));
    EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK) << "an existing directory is fine";

    EXPECT_EQ(find_directory(directory_which(12345), &path), B_BAD_VALUE);
    EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, nullptr), B_BAD_VALUE);

    temp.Write("file", "x");
    EXPECT_EQ(create_directory((temp / "file/sub").c_str(), 0755), B_NOT_A_DIRECTORY);
}

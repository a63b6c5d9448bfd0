#include "platform/storage/EntryRef.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <unistd.h>

namespace {

TEST(entry_ref, HoldsACleanAbsolutePathAndItsLeaf)
{
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    struct Case {
        const char* given;
        std::string path;
        const char* name;
    };
    const Case cases[] = {
        { "/tmp/file", "/tmp/file", "file" },
        { "/tmp//dir/", "/tmp/dir", "dir" },
        { "/", "/", "/" },
        { "///", "/", "/" },
        { "relative/leaf", std::string(cwd) + "/relative/leaf", "leaf" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        entry_ref ref(c.given);
        ASSERT_NE(ref.path(), nullptr);
        EXPECT_EQ(std::string(ref.path()), c.path);
        EXPECT_STREQ(ref.name, c.name);
    }
}

TEST(entry_ref, CopiesCompareAndUnset)
{
    entry_ref unset;
    EXPECT_EQ(unset.path(), nullptr);
    EXPECT_EQ(unset.name, nullptr);
    entry_ref a("/x/y");
    entry_ref b(a);
    EXPECT_TRUE(a == b);
    EXPECT_NE(a.path(), b.path());
    EXPECT_STREQ(b.name, "y");
    b.set_path("/x/z");
    EXPECT_TRUE(a != b);
    EXPECT_STREQ(a.name, "y");
    a = b;
    EXPECT_TRUE(a == b);
    a = a;
    EXPECT_STREQ(a.path(), "/x/z");
    EXPECT_TRUE(unset != a);
    EXPECT_TRUE(unset == entry_ref());
    EXPECT_EQ(a.set_path(""), B_OK);
    EXPECT_EQ(a.path(), nullptr);
    EXPECT_EQ(a.name, nullptr);
}

}

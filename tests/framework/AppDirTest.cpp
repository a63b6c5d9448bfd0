/*
 * Checks that the application directory comes from the executable's place and not from the working
 * directory, by asking for it from several working directories, both as a BPath and as an MString.
 * The expected value is read independently from /proc/self/exe.
 */
#include "foundation/MString.h"
#include "framework/TApplication.h"
#include "platform/app/Application.h"
#include "platform/storage/Path.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

std::string ExecutableDirectory()
{
    // canonical follows the link to the real file, so its parent is the directory itself.
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

} // namespace

TEST(TApplicationGetAppDir, IsTheExecutablesDirectoryWhateverTheWorkingDirectory)
{
    BApplication app("application/x-vnd.zevrin-appdir-test");
    ASSERT_EQ(app.InitCheck(), B_OK);
    std::string expected = ExecutableDirectory();
    std::filesystem::path start = std::filesystem::current_path();

    for (const char* cwd : { "/", "/tmp", start.c_str() }) {
        SCOPED_TRACE(cwd);
        std::filesystem::current_path(cwd);
        BPath dir;
        TApplication::GetAppDir(dir);
        ASSERT_EQ(dir.InitCheck(), B_OK);
        EXPECT_STREQ(dir.Path(), expected.c_str());
        EXPECT_NE(dir.Path()[std::strlen(dir.Path()) - 1], '/') << "callers append parts that begin with /";

        MString text("text that was there before");
        TApplication::GetAppDir(text);
        EXPECT_STREQ(text.GetBuffer(), expected.c_str()) << "the string form replaces the old text";
    }
    // The working directory belongs to the whole process, so it is put back for whatever runs
    // next.
    std::filesystem::current_path(start);

    // The paths the program builds from it name its files.
    BPath dir;
    TApplication::GetAppDir(dir);
    std::string executable = std::filesystem::canonical("/proc/self/exe").filename().string();
    ASSERT_EQ(dir.Append(executable.c_str()), B_OK);
    EXPECT_TRUE(std::filesystem::exists(dir.Path())) << dir.Path();
}

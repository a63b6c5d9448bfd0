// A program directory for the tests of the application object: the
// strings file is read from data/strings beside the running executable,
// so a test writes one there and removes it afterwards. Tests of one
// binary may run in parallel processes; an exclusive lock on a file in the
// same folder keeps their strings files apart for as long as each test
// holds the fixture. The settings directory ($XDG_CONFIG_HOME) is a fresh
// temporary folder per test. Used on the test's main thread.

#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace zevrin::test {

class ProgramDirFixture : public testing::Test {
protected:
    void SetUp() override
    {
        char exe[PATH_MAX];
        ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        ASSERT_GT(length, 0);
        exe[length] = '\0';
        mProgramDir = std::filesystem::path(exe).parent_path();
        std::filesystem::create_directories(mProgramDir / "data");
        std::string lock = (mProgramDir / "data" / ".strings.lock").string();
        mLock = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(mLock, 0) << lock;
        int result;
        do {
            result = flock(mLock, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        ASSERT_EQ(result, 0);
        RemoveStrings();

        char pattern[] = "/tmp/zevrin-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mSettingsDir = pattern;
        setenv("XDG_CONFIG_HOME", pattern, 1);
    }

    void TearDown() override
    {
        RemoveStrings();
        if (mLock >= 0)
            close(mLock);
        if (!mSettingsDir.empty())
            std::filesystem::remove_all(mSettingsDir);
    }

    void WriteStrings(const std::string& text)
    {
        std::ofstream out(StringsPath(), std::ios::binary | std::ios::trunc);
        out << text;
        ASSERT_TRUE(out.good()) << StringsPath();
    }

    void RemoveStrings()
    {
        std::error_code ignored;
        std::filesystem::remove(StringsPath(), ignored);
    }

    std::string StringsPath() const { return (mProgramDir / "data" / "strings").string(); }
    std::string SettingsPath(const char* name) const { return (mSettingsDir / name).string(); }

    std::filesystem::path mProgramDir;
    std::filesystem::path mSettingsDir;
    int mLock = -1;
};

}

#include "platform/app/Roster.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/EntryRef.h"

#include "tests/platform/ScopedEnvironment.h"
#include "tests/platform/interface/ControlTestSupport.h"
#include "tests/platform/storage/TempDirectory.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A stand-in for xdg-open on the PATH that records its arguments, NUL after
// each, behind their count, into the file named by $ZEVRIN_TEST_RECORD. It
// writes under another name and renames, so a record that exists is whole.
class FakeXdgOpen {
public:
    FakeXdgOpen()
        : mPath("PATH", (mTemp / "bin" + ":/usr/bin:/bin").c_str())
        , mRecordName("ZEVRIN_TEST_RECORD", (mTemp / "record").c_str())
    {
        std::filesystem::create_directories(mTemp / "bin");
        std::string script = mTemp.Write("bin/xdg-open",
            "#!/bin/sh\n"
            "printf '%s\\0' \"$#\" \"$@\" > \"$ZEVRIN_TEST_RECORD.part\"\n"
            "mv \"$ZEVRIN_TEST_RECORD.part\" \"$ZEVRIN_TEST_RECORD\"\n");
        ::chmod(script.c_str(), 0755);
        std::filesystem::create_directories(mTemp / "documents");
    }

    std::string Record() const { return mTemp / "record"; }
    std::string Documents() const { return mTemp / "documents"; }
    const TempDirectory& Temp() const { return mTemp; }

    // The arguments of the last run, once it has written them; empty when
    // none came before the deadline.
    std::vector<std::string> WaitForArguments() const
    {
        std::vector<std::string> arguments;
        if (!zevrin::test::WaitFor([&] { return std::filesystem::exists(Record()); }))
            return arguments;
        std::ifstream in(Record(), std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string field;
        std::istringstream fields(all);
        std::getline(fields, field, '\0');
        while (std::getline(fields, field, '\0'))
            arguments.push_back(field);
        std::filesystem::remove(Record());
        return arguments;
    }

private:
    TempDirectory mTemp;
    ScopedEnvironment mPath;
    ScopedEnvironment mRecordName;
};

// Whether the process is gone, zombie included: a zombie still answers
// signal 0.
bool IsReaped(team_id team)
{
    return ::kill(pid_t(team), 0) != 0 && errno == ESRCH;
}

} // namespace

TEST(BRoster, LaunchHandsEveryNameToXdgOpenAsOneArgument)
{
    ASSERT_NE(be_roster, nullptr);
    FakeXdgOpen xdg;
    // Commands are aimed at the working directory, where a shell that read
    // them would leave its trace.
    ScopedWorkingDirectory here(xdg.Temp().Path());
    const char* names[] = {
        "plain.txt",
        "with space.png",
        "quotes \" and ' both",
        "$(touch pwned)",
        "`touch pwned`; touch pwned | touch pwned && touch pwned",
        "-rf",
        "--help",
        "line\nbreak",
        "ünïcödé ✓.txt",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string path = xdg.Documents() + "/" + name;
        std::ofstream(path) << "document";
        entry_ref ref(path.c_str());
        team_id team = -1;
        ASSERT_EQ(be_roster->Launch(&ref, nullptr, &team), B_OK);
        EXPECT_GT(team, 0);
        EXPECT_EQ(xdg.WaitForArguments(), std::vector<std::string> { path });
        EXPECT_TRUE(zevrin::test::WaitFor([&] { return IsReaped(team); })) << "xdg-open was reaped";
    }
    EXPECT_FALSE(std::filesystem::exists(xdg.Temp() / "pwned")) << "no name was run as a command";
    EXPECT_FALSE(std::filesystem::exists(xdg.Documents() + "/pwned"));

    // A link is opened as the link's own path.
    std::filesystem::create_symlink(xdg.Documents() + "/plain.txt", xdg.Documents() + "/link");
    entry_ref link((xdg.Documents() + "/link").c_str());
    ASSERT_EQ(be_roster->Launch(&link), B_OK);
    EXPECT_EQ(xdg.WaitForArguments(), std::vector<std::string> { xdg.Documents() + "/link" });
}

TEST(BRoster, LaunchFailsWithoutTheDocumentOrXdgOpen)
{
    FakeXdgOpen xdg;
    entry_ref missing((xdg.Documents() + "/missing.txt").c_str());
    EXPECT_EQ(be_roster->Launch(&missing), B_ENTRY_NOT_FOUND);
    std::filesystem::create_symlink(xdg.Documents() + "/nowhere", xdg.Documents() + "/dangling");
    entry_ref dangling((xdg.Documents() + "/dangling").c_str());
    EXPECT_EQ(be_roster->Launch(&dangling), B_ENTRY_NOT_FOUND);
    entry_ref unset;
    EXPECT_EQ(be_roster->Launch(&unset), B_BAD_VALUE);
    EXPECT_EQ(be_roster->Launch(nullptr), B_BAD_VALUE);
    EXPECT_FALSE(std::filesystem::exists(xdg.Record())) << "xdg-open never ran";

    std::string path = xdg.Temp().Write("documents/here.txt", "document");
    entry_ref here(path.c_str());
    ScopedEnvironment noXdgOpen("PATH", (xdg.Temp() / "documents").c_str());
    team_id team = -1;
    EXPECT_EQ(be_roster->Launch(&here, nullptr, &team), B_LAUNCH_FAILED);
    EXPECT_EQ(team, -1);
}

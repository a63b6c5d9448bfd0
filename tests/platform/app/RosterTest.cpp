/*
 * Checks that be_roster's Launch passes a document's path to xdg-open unaltered, and that it fails
 * with a specific error when the document or the program cannot be found. A FakeXdgOpen records
 * the arguments it receives, and the tests compare that record with the path they built. Both
 * tests use the global be_roster and change process-wide state, the working directory or PATH,
 * through scoped objects.
 */
#include "platform/app/Roster.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/EntryRef.h"

#include "tests/platform/FakeXdgOpen.h"
#include "tests/platform/ScopedEnvironment.h"
#include "tests/platform/interface/ControlTestSupport.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Whether the process is gone, zombie included: a zombie still answers
// signal 0.
bool IsReaped(team_id team)
{
    // Any other errno, such as EPERM, means a process with that id still exists. The id must be
    // positive, since kill treats 0 and negative values as groups of processes.
    return ::kill(pid_t(team), 0) != 0 && errno == ESRCH;
}

} // namespace

TEST(BRoster, LaunchHandsEveryNameToXdgOpenAsOneArgument)
{
    ASSERT_NE(be_roster, nullptr);
    zevrin::test::FakeXdgOpen xdg;
    // Commands are aimed at the working directory, where a shell that read
    // them would leave its trace.
    ScopedWorkingDirectory here(xdg.Temp().Path());
    // Each name would be split, expanded or taken for an option if it went through a shell or were
    // passed bare. They are file names, so none may contain a slash.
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
        // The temporary stream closes at the end of this statement, so the file is complete before
        // Launch looks for it.
        std::ofstream(path) << "document";
        entry_ref ref(path.c_str());
        team_id team = -1;
        ASSERT_EQ(be_roster->Launch(&ref, nullptr, &team), B_OK);
        EXPECT_GT(team, 0);
        // The one-element vector is the point: had "with space.png" been split at the space, two
        // arguments would be recorded.
        EXPECT_EQ(xdg.WaitForArguments(), std::vector<std::string> { path });
        // The child is reaped at some moment after Launch returns, so this polls instead of
        // checking once.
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
    zevrin::test::FakeXdgOpen xdg;
    entry_ref missing((xdg.Documents() + "/missing.txt").c_str());
    EXPECT_EQ(be_roster->Launch(&missing), B_ENTRY_NOT_FOUND);
    // The link itself exists but its target does not, so the existence check has to follow links
    // to report B_ENTRY_NOT_FOUND.
    std::filesystem::create_symlink(xdg.Documents() + "/nowhere", xdg.Documents() + "/dangling");
    entry_ref dangling((xdg.Documents() + "/dangling").c_str());
    EXPECT_EQ(be_roster->Launch(&dangling), B_ENTRY_NOT_FOUND);
    entry_ref unset;
    EXPECT_EQ(be_roster->Launch(&unset), B_BAD_VALUE);
    EXPECT_EQ(be_roster->Launch(nullptr), B_BAD_VALUE);
    EXPECT_FALSE(std::filesystem::exists(xdg.Record())) << "xdg-open never ran";

    std::string path = xdg.Temp().Write("documents/here.txt", "document");
    entry_ref here(path.c_str());
    // The document now exists, and PATH names a directory without xdg-open, which leaves the
    // missing program as the reason for failure.
    ScopedEnvironment noXdgOpen("PATH", (xdg.Temp() / "documents").c_str());
    team_id team = -1;
    EXPECT_EQ(be_roster->Launch(&here, nullptr, &team), B_LAUNCH_FAILED);
    // A failed launch must not write to the caller's team id.
    EXPECT_EQ(team, -1);
}

/*
 * Checks the rule that decides whether a program may start while another with its signature runs.
 * Claim takes a lock under the directory named by XDG_RUNTIME_DIR, and the fixture points that
 * variable at a fresh directory for each test. Claims are made in forked children: ClaimOnce turns
 * the result into an exit status, while ClaimAndHold leaves a child alive with its claim so that
 * later ones can meet it. The test process itself claims nothing, because a lock it took would
 * last through the remaining tests.
 */
#include "platform/app/detail/LaunchRules.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/AppFileInfo.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace zevrin::launch;

namespace {

constexpr char kSignature[] = "application/x-vnd.zevrin-launch-test";

// Every claim is made in a child process of its own: the lock belongs to
// the process that took it and lasts as long as that process.
class LaunchRulesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place and makes the directory for this user alone; the
        // forked children inherit the variable set below.
        char pattern[] = "/tmp/zevrin-runtime-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRuntime = pattern;
        setenv("XDG_RUNTIME_DIR", pattern, 1);
    }

    void TearDown() override
    {
        // Holders wait for ever, so any that a test left behind, for instance by a failed
        // assertion, are killed and reaped before their directory is removed.
        for (pid_t pid : mChildren) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(mRuntime);
    }

    // A child that claims and exits with 0 for B_OK, 1 for
    // B_ALREADY_RUNNING and 2 otherwise.
    int ClaimOnce(const char* signature, uint32 flags)
    {
        pid_t pid = fork();
        if (pid == 0) {
            status_t status = Claim(signature, flags);
            // _exit leaves the child without running the exit handlers or flushing the output
            // buffers it copied from the test process.
            _exit(status == B_OK ? 0 : status == B_ALREADY_RUNNING ? 1
                                                                   : 2);
        }
        int status = 0;
        // A failed fork, a failed wait or a child ended by a signal gives -1, which no claim
        // result maps to.
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    // A child that claims, reports the result on a pipe and then waits
    // until it is killed.
    pid_t ClaimAndHold(const char* signature, uint32 flags, status_t* result)
    {
        // The pipe also sets the order: once the read below has returned a result, the child's
        // claim has been decided.
        int fds[2];
        if (pipe(fds) != 0)
            return -1;
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            status_t status = Claim(signature, flags);
            if (write(fds[1], &status, sizeof status) != ssize_t(sizeof status))
                _exit(3);
            for (;;)
                pause();
        }
        // The parent's copy of the write end has to go, or the read would wait for ever if the
        // child died without reporting.
        close(fds[1]);
        ssize_t got;
        do {
            got = read(fds[0], result, sizeof *result);
        } while (got < 0 && errno == EINTR);
        close(fds[0]);
        // End of file or a partial status means the child did not report.
        if (got != ssize_t(sizeof *result))
            return -1;
        mChildren.push_back(pid);
        return pid;
    }

    // Returns only after the child has been reaped, so its lock is gone by then. The pid leaves
    // the list because the system may give the number to another process before TearDown.
    void Kill(pid_t pid)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::erase(mChildren, pid);
    }

    std::string mRuntime;
    std::vector<pid_t> mChildren;
};

} // namespace

TEST_F(LaunchRulesTest, ASecondClaimFailsWhileTheFirstHoldsAndSucceedsAfterItDies)
{
    struct Case {
        const char* name;
        int signal;
    };
    // clang-format off
    const Case cases[] = {
        { "the holder is killed", SIGKILL },
        { "the holder ends on a terminate", SIGTERM },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status_t first = B_ERROR;
        pid_t holder = ClaimAndHold(kSignature, B_SINGLE_LAUNCH, &first);
        ASSERT_GT(holder, 0);
        EXPECT_EQ(first, B_OK);
        // Exit status 1 stands for B_ALREADY_RUNNING; an exclusive launch meets the same lock as a
        // single one.
        EXPECT_EQ(ClaimOnce(kSignature, B_SINGLE_LAUNCH), 1);
        EXPECT_EQ(ClaimOnce(kSignature, B_EXCLUSIVE_LAUNCH), 1);
        // Another signature, and a program that may run many times, are
        // not held back.
        EXPECT_EQ(ClaimOnce("application/x-vnd.zevrin-other", B_SINGLE_LAUNCH), 0);
        EXPECT_EQ(ClaimOnce(kSignature, B_MULTIPLE_LAUNCH), 0);

        kill(holder, c.signal);
        // Waiting for the end matters: kill returns before the holder is gone, and a claim made
        // too early could still find the lock.
        waitpid(holder, nullptr, 0);
        std::erase(mChildren, holder);
        EXPECT_EQ(ClaimOnce(kSignature, B_SINGLE_LAUNCH), 0) << "the lock dies with its process";
    }
}

TEST_F(LaunchRulesTest, AProcessThatHoldsTheLockMayClaimAgain)
{
    pid_t pid = fork();
    if (pid == 0) {
        // Both claims have to come from one process, so this test does not use ClaimOnce, which
        // forks for each claim.
        bool ok = Claim(kSignature, B_SINGLE_LAUNCH) == B_OK && Claim(kSignature, B_SINGLE_LAUNCH) == B_OK;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(LaunchRulesTest, TheLockPathStaysInTheRuntimeDirectory)
{
    // clang-format off
    const char* signatures[] = {
        "application/x-vnd.zevrin",
        "../../../etc/passwd",
        "application/../../x",
        "/absolute/path",
        "a\nb c\\d",
        "..",
        "",
    };
    // clang-format on
    for (const char* signature : signatures) {
        SCOPED_TRACE(signature);
        char path[4096];
        LockPath(signature, path, sizeof(path));
        std::string text(path);
        ASSERT_EQ(text.rfind(mRuntime + "/", 0), 0u) << text;
        // What follows the directory must be one plain file name; even the empty signature and
        // ".." have to give a name other than "." and "..".
        std::string name = text.substr(mRuntime.size() + 1);
        EXPECT_EQ(name.find('/'), std::string::npos) << text;
        EXPECT_NE(name, "..");
        EXPECT_NE(name, ".");
        for (char c : name)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._-", c)) << text;
    }

    // A hostile signature still gets its lock, inside the directory.
    EXPECT_EQ(ClaimOnce("../../escape", B_SINGLE_LAUNCH), 0);
    for (const auto& entry : std::filesystem::directory_iterator(mRuntime))
        EXPECT_EQ(entry.path().parent_path(), std::filesystem::path(mRuntime));
    // Followed literally, "../../escape" would climb from /tmp/zevrin-runtime-XXXXXX to the root,
    // so the file to look for is /escape.lock.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(mRuntime).parent_path().parent_path() / "escape.lock"));
}

TEST_F(LaunchRulesTest, WithoutAUsableRuntimeDirectoryTheProgramStillRuns)
{
    // Neither folder of this path exists. The claim still gives B_OK: a lock that cannot be kept
    // does not stop the program.
    setenv("XDG_RUNTIME_DIR", (mRuntime + "/missing/deeper").c_str(), 1);
    EXPECT_EQ(ClaimOnce(kSignature, B_SINGLE_LAUNCH), 0);
}

// Each case claims twice in a directory that fails one condition, its owner or its mode, and
// expects both claims to succeed. Giving a directory to user 65534 takes the privilege to change
// owners, so the test has to run with it.
TEST_F(LaunchRulesTest, ARuntimeDirectoryThatIsNotTheUsersOwnHoldsNoLock)
{
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
    };
    // clang-format off
    const Case cases[] = {
        { "owned by another user", 65534,     0700 },
        { "writable by others",    getuid(),  0777 },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is printed in decimal, so the names start with 448 for 0700 and 511 for 0777;
        // each case gets a directory of its own.
        std::string directory = mRuntime + "/" + std::to_string(c.mode) + "-" + std::to_string(c.owner);
        ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
        ASSERT_EQ(chown(directory.c_str(), c.owner, getgid()), 0);
        // Set separately because the process's file mode mask can remove bits from the mode given
        // to mkdir.
        ASSERT_EQ(chmod(directory.c_str(), c.mode), 0);
        setenv("XDG_RUNTIME_DIR", directory.c_str(), 1);
        // Someone else's folder could hold the lock for ever: the rule is
        // not applied there, so both launches go on.
        status_t first = B_ERROR;
        pid_t holder = ClaimAndHold(kSignature, B_SINGLE_LAUNCH, &first);
        ASSERT_GT(holder, 0);
        EXPECT_EQ(first, B_OK);
        // The first child is still alive and holding, so a 0 here shows that no lock was applied.
        EXPECT_EQ(ClaimOnce(kSignature, B_SINGLE_LAUNCH), 0);
        Kill(holder);
    }
}

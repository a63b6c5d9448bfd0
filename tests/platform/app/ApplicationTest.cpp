/*
 * Runs real applications inside the test process and checks how they start, answer signals and
 * quit. TestApplication records which hooks ran, and calls function pointers that a test sets
 * before Run; the test thus acts from inside the loop and reads the record once Run has returned.
 * FakeWindow joins the application's window list, so that quitting has windows to ask and close.
 * Only one application may exist in a process at a time, so a test's application has to be
 * destroyed before the next one can be made.
 */
#include "platform/app/Application.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/app/detail/WindowList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr char kSignature[] = "application/x-vnd.zevrin-test";

// The callbacks are plain function pointers, so the lambdas given to them cannot capture; a test
// passes them further state through static variables.
class TestApplication : public BApplication {
public:
    TestApplication()
        : BApplication(kSignature)
    {
    }

    void ReadyToRun() override
    {
        ++mReadyCount;
        // Kept so that a test can show the loop runs on the thread that called Run, not on a new
        // one.
        mLoopThread = find_thread(nullptr);
        if (mOnReady)
            mOnReady(this);
    }

    void AboutRequested() override
    {
        ++mAboutCount;
        // Ends the run, so a test that posts B_ABOUT_REQUESTED needs no quit request of its own.
        PostMessage(B_QUIT_REQUESTED);
    }

    void MessageReceived(BMessage* message) override
    {
        // About and quit requests go to their own hooks and do not overwrite this code.
        mLastCode = message->what;
        BApplication::MessageReceived(message);
    }

    bool QuitRequested() override
    {
        // The base class asks the windows. Each answer adds one letter, so the string shows both
        // the number of requests and their order: "ny" is a refusal followed by an agreement.
        bool agreed = BApplication::QuitRequested();
        mQuitAnswers += agreed ? "y" : "n";
        // Runs while the loop is still going, so the callback can change something and post the
        // next request.
        if (!agreed && mOnRefusal)
            mOnRefusal(this);
        return agreed;
    }

    int mReadyCount = 0;
    int mAboutCount = 0;
    uint32 mLastCode = 0;
    thread_id mLoopThread = -1;
    std::string mQuitAnswers;
    void (*mOnReady)(TestApplication*) = nullptr;
    void (*mOnRefusal)(TestApplication*) = nullptr;
};

// One chain of messages ends the run: ReadyToRun posts "mine" and the about request,
// AboutRequested posts the quit request, and QuitRequested answers "y".
TEST(BApplication, RunCallsReadyToRunOnceAndReturnsAfterQuitting)
{
    EXPECT_EQ(be_app, nullptr);
    {
        TestApplication app;
        ASSERT_EQ(app.InitCheck(), B_OK);
        EXPECT_EQ(be_app, &app);
        app.mOnReady = [](TestApplication* self) {
            // Posted first, so that it is handled before the about request leads to the quit.
            self->PostMessage(four_char_code("mine"));
            self->PostMessage(B_ABOUT_REQUESTED);
        };
        thread_id thread = app.Run();
        EXPECT_EQ(thread, find_thread(nullptr));
        EXPECT_EQ(app.mLoopThread, find_thread(nullptr));
        EXPECT_EQ(app.mReadyCount, 1);
        EXPECT_EQ(app.mAboutCount, 1);
        EXPECT_EQ(app.mLastCode, four_char_code("mine"));
        EXPECT_EQ(app.mQuitAnswers, "y");
        // The loop only borrowed this thread: after Run the lock is free and the thread no longer
        // belongs to a looper.
        EXPECT_FALSE(app.IsLocked());
        EXPECT_EQ(BLooper::LooperForThread(find_thread(nullptr)), nullptr);
    }
    EXPECT_EQ(be_app, nullptr);
}

TEST(BApplication, RefusesBadSignaturesAndASecondApplication)
{
    // In order: no string, an empty one, another supertype, a missing subtype, and a supertype
    // without its slash.
    const char* bad[] = { nullptr, "", "text/plain", "application/", "application" };
    for (const char* signature : bad) {
        SCOPED_TRACE(signature != nullptr ? signature : "(null)");
        status_t status = B_OK;
        BApplication app(signature, &status);
        EXPECT_EQ(status, B_BAD_VALUE);
        EXPECT_EQ(app.InitCheck(), B_BAD_VALUE);
        EXPECT_EQ(be_app, nullptr);
        // Run has to return at once here; a loop started by a failed application would hang the
        // test.
        EXPECT_EQ(app.Run(), B_NO_INIT);
    }
    // 12 + 300 = 312 characters: the form is right, so only the length can be the reason for the
    // refusal.
    std::string tooLong = "application/" + std::string(300, 'x');
    EXPECT_EQ(BApplication(tooLong.c_str()).InitCheck(), B_BAD_VALUE);

    // The supertype is accepted in capitals, so its case does not matter.
    BApplication first("APPLICATION/x-vnd.first");
    EXPECT_EQ(first.InitCheck(), B_OK);
    status_t status = B_OK;
    BApplication second(kSignature, &status);
    EXPECT_EQ(status, B_ALREADY_RUNNING);
    // The refused application leaves be_app pointing to the first.
    EXPECT_EQ(be_app, &first);
}

// The threads of this process.
int ThreadCount()
{
    int count = 0;
    // Linux shows one entry in this directory for each thread of the process.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

TEST(BApplication, TheLaunchedHookRunsOnceTheLaunchGoesOnAndBeforeItsThreads)
{
    // Static because the hook below captures nothing, and set to zero by hand because statics keep
    // their values if the test is repeated in one process.
    static int sCalls;
    static int sThreadsSeen;
    sCalls = 0;
    zevrin::app::LaunchOptions options { [] {
        ++sCalls;
        sThreadsSeen = ThreadCount();
    } };
    // A launch that does not go on calls nothing.
    EXPECT_EQ(BApplication("text/plain", options).InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(sCalls, 0);

    // Taken just before the launch: if the hook sees the same number, no thread had been started
    // by then.
    int before = ThreadCount();
    // Starts as an error, so that B_OK below must have been written by the constructor.
    status_t status = B_ERROR;
    BApplication app(kSignature, options, &status);
    EXPECT_EQ(status, B_OK);
    EXPECT_EQ(sCalls, 1);
    // The application's own thread (the signal reader) came afterwards.
    EXPECT_EQ(sThreadsSeen, before);
    EXPECT_GT(ThreadCount(), before);

    BApplication second("application/x-vnd.zevrin-second", options, &status);
    EXPECT_EQ(status, B_ALREADY_RUNNING);
    // Still 1: a launch refused because another application exists does not reach the hook either.
    EXPECT_EQ(sCalls, 1);
}

TEST(BApplication, GetAppInfoNamesTheRunningExecutable)
{
    TestApplication app;
    app_info info;
    ASSERT_EQ(app.GetAppInfo(&info), B_OK);
    EXPECT_STREQ(info.signature, kSignature);
    EXPECT_EQ(info.team, getpid());
    // Run has not been called, so this is the thread that constructed the application.
    EXPECT_EQ(info.thread, find_thread(nullptr));
    char path[PATH_MAX];
    // readlink does not terminate its result; the byte held back leaves room for the zero added
    // below.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    ASSERT_GT(length, 0);
    path[length] = '\0';
    ASSERT_NE(info.ref.path(), nullptr);
    EXPECT_STREQ(info.ref.path(), path);
    // The name of the test executable itself; renaming that program means changing this line.
    EXPECT_STREQ(info.ref.name, "platform_tests");
    EXPECT_EQ(app.GetAppInfo(nullptr), B_BAD_VALUE);
}

// Does nothing, so a signal that reaches it cannot end the run. Its address also serves as the
// mark by which the test recognizes the restored handler.
void IgnoreSignal(int)
{
}

// Each case installs a handler, runs an application that signals its own process from ReadyToRun,
// and expects a single agreed quit. Once the application is destroyed, the earlier handler must be
// back.
TEST(BApplication, TerminationSignalsQuitTheApplication)
{
    struct Case {
        const char* name;
        int signal;
        bool useKill;
    };
    const Case cases[] = {
        { "SIGTERM raised", SIGTERM, false },
        { "SIGINT raised", SIGINT, false },
        { "SIGTERM from kill", SIGTERM, true },
        { "SIGINT from kill", SIGINT, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A handler of the program's own, to be restored afterwards.
        struct sigaction own = {};
        own.sa_handler = IgnoreSignal;
        sigemptyset(&own.sa_mask);
        struct sigaction saved;
        ASSERT_EQ(sigaction(c.signal, &own, &saved), 0);
        {
            // The callback cannot capture the loop variable, so the current case reaches it
            // through this pointer.
            static const Case* sCase;
            sCase = &c;
            TestApplication app;
            ASSERT_EQ(app.InitCheck(), B_OK);
            app.mOnReady = [](TestApplication*) {
                // raise aims at the calling thread, here the loop's, while kill aims at the
                // process and lets the system choose a thread; both must end in a quit.
                if (sCase->useKill)
                    kill(getpid(), sCase->signal);
                else
                    raise(sCase->signal);
            };
            app.Run();
            EXPECT_EQ(app.mReadyCount, 1);
            EXPECT_EQ(app.mQuitAnswers, "y");
        }
        struct sigaction after;
        // With no new action given, sigaction only reports the handler in place.
        ASSERT_EQ(sigaction(c.signal, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, &IgnoreSignal);
        // Puts back what was there before the case, so that the next case and later tests start
        // from the same state.
        sigaction(c.signal, &saved, nullptr);
    }
}

// The pipes open in the process, by descriptor: "pipe:[inode]".
std::map<int, std::string> OpenPipes()
{
    std::map<int, std::string> pipes;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // With an error code a link that cannot be read is skipped; without one it would throw and
        // end the test.
        std::error_code error;
        std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind("pipe:", 0) == 0)
            pipes[std::stoi(entry.path().filename().string())] = target;
    }
    return pipes;
}

// A signal handler interrupted between loading the pipe's descriptor and
// writing to it must never meet a descriptor that a later open has taken:
// the pipe stays open, both ends, once its application is gone, and the
// next application of the process hears signals through it.
TEST(BApplication, TheSignalPipeOutlivesItsApplication)
{
    // CTest runs each test in a process of its own, where this is the
    // first application and so the one that makes the pipe. In a run of
    // the whole binary an earlier test made it: then every pipe open while
    // the application exists is looked at.
    std::map<int, std::string> before = OpenPipes();
    // Descriptors that are new, or whose number now stands for another pipe than before.
    std::map<int, std::string> opened;
    {
        TestApplication app;
        ASSERT_EQ(app.InitCheck(), B_OK);
        std::map<int, std::string> during = OpenPipes();
        for (const auto& [fd, pipe] : during) {
            auto old = before.find(fd);
            if (old == before.end() || old->second != pipe)
                opened[fd] = pipe;
        }
        if (opened.empty())
            opened = during;
    }
    ASSERT_FALSE(opened.empty()) << "the application listens for signals on a pipe";
    std::map<int, std::string> after = OpenPipes();
    // Both ends of a pipe show the same inode. Descriptors 5 and 6 that both still read
    // "pipe:[81]" count 2 for that pipe, so it is whole; a count of 1 means one end was closed.
    std::map<std::string, int> endsLeft;
    for (const auto& [fd, pipe] : opened) {
        // The target is compared as well as the number, since a closed descriptor's number may be
        // taken by something else.
        auto still = after.find(fd);
        if (still != after.end() && still->second == pipe)
            endsLeft[pipe]++;
    }
    bool wholePipeLeft = false;
    for (const auto& [pipe, ends] : endsLeft)
        wholePipeLeft = wholePipeLeft || ends == 2;
    EXPECT_TRUE(wholePipeLeft) << opened.size() << " pipe descriptors opened, none of the pipes left whole";

    TestApplication next;
    ASSERT_EQ(next.InitCheck(), B_OK);
    // The second application must get the signal too, which fails if the pipe it takes over no
    // longer works.
    next.mOnReady = [](TestApplication*) { raise(SIGTERM); };
    next.Run();
    EXPECT_EQ(next.mQuitAnswers, "y");
}

// A window stand-in: a looper on the application's window list that
// records where its Quit ran.
class FakeWindow : public BLooper {
public:
    explicit FakeWindow(std::atomic<int>* destroyed)
        : BLooper("fake window")
        , mDestroyed(destroyed)
    {
        // The list holds bare pointers, so the destructor has to take the window off again before
        // the object is gone.
        detail::AddWindow(this);
    }
    ~FakeWindow() override
    {
        detail::RemoveWindow(this);
        ++*mDestroyed;
    }
    bool QuitRequested() override
    {
        mAsked.store(true);
        return mAllow.load();
    }
    void Quit() override
    {
        // Counted before the base class's Quit, which deletes the window when it runs on the
        // window's own thread.
        if (IsLooperThread())
            sQuitOnOwnThread.fetch_add(1);
        BLooper::Quit();
    }

    // Atomic because the application's thread sets it while the window's thread reads it.
    std::atomic<bool> mAllow { true };
    std::atomic<bool> mAsked { false };
    // Static, as the test reads the count after both windows have been deleted.
    static std::atomic<int> sQuitOnOwnThread;

private:
    std::atomic<int>* mDestroyed;
};

std::atomic<int> FakeWindow::sQuitOnOwnThread { 0 };

// The first request closes the first window and is refused by the second, giving "n". The refusal
// callback lets the second agree and posts again, giving "y". Both windows end on their own
// threads and the list is left empty.
TEST(BApplication, QuittingClosesEveryWindowOnItsOwnThread)
{
    std::atomic<int> destroyed { 0 };
    FakeWindow::sQuitOnOwnThread.store(0);
    TestApplication app;
    // Never deleted here: a looper deletes itself when it quits.
    auto* first = new FakeWindow(&destroyed);
    auto* second = new FakeWindow(&destroyed);
    first->Run();
    second->Run();
    static FakeWindow* sRefusing;
    sRefusing = second;
    second->mAllow.store(false);
    app.mOnReady = [](TestApplication* self) { self->PostMessage(B_QUIT_REQUESTED); };
    // The second window refuses once; the first is closed by then. Then it
    // agrees and the next request ends the application.
    app.mOnRefusal = [](TestApplication* self) {
        sRefusing->mAllow.store(true);
        self->PostMessage(B_QUIT_REQUESTED);
    };
    app.Run();
    EXPECT_EQ(app.mQuitAnswers, "ny");
    EXPECT_EQ(destroyed.load(), 2);
    EXPECT_EQ(FakeWindow::sQuitOnOwnThread.load(), 2);
    EXPECT_TRUE(detail::WindowListSnapshot().empty());
}

TEST(BApplication, QuitFromAnotherThreadEndsRun)
{
    TestApplication app;
    app.mOnReady = [](TestApplication* self) {
        // Detached because this hook runs on the loop's thread: waiting here would hold up the
        // very loop that the other thread is trying to end.
        std::thread([self] {
            BMessenger messenger(self);
            EXPECT_TRUE(messenger.IsValid());
            EXPECT_EQ(messenger.SendMessage(four_char_code("ping")), B_OK);
            self->Quit();
        }).detach();
    };
    app.Run();
    EXPECT_EQ(app.mReadyCount, 1);
}

}

// BApplication: the process's application object, its loop on the calling
// thread, quitting with its windows, and SIGINT/SIGTERM as quit requests.

#include "platform/app/Application.h"

#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/app/detail/LaunchRules.h"
#include "platform/app/detail/WindowList.h"
#include "platform/kernel/detail/System.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <thread>
#include <unistd.h>

BApplication* be_app = nullptr;

namespace detail {

// Whether the application's loop is running, so that a quit request
// reaches someone who will act on it.
static std::atomic<bool> sLoopRunning { false };

static void PostQuitToWindows()
{
    for (BLooper* window : WindowListSnapshot()) {
        // The messenger checks that the window still exists.
        BMessenger messenger(nullptr, window);
        messenger.SendMessage(B_QUIT_REQUESTED);
    }
}

// Turns SIGINT and SIGTERM into B_QUIT_REQUESTED. The handler only writes
// the signal's number to a pipe, which is all a signal handler may safely
// do; a thread of its own reads the pipe and posts the request. A zero byte
// tells that thread to stop.
//
// The pipe is made once and never closed. A handler loads the write end and
// then writes; were the descriptor closed in between (when an application
// is destroyed), its number could already belong to a file opened since,
// which the late byte would then damage. A descriptor that stays open for
// the life of the process can never be reused, so a handler needs nothing
// from the application's end. The write end does not block: a handler never
// waits, and a byte lost to a full pipe only repeats a request already
// waiting there. signalfd was rejected: it needs both signals blocked in
// every thread of the process, and threads that the program or a library
// started before the application object would still take them.
//
// Each application's reader thread reads the pipe until its zero byte. A
// signal byte that lands after it (from a handler already running when the
// old handlers came back) waits in the pipe for the next application of the
// process, which then quits: the process was asked to end.
struct SignalPipe {
    int readEnd = -1;
    int writeEnd = -1;
    status_t status = B_NO_INIT;
};

static std::atomic<int> sSignalWriteEnd { -1 };

static const SignalPipe& ProcessSignalPipe()
{
    static const SignalPipe sPipe = [] {
        SignalPipe made;
        int ends[2] = { -1, -1 };
        made.status = OpenPipe(ends);
        if (made.status == B_OK)
            made.status = SetNonBlocking(ends[1]);
        if (made.status != B_OK) {
            CloseDescriptor(ends[0]);
            CloseDescriptor(ends[1]);
            return made;
        }
        made.readEnd = ends[0];
        made.writeEnd = ends[1];
        sSignalWriteEnd.store(made.writeEnd);
        return made;
    }();
    return sPipe;
}

struct SignalWatcher {
    struct sigaction previousInterrupt = {};
    struct sigaction previousTerminate = {};
    bool installed = false;
    std::thread reader;

    static void Handle(int signal)
    {
        int fd = sSignalWriteEnd.load(std::memory_order_relaxed);
        if (fd < 0)
            return;
        unsigned char number = static_cast<unsigned char>(signal);
        SignalSafeWrite(fd, &number, 1);
    }

    status_t Start(BApplication* application)
    {
        const SignalPipe& pipe = ProcessSignalPipe();
        if (pipe.status != B_OK)
            return pipe.status;
        int readEnd = pipe.readEnd;
        try {
            reader = std::thread([application, readEnd] {
                unsigned char number;
                while (ReadDescriptor(readEnd, &number, 1) == 1 && number != 0) {
                    application->PostMessage(B_QUIT_REQUESTED);
                    // Before the loop runs nobody reads the application's
                    // queue: the windows hear the request themselves, so a
                    // dialog the main thread waits on can end.
                    if (!sLoopRunning.load())
                        PostQuitToWindows();
                }
            });
        } catch (const std::system_error&) {
            return B_NO_MORE_THREADS;
        }
        struct sigaction action = {};
        action.sa_handler = Handle;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &previousInterrupt);
        sigaction(SIGTERM, &action, &previousTerminate);
        installed = true;
        return B_OK;
    }

    void Stop()
    {
        if (installed) {
            sigaction(SIGINT, &previousInterrupt, nullptr);
            sigaction(SIGTERM, &previousTerminate, nullptr);
            installed = false;
        }
        // The zero byte cannot be lost to a full pipe: the write end does
        // not block, so it is retried until the reader has made room.
        if (reader.joinable()) {
            unsigned char stop = 0;
            while (WriteDescriptor(ProcessSignalPipe().writeEnd, &stop, 1) == B_WOULD_BLOCK)
                std::this_thread::yield();
            reader.join();
        }
    }

    ~SignalWatcher() { Stop(); }
};

}

BApplication::BApplication(const char* signature)
    : BLooper("application", B_NORMAL_PRIORITY, false)
{
    InitData(signature, {}, nullptr);
}

BApplication::BApplication(const char* signature, status_t* error)
    : BLooper("application", B_NORMAL_PRIORITY, false)
{
    InitData(signature, {}, error);
}

BApplication::BApplication(const char* signature, const zevrin::app::LaunchOptions& options, status_t* error)
    : BLooper("application", B_NORMAL_PRIORITY, false)
{
    InitData(signature, options, error);
}

BApplication::~BApplication()
{
    mSignals.reset();
    if (be_app == this)
        be_app = nullptr;
}

void BApplication::InitData(const char* signature, const zevrin::app::LaunchOptions& options, status_t* error)
{
    mOwnerThread = find_thread(nullptr);
    status_t status = CheckLaunch(signature);
    if (status == B_OK && be_app != nullptr)
        status = B_ALREADY_RUNNING;
    if (status == B_OK) {
        // Before the signal reader below, the application's first thread.
        if (options.launched != nullptr)
            options.launched();
        mSignature = signature;
        be_app = this;
        auto signals = std::make_unique<detail::SignalWatcher>();
        status = signals->Start(this);
        if (status == B_OK)
            mSignals = std::move(signals);
        else
            be_app = nullptr;
    }
    mInitStatus = status;
    if (error != nullptr)
        *error = status;
}

status_t BApplication::CheckLaunch(const char* signature)
{
    if (signature == nullptr || std::strlen(signature) >= size_t(B_MIME_TYPE_LENGTH))
        return B_BAD_VALUE;
    const char kSupertype[] = "application/";
    if (strncasecmp(signature, kSupertype, sizeof kSupertype - 1) != 0 || signature[sizeof kSupertype - 1] == '\0')
        return B_BAD_VALUE;
    // A single-launch program that is already running leaves at once,
    // before it reads or writes anything of the running one's.
    if (zevrin::launch::Claim(signature, zevrin::launch::OwnFlags()) == B_ALREADY_RUNNING)
        std::exit(0);
    return B_OK;
}

status_t BApplication::InitCheck() const
{
    return mInitStatus;
}

thread_id BApplication::Run()
{
    if (mInitStatus != B_OK)
        return B_NO_INIT;
    if (IsLooperThread())
        return B_NOT_ALLOWED;
    BMessage ready(B_READY_TO_RUN);
    PostUrgent(&ready);
    detail::sLoopRunning.store(true);
    RunLoopOnCallingThread();
    detail::sLoopRunning.store(false);
    return find_thread(nullptr);
}

void BApplication::Quit()
{
    BLooper::Quit();
}

bool BApplication::QuitRequested()
{
    for (BLooper* window : detail::WindowListSnapshot()) {
        // A window deleted since the snapshot fails to lock (and is not
        // touched) and is skipped; one that is quitting on its own thread is
        // not asked again (Run waits for it).
        if (!BMessenger(nullptr, window).LockTarget())
            continue;
        if (window->State() == looper_state::Quitting) {
            window->Unlock();
            continue;
        }
        if (!window->QuitRequested()) {
            window->Unlock();
            return false;
        }
        window->Quit();
    }
    return true;
}

void BApplication::DispatchMessage(BMessage* message, BHandler* target)
{
    if (target == nullptr || target == this) {
        switch (message->what) {
        case B_READY_TO_RUN:
            ReadyToRun();
            return;
        case B_ABOUT_REQUESTED:
            AboutRequested();
            return;
        case B_QUIT_REQUESTED:
            if (QuitRequested())
                Quit();
            return;
        default:
            break;
        }
    }
    BLooper::DispatchMessage(message, target);
}

void BApplication::MessageReceived(BMessage* message)
{
    BLooper::MessageReceived(message);
}

void BApplication::ReadyToRun()
{
}

void BApplication::AboutRequested()
{
}

status_t BApplication::GetAppInfo(app_info* info) const
{
    if (info == nullptr)
        return B_BAD_VALUE;
    if (mInitStatus != B_OK)
        return B_NO_INIT;
    char path[PATH_MAX];
    if (status_t status = detail::ReadExecutablePath(path, sizeof path); status != B_OK)
        return status;
    entry_ref ref;
    if (status_t status = ref.set_path(path); status != B_OK)
        return status;
    thread_id thread = Thread();
    info->thread = thread >= 0 ? thread : mOwnerThread;
    info->team = team_id(getpid());
    // The flags come from the executable's resources once the launch rules
    // read them; until then an application declares none.
    info->flags = 0;
    std::memset(info->signature, 0, sizeof info->signature);
    std::memcpy(info->signature, mSignature.c_str(), mSignature.size());
    info->ref = ref;
    return B_OK;
}

// CountWindows and WindowAt are defined with BWindow, in
// platform/interface/Window.cpp, which knows the window type.

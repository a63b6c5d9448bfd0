// The application object: one per process, reached through be_app. Its
// message loop runs on the thread that calls Run (the main thread), handles
// quit and about requests and whatever the program posts to it, and closes
// every window when the application quits.
//
// While an application exists, SIGINT and SIGTERM post B_QUIT_REQUESTED to
// it; the previous handlers come back when it is destroyed.
//
// Lifecycle: constructed (be_app set, InitCheck tells whether it is usable)
// -> Run (ReadyToRun once, then the loop) -> Quit, from the loop or another
// thread (Run returns) -> destroyed by its owner (be_app null again). The
// application is never deleted by its loop, unlike other loopers.

#pragma once

#include "platform/app/Looper.h"
#include "platform/app/Roster.h"

#include <memory>
#include <string>

class BWindow;

namespace detail {
struct SignalWatcher;
}

namespace zevrin::app {

// What an application object does as it starts, beyond its signature.
struct LaunchOptions {
    // Called once the launch check has passed (a second launch of a
    // single-launch program has ended by then) and before the application
    // starts a thread of its own: the place for start-up work that is
    // quickest while the process has one thread, such as the framework's
    // early display. Null: nothing.
    void (*launched)() = nullptr;
};

}

class BApplication : public BLooper {
public:
    // signature: a MIME type of the "application/" supertype, shorter than
    // B_MIME_TYPE_LENGTH; otherwise InitCheck gives B_BAD_VALUE. A second
    // application in the process gives B_ALREADY_RUNNING (be_app stays the
    // first).
    explicit BApplication(const char* signature);
    BApplication(const char* signature, status_t* error);
    BApplication(const char* signature, const zevrin::app::LaunchOptions& options, status_t* error = nullptr);
    ~BApplication() override;

    status_t InitCheck() const;

    // Runs the loop on the calling thread until Quit; returns that thread's
    // id once every window that was quitting has been torn down and deleted
    // (so that nothing it ran, such as an animation thread, outlives Run).
    // B_NO_INIT when InitCheck is not B_OK.
    thread_id Run() override;
    // Ends the loop: Run returns once the current message is done. Any
    // thread may call it. The object stays; its owner destroys it.
    void Quit() override;

    // Default: asks every window, locked, whether it may close
    // (QuitRequested); the first that refuses stops it and false is
    // returned. The others are closed with Quit, each on its own thread;
    // windows already quitting are left to finish.
    bool QuitRequested() override;

    // B_READY_TO_RUN, B_ABOUT_REQUESTED and B_QUIT_REQUESTED reach the hooks
    // below; others go to BLooper::DispatchMessage.
    void DispatchMessage(BMessage* message, BHandler* target) override;
    void MessageReceived(BMessage* message) override;

    // Hooks, on the loop's thread. Defaults do nothing.
    virtual void ReadyToRun();
    virtual void AboutRequested();

    // Fills the application's information: thread (of the loop, or of the
    // constructing thread before Run), process, flags, signature and the
    // running executable.
    status_t GetAppInfo(app_info* info) const;

    // The application's windows. Defined with the windows (Window.cpp), not
    // here.
    int32 CountWindows() const;
    BWindow* WindowAt(int32 index) const;

private:
    void InitData(const char* signature, const zevrin::app::LaunchOptions& options, status_t* error);
    // Everything that decides whether this process may run as the
    // application (signature checks, launch rules).
    status_t CheckLaunch(const char* signature);

    status_t mInitStatus = B_NO_INIT;
    std::string mSignature;
    thread_id mOwnerThread;
    std::unique_ptr<detail::SignalWatcher> mSignals;
};

// The application object, or null.
extern BApplication* be_app;

// The application and window of the framework's end-to-end demo programs.
// The application skips
// the language question, shows the one window that its maker builds once
// the loop runs and posts kDemoShown to it, so that the window can say it
// is ready. Say prints one line at once, for the test script to wait on.

#pragma once

#include "framework/TApplication.h"
#include "framework/TWindow.h"
#include "platform/app/Message.h"
#include "platform/interface/Window.h"

#include <cstdio>
#include <functional>

inline constexpr uint32 kDemoShown = four_char_code("shw!");

inline void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// The demo's window: says "ready" once shown; closing it quits the program.
class DemoWindow : public TWindow {
public:
    DemoWindow(BRect frame, const char* title, uint32 flags)
        : TWindow(nullptr, false, frame, title, B_TITLED_WINDOW, flags, false, B_CURRENT_WORKSPACE)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what == kDemoShown)
            Say("ready");
        else
            TWindow::MessageReceived(message);
    }

    bool QuitRequested() override
    {
        be_app->PostMessage(B_QUIT_REQUESTED);
        return true;
    }
};

class DemoApplication : public TApplication {
public:
    DemoApplication(const char* signature, const char* settings, std::function<BWindow*()> makeWindow)
        : TApplication(signature, settings)
        , mMakeWindow(std::move(makeWindow))
    {
    }

    // No language question: straight to the loop.
    thread_id Run() override { return BApplication::Run(); }

    void ReadyToRun() override
    {
        BWindow* window = mMakeWindow();
        window->Show();
        window->PostMessage(kDemoShown);
    }

private:
    std::function<BWindow*()> mMakeWindow;
};

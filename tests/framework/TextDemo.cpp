// A program for the end-to-end tests of text fields and tooltips: one
// window, "ZevrinText", with an integer field (digits only), a plain field
// and, below them, an area that asks for a tooltip whenever the pointer
// moves over it. Enter in a field prints "<field>: <text>"; it prints
// "ready" once the window is shown and "tip" at each tooltip request.
// Closing the window ends the program with status 0.

#include "framework/TApplication.h"
#include "framework/TWindow.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/interface/TextControl.h"
#include "platform/interface/View.h"

#include <cstdio>

namespace {

constexpr uint32 kCountEntered = four_char_code("cnt!");
constexpr uint32 kPlainEntered = four_char_code("pln!");
constexpr uint32 kShown = four_char_code("shw!");

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Asks for a help text as the pointer moves over it.
class HoverView : public BView {
public:
    explicit HoverView(BRect frame)
        : BView(frame, "hover", B_FOLLOW_NONE, B_WILL_DRAW)
    {
        SetViewColor(60, 140, 90);
    }

    void MouseMoved(BPoint, uint32 transit, const BMessage*) override
    {
        if (transit == B_EXITED_VIEW || transit == B_OUTSIDE_VIEW)
            return;
        gApp->ShowTooltip("Help for the hover area");
        Say("tip");
    }
};

class TextWindow : public TWindow {
public:
    TextWindow()
        : TWindow(nullptr, false, BRect(50, 50, 449, 249), "ZevrinText", B_TITLED_WINDOW, B_NOT_RESIZABLE, false,
            B_CURRENT_WORKSPACE)
    {
        mCount = new BTextControl(BRect(10, 10, 389, 33), "count", "Count", "", new BMessage(kCountEntered));
        mPlain = new BTextControl(BRect(10, 50, 389, 73), "plain", "Plain", "", new BMessage(kPlainEntered));
        AddChild(mCount);
        AddChild(mPlain);
        AddChild(new HoverView(BRect(10, 100, 389, 189)));
        MakeIntCtrl(mCount, false);
        mCount->MakeFocus(true);
    }

    void MessageReceived(BMessage* message) override
    {
        switch (message->what) {
        case kCountEntered:
            std::printf("count: %s\n", mCount->Text());
            std::fflush(stdout);
            return;
        case kPlainEntered:
            std::printf("plain: %s\n", mPlain->Text());
            std::fflush(stdout);
            return;
        case kShown:
            Say("ready");
            return;
        default:
            TWindow::MessageReceived(message);
        }
    }

    bool QuitRequested() override
    {
        be_app->PostMessage(B_QUIT_REQUESTED);
        return true;
    }

private:
    BTextControl* mCount;
    BTextControl* mPlain;
};

class TextDemo : public TApplication {
public:
    TextDemo()
        : TApplication("application/x-vnd.zevrin-text-demo", "ZevrinTextDemo_settings")
    {
    }

    // No language question: straight to the loop.
    thread_id Run() override { return BApplication::Run(); }

    void ReadyToRun() override
    {
        TextWindow* window = new TextWindow;
        window->Show();
        window->PostMessage(kShown);
    }
};

} // namespace

int main()
{
    TextDemo app;
    app.Run();
    return 0;
}

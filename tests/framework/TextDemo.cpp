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
#include "tests/framework/DemoApplication.h"

#include <cstdio>

namespace {

constexpr uint32 kCountEntered = four_char_code("cnt!");
constexpr uint32 kPlainEntered = four_char_code("pln!");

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

class TextWindow : public DemoWindow {
public:
    TextWindow()
        : DemoWindow(BRect(50, 50, 449, 249), "ZevrinText", B_NOT_RESIZABLE)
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
        default:
            DemoWindow::MessageReceived(message);
        }
    }

private:
    BTextControl* mCount;
    BTextControl* mPlain;
};

} // namespace

int main()
{
    DemoApplication app("application/x-vnd.zevrin-text-demo", "ZevrinTextDemo_settings",
        [] { return new TextWindow; });
    app.Run();
    return 0;
}

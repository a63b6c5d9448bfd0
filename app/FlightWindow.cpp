#include "app/FlightWindow.h"

#include "app/ZevrinView.h"
#include "platform/app/AppDefs.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Screen.h"

namespace {

// The flight view of the window: it keeps the window's focus, and a click
// or Escape asks its window, not the application, to quit.
class FlightWindowView : public ZevrinView {
public:
    FlightWindowView(BRect frame, MImage* texture)
        : ZevrinView(frame, nullptr, B_FOLLOW_ALL_SIDES, texture, Start::Later)
    {
        KeepWindowFocus();
        Run(B_LOW_PRIORITY);
    }

    void MouseDown(BPoint) override { Close(); }

    void KeyDown(const char* bytes, int32 numBytes) override
    {
        if (numBytes == 1 && bytes[0] == B_ESCAPE)
            Close();
    }

private:
    void Close()
    {
        if (BWindow* window = Window())
            window->PostMessage(B_QUIT_REQUESTED);
    }
};

} // namespace

FlightWindow::FlightWindow(MImage* texture, BMessenger target)
    : TWindow(nullptr, false, BRect(32, 32, 256, 256), nullptr, B_BORDERED_WINDOW,
        B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE, false, B_CURRENT_WORKSPACE)
    , mTarget(target)
{
    BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    MoveTo(0, 0);
    ResizeTo(screen.right - screen.left, screen.bottom - screen.top);
    FlightWindowView* view = new FlightWindowView(GetUseableRect(), texture);
    AddChild(view);
    view->MakeFocus(true);
    Show();
    Activate(true);
}

FlightWindow::~FlightWindow()
{
    // The view and its animation are gone by now: the flight has ended.
    if (mTarget.IsValid())
        mTarget.SendMessage(kFlightWindowClosed);
}

/*
 * Sizes a window to the main screen, fills it with one view and shows it without activating it;
 * quitting it also asks the application to quit.
 */
#include "app/ZevrinWnd.h"

#include "app/ZevrinView.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/interface/Screen.h"

ZevrinWnd::ZevrinWnd()
    : TWindow(nullptr, false, BRect(32, 32, 256, 256), nullptr, B_BORDERED_WINDOW,
        B_NOT_MOVABLE | B_NOT_RESIZABLE | B_AVOID_FRONT | B_AVOID_FOCUS, false, B_CURRENT_WORKSPACE)
{
    BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    MoveTo(0, 0);
    // Frame edges are inclusive: a screen 1920 pixels across runs 0 to 1919, giving 1919.
    ResizeTo(screen.right - screen.left, screen.bottom - screen.top);
    BRect rect = GetUseableRect();
    ZevrinView* view = new ZevrinView(rect, nullptr, B_FOLLOW_ALL_SIDES);
    AddChild(view);
    Show();
    Activate(false);
}

ZevrinWnd::~ZevrinWnd() = default;

void ZevrinWnd::Quit()
{
    be_app->PostMessage(B_QUIT_REQUESTED);
    TWindow::Quit();
}

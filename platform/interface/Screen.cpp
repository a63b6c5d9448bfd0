/*
 * Finds a screen by index, or by the centre of a window, and copies its frame and colour space
 * from the display. The constructors and SetToNext all store through SetTo, and the getters read
 * only those stored members.
 */
#include "platform/interface/Screen.h"

#include "platform/display/Display.h"
#include "platform/interface/Window.h"

using zevrin::display::Display;
using zevrin::display::ScreenInfo;

BScreen::BScreen(screen_id id)
{
    SetTo(id.id);
}

BScreen::BScreen(BWindow* window)
{
    if (window == nullptr || window->IsHidden()) {
        SetTo(0);
        return;
    }
    // The screen that holds the window's centre; the main one when none
    // does.
    BRect frame = window->Frame();
    BPoint centre((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    ScreenInfo info;
    for (int32 index = 0; Display::Get().GetScreen(index, &info); ++index) {
        if (info.frame.Contains(centre)) {
            SetTo(index);
            return;
        }
    }
    SetTo(0);
}

void BScreen::SetTo(int32 index)
{
    ScreenInfo info;
    // A failed lookup resets all three members together, so no frame of an earlier screen survives
    // beside index -1.
    if (index < 0 || !Display::Get().GetScreen(index, &info)) {
        mIndex = -1;
        mFrame = BRect();
        mSpace = B_NO_COLOR_SPACE;
        return;
    }
    mIndex = index;
    mFrame = info.frame;
    mSpace = info.space;
}

bool BScreen::IsValid() const
{
    return mIndex >= 0;
}

status_t BScreen::SetToNext()
{
    ScreenInfo info;
    // Looking ahead before SetTo keeps the current screen when there is no next one.
    if (mIndex < 0 || !Display::Get().GetScreen(mIndex + 1, &info))
        return B_ERROR;
    SetTo(mIndex + 1);
    return B_OK;
}

screen_id BScreen::ID() const
{
    // An invalid object also answers 0, so only IsValid tells it from the main screen.
    return screen_id { mIndex < 0 ? 0 : mIndex };
}

BRect BScreen::Frame() const
{
    return mFrame;
}

color_space BScreen::ColorSpace() const
{
    return mSpace;
}

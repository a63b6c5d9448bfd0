// The screen a window is shown on: its frame and colour space.
//
// A BScreen is a snapshot taken when it is made, so it can be kept and read
// from any thread. Making one starts the display server if it is not
// running yet. With several monitors, the main screen is the primary one.

#pragma once

#include "platform/interface/GraphicsDefs.h"
#include "platform/interface/Rect.h"
#include "platform/kernel/SupportDefs.h"

class BWindow;

struct screen_id {
    int32 id;
};

inline constexpr screen_id B_MAIN_SCREEN_ID = { 0 };

class BScreen {
public:
    explicit BScreen(screen_id id = B_MAIN_SCREEN_ID);
    // The screen that shows the window; the main screen for a null or
    // hidden window.
    explicit BScreen(BWindow* window);

    // Whether the screen exists; every other call answers with an empty
    // frame and B_NO_COLOR_SPACE when it does not.
    bool IsValid() const;
    status_t SetToNext();

    screen_id ID() const;
    // (0, 0) to (width - 1, height - 1) for the main screen; other screens
    // sit where the desktop places them.
    BRect Frame() const;
    color_space ColorSpace() const;

private:
    void SetTo(int32 index);

    int32 mIndex = -1;
    BRect mFrame;
    color_space mSpace = B_NO_COLOR_SPACE;
};

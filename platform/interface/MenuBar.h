// A window's menu bar: a row of menu titles along the top of the window.
// A click on a title opens its menu below it; F10 opens the first one;
// command-key shortcuts (Control with a letter) of the enabled items of
// every menu choose them while the bar is in the focused window, open or
// not. See BMenu for how open menus behave.
//
// Threads: with the window locked, like every view.

#pragma once

#include "platform/interface/Menu.h"

class BMenuBar : public BMenu {
public:
    // With resizeToFit the bar takes the height of its titles (and, unless
    // it follows both sides of its parent, the width they need).
    BMenuBar(BRect frame, const char* name, uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
        menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
    ~BMenuBar() override;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;

    // Opens the menu at that index as F10 does, its first item highlighted;
    // false when there is none to open.
    bool OpenMenu(int32 index);

    // The enabled item, in any menu of the bar, whose shortcut is that key
    // with those modifiers (letters in either case; lock keys ignored), or
    // null.
    BMenuItem* FindShortcut(uint32 key, uint32 modifiers) const;

private:
    bool mResizeToFit;
};

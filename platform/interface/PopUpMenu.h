// A menu that opens where it is asked to, as a context menu or the list of
// a choice field.
//
// Threads: Go may be called on any thread, the window's own included, with
// the menu in no window.

#pragma once

#include "platform/interface/Menu.h"

class BPopUpMenu : public BMenu {
public:
    // In radio mode choosing an item marks it; with labelFromMarked the
    // menu's title follows the marked item.
    explicit BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
        menu_layout layout = B_ITEMS_IN_COLUMN);
    ~BPopUpMenu() override;

    // Opens the menu with its left top corner at a point on the screen (moved
    // to keep it on the screen) and lets the user choose. Without async it
    // returns the item chosen, or null when the menu closed without a choice;
    // with deliversMessage the chosen item also sends its message. With async
    // it returns null at once, and the chosen item always sends its message;
    // the menu must then stay until it has closed.
    // openAnyway is accepted for the kit's signature: the menu stays open
    // after the click that opened it in every case.
    BMenuItem* Go(BPoint where, bool deliversMessage = false, bool openAnyway = false, bool async = false);
};

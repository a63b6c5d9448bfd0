// A list of items (BMenuItem) that opens in a popup window of its own: a
// window's menu bar opens its menus below their titles, an item opens its
// submenu beside it, and a BPopUpMenu opens where it is asked to. A popup
// is kept inside the screen, never takes the keyboard focus from the
// window it belongs to, and scrolls when it is taller than the screen.
//
// While a menu is open the pointer highlights the items under it; a click,
// or a press on a title dragged to an item and released there, chooses
// one. Up and Down move the highlight (past separators and disabled
// items), Right opens a submenu or goes to the next menu of the bar, Left
// closes a submenu or goes to the previous menu, Enter chooses, Escape
// closes one level, and a click outside every menu closes them all.
// Submenus open after the pointer rests on their title for a moment, and
// stay open while the pointer moves across other items toward them.
//
// A menu is a view. It owns its items, which own their submenus. Threads:
// a menu is used with the window it belongs to locked; the open popups
// are drawn and driven on that window's thread.

#pragma once

#include "platform/interface/View.h"

#include <vector>

class BMenuItem;
class BMessenger;

namespace zevrin {
class MenuSession;
}

enum menu_layout {
    B_ITEMS_IN_ROW = 0,
    B_ITEMS_IN_COLUMN = 1,
    B_ITEMS_IN_MATRIX = 2, // laid out as a column
};

class BMenu : public BView {
public:
    explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
    ~BMenu() override;

    // Adding fails (false) for a null item, one already in a menu, and an
    // index outside 0 to CountItems(). The menu owns what it takes. The
    // BMenu forms add a submenu under an item labelled with its name.
    bool AddItem(BMenuItem* item);
    bool AddItem(BMenuItem* item, int32 index);
    bool AddItem(BMenu* submenu);
    bool AddItem(BMenu* submenu, int32 index);
    bool AddSeparatorItem();
    // Removing gives the item (and its submenu) back to the caller.
    bool RemoveItem(BMenuItem* item);
    BMenuItem* RemoveItem(int32 index);
    bool RemoveItem(BMenu* submenu);

    int32 CountItems() const;
    BMenuItem* ItemAt(int32 index) const;
    BMenu* SubmenuAt(int32 index) const;
    // -1 when not in this menu.
    int32 IndexOf(BMenuItem* item) const;
    int32 IndexOf(BMenu* submenu) const;

    // The first item, depth first through the submenus, whose message has
    // that code or whose label is that text; null when none has.
    BMenuItem* FindItem(uint32 command) const;
    BMenuItem* FindItem(const char* label) const;
    // The first marked item of this menu (submenus not searched), or null.
    BMenuItem* FindMarked() const;

    // Sets the target of every item of this menu (not of its submenus).
    status_t SetTargetForItems(BHandler* target);
    status_t SetTargetForItems(BMessenger messenger);

    // The item whose submenu this is, and the menu it is in; null for a
    // menu that is no submenu.
    BMenuItem* Superitem() const;
    BMenu* Supermenu() const;

    // A disabled menu greys its title and cannot be opened.
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;
    // In radio mode choosing an item marks it and unmarks the others.
    virtual void SetRadioMode(bool on);
    bool IsRadioMode() const;
    // The superitem's label follows the marked item (radio mode).
    virtual void SetLabelFromMarked(bool on);
    bool IsLabelFromMarked() const;

    menu_layout Layout() const;

    void Draw(BRect updateRect) override;
    void AttachedToWindow() override;

    // The size the items need, as Bounds() would report it.
    virtual void GetPreferredSize(float* width, float* height);

protected:
    BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout);

private:
    friend class BMenuBar;
    friend class BMenuItem;
    friend class zevrin::MenuSession;

    // Where each item is, in the menu's own coordinates.
    void ComputeLayout(float* width, float* height);
    // Lays the items out and fills the view with the menu's colour, which
    // it gives back.
    rgb_color DrawBackground(float* contentHeight);
    void ItemsChanged();
    void MarkChosen(BMenuItem* item);

    std::vector<BMenuItem*> mItems;
    std::vector<BRect> mFrames;
    BMenuItem* mSuperitem = nullptr;
    menu_layout mLayout;
    bool mEnabled = true;
    bool mRadioMode = false;
    bool mLabelFromMarked = false;
    // Set while the menu is open: the session that shows it, the item
    // under the highlight and how far the items are scrolled.
    zevrin::MenuSession* mSession = nullptr;
    int32 mHighlight = -1;
    float mScroll = 0;
    bool mScrollable = false;
    // The hidden popup window a bar's menu was last shown in, kept for the
    // next time (a display window id; 0 for none).
    int32 mKeptPopup = 0;
};

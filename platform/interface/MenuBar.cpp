/*
 * Turns a menu into a row of titles that opens the menus below them. A press or a call to OpenMenu
 * is resolved to a title's index and handed to MenuSession, which runs the open menu from there.
 * Shortcuts take another path: they are looked up through the tree of items, without opening
 * anything. Both ways of opening lay the bar out first, so that the frames match the current
 * items.
 */
#include "platform/interface/MenuBar.h"

#include "platform/interface/MenuItem.h"
#include "platform/interface/Window.h"
#include "platform/interface/detail/ControlLook.h"
#include "platform/interface/detail/MenuLook.h"
#include "platform/interface/detail/MenuSession.h"
#include "platform/interface/detail/MenuShortcuts.h"

#include <algorithm>

using namespace zevrin::menu_look;

namespace {

// Runs before the base view is constructed, so it measures with the plain font instead of the
// view's own. The bottom edge is inclusive: a bar 20 high at top 0 ends at 19. The width has to
// wait, as there are no items yet.
BRect FittedFrame(BRect frame, uint32 resizingMode, menu_layout layout, bool resizeToFit)
{
    if (!resizeToFit || layout != B_ITEMS_IN_ROW)
        return frame;
    frame.bottom = frame.top + MetricsOf(*be_plain_font).barHeight - 1;
    return frame;
    (void)resizingMode;
}

BMenuItem* FindShortcutIn(const BMenu* menu, uint32 key, uint32 modifiers)
{
    // A disabled menu or title hides everything below it from the search.
    if (!menu->IsEnabled())
        return nullptr;
    for (int32 i = 0; i < menu->CountItems(); ++i) {
        BMenuItem* item = menu->ItemAt(i);
        if (item->IsSeparator() || !item->IsEnabled())
            continue;
        if (BMenu* submenu = item->Submenu()) {
            if (BMenuItem* found = FindShortcutIn(submenu, key, modifiers))
                return found;
            // A submenu's title is searched through but never matched itself. When two items share
            // a shortcut, the first in depth-first order wins.
            continue;
        }
        uint32 itemModifiers = 0;
        char shortcut = item->Shortcut(&itemModifiers);
        if (zevrin::ShortcutMatches(shortcut, itemModifiers, key, modifiers))
            return item;
    }
    return nullptr;
}

}

BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout, bool resizeToFit)
    : BMenu(FittedFrame(frame, resizingMode, layout, resizeToFit), name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS,
        layout)
    , mResizeToFit(resizeToFit)
{
}

BMenuBar::~BMenuBar() = default;

void BMenuBar::AttachedToWindow()
{
    BMenu::AttachedToWindow();
    // Fitting the width is for bars that do not follow both sides.
    uint32 horizontal = ResizingMode() & FollowRule(0, 0xf, 0, 0xf);
    // The mask drops the vertical part of the resizing mode, so just the left and right rules are
    // compared. The width is taken from the items present at this moment, and the height stays as
    // constructed.
    if (mResizeToFit && horizontal != (B_FOLLOW_LEFT_RIGHT & FollowRule(0, 0xf, 0, 0xf))) {
        float width = 0;
        float height = 0;
        GetPreferredSize(&width, &height);
        ResizeTo(width, Bounds().Height());
    }
}

void BMenuBar::DetachedFromWindow()
{
    // The popups kept for the menus post to the window: they go with it.
    zevrin::MenuSession::DropKeptPopups(this, true);
    BMenu::DetachedFromWindow();
}

void BMenuBar::Draw(BRect)
{
    float height = 0;
    rgb_color background = DrawBackground(&height);
    BRect bounds = Bounds();
    for (size_t i = 0; i < mItems.size(); ++i)
        DrawTitle(this, mItems[i], mFrames[i], int32(i) == mHighlight, IsEnabled());
    SetHighColor(zevrin::look::Tint(background, 0.75f));
    StrokeLine(BPoint(bounds.left, bounds.bottom), BPoint(bounds.right, bounds.bottom));
}

void BMenuBar::MouseDown(BPoint where)
{
    float width = 0;
    float height = 0;
    // Items may have changed since the last drawing, so the frames are worked out again before the
    // hit test. A press beside the titles opens nothing.
    ComputeLayout(&width, &height);
    for (size_t i = 0; i < mFrames.size(); ++i) {
        if (mFrames[i].Contains(where)) {
            zevrin::MenuSession::OpenFromBar(this, int32(i), true, false);
            return;
        }
    }
}

bool BMenuBar::OpenMenu(int32 index)
{
    // SubmenuAt gives null for an index out of range, so it must be tested before ItemAt is
    // dereferenced.
    if (Window() == nullptr || !IsEnabled() || SubmenuAt(index) == nullptr || !ItemAt(index)->IsEnabled())
        return false;
    float width = 0;
    float height = 0;
    ComputeLayout(&width, &height);
    zevrin::MenuSession::OpenFromBar(this, index, false, true);
    return true;
}

BMenuItem* BMenuBar::FindShortcut(uint32 key, uint32 modifiers) const
{
    return FindShortcutIn(this, key, modifiers);
}

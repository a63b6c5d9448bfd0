/*
 * Keeps a menu's items in order, works out where each one sits and draws them. Three links are
 * kept in step here: an item's pointer to its menu, an item's pointer to its submenu, and the
 * submenu's pointer back to its title item; ownership and the walk up to parent menus rest on
 * them. Changes to the items reach the screen through ItemsChanged, which tells the open session
 * or else redraws the view. The frames follow the items only once ComputeLayout has run, so code
 * that reads them must lay out first.
 */
#include "platform/interface/Menu.h"

#include "platform/app/Messenger.h"
#include "platform/interface/MenuItem.h"
#include "platform/interface/Window.h"
#include "platform/interface/detail/ControlLook.h"
#include "platform/interface/detail/MenuLook.h"
#include "platform/interface/detail/MenuSession.h"
#include "platform/interface/detail/MenuShortcuts.h"
#include "platform/kernel/Errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace zevrin::menu_look;

BMenu::BMenu(const char* name, menu_layout layout)
    : BView(BRect(0, 0, 0, 0), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW)
    , mLayout(layout)
{
}

BMenu::BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout)
    : BView(frame, name, resizingMode, flags)
    , mLayout(layout)
{
}

BMenu::~BMenu()
{
    // The session and the kept popups are told first, while the items are still alive. Clearing
    // the title item's pointer to this menu then keeps that item from deleting it a second time.
    if (mSession != nullptr)
        mSession->MenuGone(this);
    zevrin::MenuSession::DropKeptPopups(this, false);
    if (mSuperitem != nullptr)
        mSuperitem->mSubmenu = nullptr;
    // Deleting an item deletes its submenu too, so this loop takes down the whole tree below the
    // menu.
    for (BMenuItem* item : mItems) {
        item->mMenu = nullptr;
        delete item;
    }
}

bool BMenu::AddItem(BMenuItem* item)
{
    return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
    if (item == nullptr || item->mMenu != nullptr || index < 0 || index > CountItems())
        return false;
    // A menu never holds itself, directly or through its submenus.
    for (BMenu* menu = this; menu != nullptr; menu = menu->Supermenu()) {
        // Say Recent is a submenu of File, and an item titled with File is added to Recent: the
        // walk compares Recent, then File, and refuses. Without this, drawing aside, the recursive
        // searches and the destructor would never reach an end.
        if (item->Submenu() == menu)
            return false;
    }
    mItems.insert(mItems.begin() + index, item);
    item->mMenu = this;
    ItemsChanged();
    return true;
}

bool BMenu::AddItem(BMenu* submenu)
{
    return AddItem(submenu, CountItems());
}

bool BMenu::AddItem(BMenu* submenu, int32 index)
{
    // A submenu that already has a title item must be stopped here: the BMenuItem constructor
    // would leave the new item without a submenu, and adding that bare item would succeed.
    if (submenu == nullptr || submenu->mSuperitem != nullptr || index < 0 || index > CountItems())
        return false;
    auto* item = new BMenuItem(submenu);
    // The index has been checked and the item is new, so what can still refuse it is the test for
    // a menu that would hold itself.
    if (AddItem(item, index))
        return true;
    // Refused: the submenu stays the caller's.
    item->mSubmenu = nullptr;
    // Both links are cut before the delete, because the item's destructor would otherwise delete
    // the caller's submenu.
    submenu->mSuperitem = nullptr;
    delete item;
    return false;
}

bool BMenu::AddSeparatorItem()
{
    return AddItem(new BSeparatorItem());
}

bool BMenu::RemoveItem(BMenuItem* item)
{
    int32 index = IndexOf(item);
    return index >= 0 && RemoveItem(index) != nullptr;
}

BMenuItem* BMenu::RemoveItem(int32 index)
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    BMenuItem* item = mItems[size_t(index)];
    // The session hears of the removal while the item is still in the list and still points to
    // this menu.
    if (mSession != nullptr)
        mSession->ItemRemoved(this, item);
    mItems.erase(mItems.begin() + index);
    item->mMenu = nullptr;
    // A submenu that leaves may outlive the window its kept popup posts to.
    if (item->Submenu() != nullptr)
        zevrin::MenuSession::DropKeptPopups(item->Submenu(), true);
    // The highlight is an index, so it must not point past the shortened list: with four items and
    // the last one (3) highlighted, a removal leaves three, and 3 >= 3 resets it to -1.
    if (mHighlight >= CountItems())
        mHighlight = -1;
    ItemsChanged();
    return item;
}

bool BMenu::RemoveItem(BMenu* submenu)
{
    int32 index = IndexOf(submenu);
    if (index < 0)
        return false;
    BMenuItem* item = RemoveItem(index);
    // The submenu goes back to the caller; its title item goes.
    item->mSubmenu = nullptr;
    // With no title item left, the submenu can be added to a menu again.
    submenu->mSuperitem = nullptr;
    delete item;
    return true;
}

int32 BMenu::CountItems() const
{
    return int32(mItems.size());
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
    if (index < 0 || index >= CountItems())
        return nullptr;
    return mItems[size_t(index)];
}

BMenu* BMenu::SubmenuAt(int32 index) const
{
    BMenuItem* item = ItemAt(index);
    return item != nullptr ? item->Submenu() : nullptr;
}

int32 BMenu::IndexOf(BMenuItem* item) const
{
    auto found = std::find(mItems.begin(), mItems.end(), item);
    return item != nullptr && found != mItems.end() ? int32(found - mItems.begin()) : -1;
}

int32 BMenu::IndexOf(BMenu* submenu) const
{
    if (submenu == nullptr)
        return -1;
    for (size_t i = 0; i < mItems.size(); ++i) {
        if (mItems[i]->Submenu() == submenu)
            return int32(i);
    }
    return -1;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
    for (BMenuItem* item : mItems) {
        // An item without a message is passed over, so searching for command 0 does not find it. A
        // submenu's title is compared before the items inside it.
        if (item->Message() != nullptr && item->Command() == command)
            return item;
        if (item->Submenu() != nullptr) {
            if (BMenuItem* found = item->Submenu()->FindItem(command))
                return found;
        }
    }
    return nullptr;
}

BMenuItem* BMenu::FindItem(const char* label) const
{
    if (label == nullptr)
        return nullptr;
    for (BMenuItem* item : mItems) {
        if (!item->IsSeparator() && std::strcmp(item->Label(), label) == 0)
            return item;
        if (item->Submenu() != nullptr) {
            if (BMenuItem* found = item->Submenu()->FindItem(label))
                return found;
        }
    }
    return nullptr;
}

BMenuItem* BMenu::FindMarked() const
{
    for (BMenuItem* item : mItems) {
        if (item->IsMarked())
            return item;
    }
    return nullptr;
}

status_t BMenu::SetTargetForItems(BHandler* target)
{
    // A failure does not stop the loop: the remaining items still get the target, and the caller
    // gets the last error met, not the first.
    status_t result = B_OK;
    for (BMenuItem* item : mItems) {
        status_t status = item->SetTarget(target);
        if (status != B_OK)
            result = status;
    }
    return result;
}

status_t BMenu::SetTargetForItems(BMessenger messenger)
{
    BLooper* looper = nullptr;
    BHandler* handler = messenger.Target(&looper);
    status_t result = B_OK;
    for (BMenuItem* item : mItems) {
        status_t status = item->SetTarget(handler, looper);
        if (status != B_OK)
            result = status;
    }
    return result;
}

BMenuItem* BMenu::Superitem() const
{
    return mSuperitem;
}

BMenu* BMenu::Supermenu() const
{
    return mSuperitem != nullptr ? mSuperitem->Menu() : nullptr;
}

void BMenu::SetEnabled(bool enabled)
{
    if (enabled == mEnabled)
        return;
    mEnabled = enabled;
    // The title is drawn by the parent menu, so that one needs a redraw as well as this one. The
    // new state is stored beforehand because the title item asks this menu whether it is enabled.
    if (mSuperitem != nullptr)
        mSuperitem->Changed();
    ItemsChanged();
}

bool BMenu::IsEnabled() const
{
    return mEnabled;
}

void BMenu::SetRadioMode(bool on)
{
    mRadioMode = on;
}

bool BMenu::IsRadioMode() const
{
    return mRadioMode;
}

void BMenu::SetLabelFromMarked(bool on)
{
    mLabelFromMarked = on;
    // This brings the title up to date at once; later marks reach it through BMenuItem::SetMarked.
    // Turning the mode off leaves the last label in place.
    if (on && mSuperitem != nullptr) {
        if (BMenuItem* marked = FindMarked())
            mSuperitem->SetLabel(marked->Label());
    }
}

bool BMenu::IsLabelFromMarked() const
{
    return mLabelFromMarked;
}

menu_layout BMenu::Layout() const
{
    return mLayout;
}

void BMenu::MarkChosen(BMenuItem* item)
{
    if (!mRadioMode || item == nullptr)
        return;
    // The others are unmarked first and the chosen item is marked last. Marking it is also what
    // passes its label to the title when the menu's label follows the mark.
    for (BMenuItem* other : mItems) {
        if (other != item)
            other->SetMarked(false);
    }
    item->SetMarked(true);
}

void BMenu::ItemsChanged()
{
    // A menu that is neither open nor in a window needs nothing here, since its frames are worked
    // out afresh when it is drawn.
    if (mSession != nullptr)
        mSession->MenuChanged(this);
    else if (Window() != nullptr)
        Invalidate();
}

// Rebuilds mFrames with one frame per item, in item order. Width and height come back as Bounds()
// counts them, one less than the pixels covered.
void BMenu::ComputeLayout(float* width, float* height)
{
    BFont font;
    GetFont(&font);
    Metrics metrics = MetricsOf(font);
    mFrames.clear();
    mFrames.reserve(mItems.size());
    // With an inset of 4, say, and two titles 40 wide, the frames run from 4 to 43 and from 44 to
    // 83; x ends at 84 and the width is 84 + 4 - 1 = 87.
    if (mLayout == B_ITEMS_IN_ROW) {
        float x = kBarInset;
        for (BMenuItem* item : mItems) {
            float itemWidth = std::ceil(font.StringWidth(item->Label())) + 2 * kTitlePadding;
            mFrames.push_back(BRect(x, 0, x + itemWidth - 1, metrics.barHeight - 1));
            x += itemWidth;
        }
        *width = x + kBarInset - 1;
        *height = metrics.barHeight - 1;
        return;
    }
    // One column: the check mark column, the labels, the shortcuts right
    // aligned after a gap, and the submenu arrows.
    float labels = 0;
    float shortcuts = 0;
    bool arrows = false;
    for (BMenuItem* item : mItems) {
        labels = std::max(labels, std::ceil(font.StringWidth(item->Label())));
        uint32 modifiers = 0;
        char key = item->Shortcut(&modifiers);
        if (key != 0)
            shortcuts = std::max(shortcuts, std::ceil(font.StringWidth(zevrin::ShortcutLabel(key, modifiers).c_str())));
        arrows = arrows || item->Submenu() != nullptr;
    }
    // The widest label and the widest shortcut may come from different items, so the columns line
    // up down the menu. The shortcut gap and the arrow column take room only when some item uses
    // them.
    float itemWidth = kMarkColumn + labels + (shortcuts > 0 ? kShortcutGap + shortcuts : 0)
        + (arrows ? kArrowColumn : 0) + kRightPadding;
    itemWidth = std::max(itemWidth, kMinimumWidth);
    float y = kColumnPadding;
    for (BMenuItem* item : mItems) {
        float itemHeight = item->IsSeparator() ? kSeparatorHeight : metrics.itemHeight;
        // With a padding of 4, say, items 20 high and a separator of 8, an item, a separator and
        // an item span 4 to 23, 24 to 31 and 32 to 51; y ends at 52 and the height is 55.
        mFrames.push_back(BRect(kBorder, y, kBorder + itemWidth - 1, y + itemHeight - 1));
        y += itemHeight;
    }
    *width = itemWidth + 2 * kBorder - 1;
    *height = y + kColumnPadding - 1;
}

void BMenu::GetPreferredSize(float* width, float* height)
{
    float w = 0;
    float h = 0;
    ComputeLayout(&w, &h);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

void BMenu::AttachedToWindow()
{
    // Drawing fills the whole view itself, so no background needs to be painted beforehand.
    SetViewColor(B_TRANSPARENT_32_BIT);
    BView::AttachedToWindow();
}

rgb_color BMenu::DrawBackground(float* contentHeight)
{
    float width = 0;
    // Laying out on each draw keeps mFrames as long as mItems, which the drawing loops rely on
    // when they use one index for both.
    ComputeLayout(&width, contentHeight);
    rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
    SetHighColor(background);
    FillRect(Bounds());
    SetLowColor(background);
    return background;
}

void BMenu::Draw(BRect)
{
    float height = 0;
    rgb_color background = DrawBackground(&height);
    BRect bounds = Bounds();
    // Frames are in unscrolled coordinates. With an arrow 16 high, say, and a scroll of 40, the
    // offset is -24, so an item at 30 is drawn at 6.
    float offset = mScrollable ? kScrollArrowHeight - mScroll : 0;
    for (size_t i = 0; i < mItems.size(); ++i) {
        BRect frame = mFrames[i].OffsetByCopy(0, offset);
        if (frame.bottom < bounds.top || frame.top > bounds.bottom)
            continue;
        DrawItem(this, mItems[i], frame, int32(i) == mHighlight, IsEnabled());
    }
    // The arrows are drawn after the items and so cover those that reach under them. Each is shown
    // active only while there is something left to scroll to on its side.
    if (mScrollable) {
        DrawScrollArrow(this, BRect(bounds.left, bounds.top, bounds.right, bounds.top + kScrollArrowHeight - 1), true,
            mScroll > 0);
        DrawScrollArrow(this,
            BRect(bounds.left, bounds.bottom - kScrollArrowHeight + 1, bounds.right, bounds.bottom), false,
            mScroll < MaxScroll(height, bounds.Height()));
    }
    // The outline comes last so that items and arrows do not paint over it.
    SetHighColor(zevrin::look::Tint(background, 0.6f));
    StrokeRect(bounds);
}

/*
 * Holds what one menu entry shows and sends its message when it is chosen. Setters that change
 * something visible end in Changed, which passes the news to the menu the item is in. An item and
 * its submenu point at each other, and the constructor and destructor here keep that pair to one
 * owner.
 */
#include "platform/interface/MenuItem.h"

#include "platform/app/Looper.h"
#include "platform/app/Message.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Menu.h"
#include "platform/interface/detail/Invocation.h"
#include "platform/interface/detail/MenuSession.h"
#include "platform/kernel/Errors.h"
#include "platform/kernel/OS.h"

// Without a shortcut the modifiers are stored as 0; with one, the command key is added whether or
// not the caller passed it.
BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : BInvoker(message, nullptr, nullptr)
    , mLabel(label != nullptr ? label : "")
    , mShortcut(shortcut)
    , mModifiers(shortcut != 0 ? modifiers | B_COMMAND_KEY : 0)
{
}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
    : BInvoker(message, nullptr, nullptr)
    , mSubmenu(submenu)
{
    // A submenu has one title item at most. If it already has one, that item keeps it, and this
    // one is left with no submenu and no label.
    if (submenu != nullptr) {
        if (submenu->mSuperitem != nullptr)
            mSubmenu = nullptr;
        else {
            submenu->mSuperitem = this;
            mLabel = submenu->Name() != nullptr ? submenu->Name() : "";
        }
    }
}

BMenuItem::~BMenuItem()
{
    // The submenu's destructor clears this item's pointer to it, so the item must still be intact
    // at this point.
    delete mSubmenu;
}

void BMenuItem::Changed()
{
    if (mMenu != nullptr)
        mMenu->ItemsChanged();
}

void BMenuItem::SetLabel(const char* label)
{
    mLabel = label != nullptr ? label : "";
    Changed();
}

const char* BMenuItem::Label() const
{
    return mLabel.c_str();
}

BMenu* BMenuItem::Submenu() const
{
    return mSubmenu;
}

BMenu* BMenuItem::Menu() const
{
    return mMenu;
}

void BMenuItem::SetEnabled(bool enabled)
{
    if (enabled == mEnabled)
        return;
    mEnabled = enabled;
    Changed();
}

bool BMenuItem::IsEnabled() const
{
    return mEnabled && (mSubmenu == nullptr || mSubmenu->IsEnabled());
}

void BMenuItem::SetMarked(bool marked)
{
    if (marked == mMarked)
        return;
    mMarked = marked;
    // Only marking passes the label up; unmarking leaves the title's label as it was.
    if (marked && mMenu != nullptr && mMenu->IsLabelFromMarked() && mMenu->Superitem() != nullptr)
        mMenu->Superitem()->SetLabel(mLabel.c_str());
    Changed();
}

bool BMenuItem::IsMarked() const
{
    return mMarked;
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
    mShortcut = shortcut;
    mModifiers = shortcut != 0 ? modifiers | B_COMMAND_KEY : 0;
    Changed();
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
    if (modifiers != nullptr)
        *modifiers = mModifiers;
    return mShortcut;
}

status_t BMenuItem::Invoke(BMessage* message)
{
    BMessage copy;
    // The additions go into a copy, so the item's own message can be sent again without piling up
    // fields.
    if (!zevrin::StampedCopy(message, Message(), this, &copy))
        return B_BAD_VALUE;
    // The index counts separators too, and is -1 for an item in no menu.
    copy.AddInt32("index", mMenu != nullptr ? mMenu->IndexOf(this) : -1);
    if (IsTargetLocal())
        return BInvoker::Invoke(&copy);
    // No target of its own: the window the menus belong to.
    BLooper* window = zevrin::MenuSession::DefaultTarget(mMenu);
    if (window == nullptr)
        return B_BAD_HANDLER;
    // The message is posted, so B_OK means it was queued, not that the window has handled it.
    return window->PostMessage(&copy);
}

bool BMenuItem::IsSeparator() const
{
    return false;
}

BSeparatorItem::BSeparatorItem()
    : BMenuItem("", nullptr)
{
    // Calls the base version by name because the override below does nothing; without this the
    // separator would keep the enabled state that items start with.
    BMenuItem::SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem() = default;

void BSeparatorItem::SetEnabled(bool)
{
}

bool BSeparatorItem::IsSeparator() const
{
    return true;
}

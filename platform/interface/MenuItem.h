// One entry of a menu: a label that sends a message when chosen, a
// separator line, or the title of a submenu. An item belongs to at most one
// menu, which deletes it; an item deletes its submenu.
//
// A chosen item sends a copy of its message with "when" (int64, the time
// it was chosen), "source" (pointer, the item) and "index" (int32, its
// place in its menu) added, to its own target or, without one, to the
// window of the menu bar it belongs to (or to the window that opened its
// popup menu).
//
// Threads: like the views of the menu, an item is used with its window
// locked (or, for a menu in no window, by one thread at a time).

#pragma once

#include "platform/interface/Invoker.h"
#include "platform/kernel/SupportDefs.h"

#include <string>

class BMenu;
class BMessage;

class BMenuItem : public BInvoker {
public:
    // The shortcut is a character typed with the command key (Control) and
    // the given modifiers; 0 for none. The item owns the message.
    BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
    // The title of a submenu, labelled with the submenu's name; the item
    // owns the submenu.
    explicit BMenuItem(BMenu* submenu, BMessage* message = nullptr);
    ~BMenuItem() override;

    virtual void SetLabel(const char* label);
    const char* Label() const;

    BMenu* Submenu() const;
    // The menu the item is in, or null.
    BMenu* Menu() const;

    // An item is enabled when it and, for a submenu's title, the submenu
    // are; a disabled item is greyed and cannot be chosen.
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;
    // A marked item shows a check mark.
    virtual void SetMarked(bool marked);
    bool IsMarked() const;

    // The command key is always among the modifiers given back.
    virtual void SetShortcut(char shortcut, uint32 modifiers);
    char Shortcut(uint32* modifiers = nullptr) const;

    // Sends the message as described above; B_BAD_VALUE without a message,
    // B_BAD_HANDLER with nowhere to send it.
    status_t Invoke(BMessage* message = nullptr) override;

    // Whether this is a separator, which is never chosen.
    virtual bool IsSeparator() const;

private:
    friend class BMenu;

    // The menu's view asks for a redraw after a change shown in it.
    void Changed();

    std::string mLabel;
    BMenu* mSubmenu = nullptr;
    BMenu* mMenu = nullptr;
    char mShortcut = 0;
    uint32 mModifiers = 0;
    bool mEnabled = true;
    bool mMarked = false;
};

// A line between groups of items.
class BSeparatorItem : public BMenuItem {
public:
    BSeparatorItem();
    ~BSeparatorItem() override;

    // A separator is never enabled.
    void SetEnabled(bool enabled) override;
    bool IsSeparator() const override;
};

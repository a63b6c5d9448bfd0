/*
 * Builds the text shown for a menu shortcut and decides whether a key press chooses it. Both
 * functions treat a zero shortcut as none and take Control as given, whether or not the shortcut's
 * own modifiers name it. Labels upper-case ASCII letters while matching lower-cases both sides, so
 * a shortcut stored as n or N reads and works the same.
 */
#include "platform/interface/detail/MenuShortcuts.h"

#include "platform/interface/InterfaceDefs.h"

#include <cctype>

namespace zevrin {

namespace {

    // The modifiers that tell one shortcut of a key from another.
    constexpr uint32 kDistinguishing = B_COMMAND_KEY | B_SHIFT_KEY | B_OPTION_KEY;

    uint32 Folded(uint32 key)
    {
        // Keys from 0x80 up pass through unchanged, which keeps std::tolower within the ASCII
        // range.
        return key < 0x80 ? uint32(std::tolower(int(key))) : key;
    }

    std::string KeyName(char key)
    {
        switch (uint8(key)) {
        case B_DELETE:
            return "Del";
        case B_BACKSPACE:
            return "Backspace";
        case B_ENTER:
            return "Enter";
        case B_ESCAPE:
            return "Esc";
        case B_TAB:
            return "Tab";
        case B_SPACE:
            return "Space";
        case B_INSERT:
            return "Ins";
        case B_HOME:
            return "Home";
        case B_END:
            return "End";
        case B_PAGE_UP:
            return "PgUp";
        case B_PAGE_DOWN:
            return "PgDown";
        case B_LEFT_ARROW:
            return "Left";
        case B_RIGHT_ARROW:
            return "Right";
        case B_UP_ARROW:
            return "Up";
        case B_DOWN_ARROW:
            return "Down";
        default:
            break;
        }
        if (uint8(key) < 0x80)
            return std::string(1, char(std::toupper(uint8(key))));
        return std::string(1, key);
    }

}

std::string ShortcutLabel(char shortcut, uint32 modifiers)
{
    if (shortcut == 0)
        return std::string();
    std::string label = "Ctrl+";
    if (modifiers & B_SHIFT_KEY)
        label += "Shift+";
    if (modifiers & B_OPTION_KEY)
        label += "Alt+";
    return label + KeyName(shortcut);
}

bool ShortcutMatches(char shortcut, uint32 shortcutModifiers, uint32 key, uint32 modifiers)
{
    if (shortcut == 0 || (modifiers & B_COMMAND_KEY) == 0)
        return false;
    // The cast to uint8 stops a negative char from widening to a huge key. For S stored with
    // Shift, pressing s with Control, Shift and Caps Lock matches; without Shift it does not.
    return Folded(uint8(shortcut)) == Folded(key)
        && ((shortcutModifiers | B_COMMAND_KEY) & kDistinguishing) == (modifiers & kDistinguishing);
}

}

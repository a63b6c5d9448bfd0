// How menu shortcuts are named and matched. Internal to the interface kit.
//
// The command key is Control on this desktop, so a shortcut always needs
// Control; Shift and Alt tell shortcuts of one key apart, while Caps Lock,
// Num Lock and Scroll Lock never change which shortcut a key chooses.
// Plain functions of their arguments: any thread.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <string>

namespace zevrin {

// The text a menu shows for a shortcut, as the desktop names keys:
// "Ctrl+N", "Ctrl+Shift+S", "Ctrl+Alt+Del"; empty for no shortcut.
std::string ShortcutLabel(char shortcut, uint32 modifiers);

// Whether a key pressed with modifiers chooses the shortcut given with its
// modifiers (the command key implied). Letters match in either case.
bool ShortcutMatches(char shortcut, uint32 shortcutModifiers, uint32 key, uint32 modifiers);

}

// Message codes of the kits and the mouse buttons. Codes are four
// characters read most significant byte first ('_QRQ' is 0x5F515251).

#pragma once

#include "platform/kernel/SupportDefs.h"

enum : uint32 {
    B_ABOUT_REQUESTED = four_char_code("_ABR"),
    B_CANCEL = four_char_code("_CNC"),
    B_KEY_DOWN = four_char_code("_KYD"),
    B_KEY_UP = four_char_code("_KYU"),
    B_MOUSE_DOWN = four_char_code("_MDN"),
    B_MOUSE_MOVED = four_char_code("_MMV"),
    B_MOUSE_UP = four_char_code("_MUP"),
    // The wheel turned: float "be:wheel_delta_y" (steps, positive towards
    // the user, which scrolls down) and "be:wheel_delta_x" (positive to the
    // right), point "where" in the window, "when" and "modifiers".
    B_MOUSE_WHEEL_CHANGED = four_char_code("_MWC"),
    B_PULSE = four_char_code("_PUL"),
    B_QUIT_REQUESTED = four_char_code("_QRQ"),
    B_READY_TO_RUN = four_char_code("_RTR"),
    B_REFS_RECEIVED = four_char_code("RREF"),
    B_SAVE_REQUESTED = four_char_code("SAVE"),
    B_SIMPLE_DATA = four_char_code("DATA"),
    B_VIEW_MOVED = four_char_code("_VMV"),
    B_VIEW_RESIZED = four_char_code("_VRS"),
    B_WINDOW_ACTIVATED = four_char_code("_ACT"),
    B_WINDOW_MOVED = four_char_code("_WMV"),
    B_WINDOW_RESIZED = four_char_code("_WRS"),
};

enum : int32 {
    B_PRIMARY_MOUSE_BUTTON = 1,
    B_SECONDARY_MOUSE_BUTTON = 2,
    B_TERTIARY_MOUSE_BUTTON = 4,
};

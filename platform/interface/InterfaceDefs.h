// Constants of the interface kit: window types, looks, feels and flags,
// workspaces, view flags and resizing modes, keys, modifiers, mouse
// buttons, and the system's user-interface colours.
//
// Plain constants and one function, ui_color(), which reads a table that
// never changes: any thread may call it.

#pragma once

#include "platform/interface/GraphicsDefs.h"
#include "platform/kernel/SupportDefs.h"

// What a window looks like and how it behaves, in one value. A type is
// shorthand for a look and a feel (BWindow's two constructors).
enum window_type : uint32 {
    B_UNTYPED_WINDOW = 0,
    B_TITLED_WINDOW = 1, // decorated, normal feel
    B_MODAL_WINDOW = 3, // modal look, modal-application feel
    B_DOCUMENT_WINDOW = 11, // decorated, normal feel
    B_BORDERED_WINDOW = 20, // no title bar and no frame, normal feel
    B_FLOATING_WINDOW = 21, // floating look, floating-application feel
};

// The decoration the window manager draws.
enum window_look : uint32 {
    B_TITLED_WINDOW_LOOK = 1,
    B_MODAL_WINDOW_LOOK = 3,
    B_FLOATING_WINDOW_LOOK = 7,
    B_DOCUMENT_WINDOW_LOOK = 11,
    B_NO_BORDER_WINDOW_LOOK = 19,
    B_BORDERED_WINDOW_LOOK = 20,
};

// Where a window stands among the others. Modal windows block input to the
// windows they are modal to; floating windows stay above the others. There
// are no window subsets: the subset feels behave as the application ones.
enum window_feel : uint32 {
    B_NORMAL_WINDOW_FEEL = 0,
    B_MODAL_APP_WINDOW_FEEL = 1, // blocks the application's other windows
    B_MODAL_SUBSET_WINDOW_FEEL = 2,
    B_MODAL_ALL_WINDOW_FEEL = 3,
    B_FLOATING_APP_WINDOW_FEEL = 4, // above the application's windows
    B_FLOATING_SUBSET_WINDOW_FEEL = 5,
    B_FLOATING_ALL_WINDOW_FEEL = 6, // above every window
};

// Window flags.
enum : uint32 {
    B_NOT_MOVABLE = 0x00000001,
    B_NOT_RESIZABLE = 0x00000002,
    B_NOT_H_RESIZABLE = 0x00000004,
    B_NOT_V_RESIZABLE = 0x00000008,
    B_WILL_ACCEPT_FIRST_CLICK = 0x00000010, // every window does: a click that activates is delivered
    B_NOT_CLOSABLE = 0x00000020,
    B_NOT_ZOOMABLE = 0x00000040,
    B_AVOID_FRONT = 0x00000080, // kept below the other windows
    B_AVOID_FOCUS = 0x00002000, // never takes the keyboard focus
    B_NOT_MINIMIZABLE = 0x00004000,
    B_ASYNCHRONOUS_CONTROLS = 0x00080000,
};

// Workspaces: a bit per workspace; 0 is the one that is current when the
// window is shown.
enum : uint32 {
    B_CURRENT_WORKSPACE = 0,
    B_ALL_WORKSPACES = 0xffffffff,
};

// View flags.
enum : uint32 {
    B_FULL_UPDATE_ON_RESIZE = 0x80000000, // every view a resize changes is redrawn whole
    B_WILL_DRAW = 0x20000000, // the view gets Draw calls
    B_FRAME_EVENTS = 0x04000000, // the view gets FrameResized and FrameMoved calls
    B_NAVIGABLE = 0x02000000, // the view takes the focus by keyboard navigation
};

// Resizing modes. A mode holds four rules of four bits, one per edge of the
// view, saying which edge of the parent that edge keeps its distance to:
// bits 12-15 the top edge, 8-11 the left edge, 4-7 the bottom edge, 0-3 the
// right edge. A rule of 0 keeps the edge at its distance to the parent's
// top or left edge, so B_FOLLOW_NONE behaves as B_FOLLOW_LEFT_TOP.
// "Centre" keeps the edge's relative position in the parent.
enum : uint32 {
    kFollowRuleNone = 0,
    kFollowRuleTop = 1,
    kFollowRuleLeft = 2,
    kFollowRuleBottom = 3,
    kFollowRuleRight = 4,
    kFollowRuleCenter = 5,
};

constexpr uint32 FollowRule(uint32 top, uint32 left, uint32 bottom, uint32 right)
{
    return (top << 12) | (left << 8) | (bottom << 4) | right;
}

enum : uint32 {
    B_FOLLOW_NONE = 0,
    B_FOLLOW_LEFT = FollowRule(0, kFollowRuleLeft, 0, kFollowRuleLeft),
    B_FOLLOW_RIGHT = FollowRule(0, kFollowRuleRight, 0, kFollowRuleRight),
    B_FOLLOW_LEFT_RIGHT = FollowRule(0, kFollowRuleLeft, 0, kFollowRuleRight),
    B_FOLLOW_H_CENTER = FollowRule(0, kFollowRuleCenter, 0, kFollowRuleCenter),
    B_FOLLOW_TOP = FollowRule(kFollowRuleTop, 0, kFollowRuleTop, 0),
    B_FOLLOW_BOTTOM = FollowRule(kFollowRuleBottom, 0, kFollowRuleBottom, 0),
    B_FOLLOW_TOP_BOTTOM = FollowRule(kFollowRuleTop, 0, kFollowRuleBottom, 0),
    B_FOLLOW_V_CENTER = FollowRule(kFollowRuleCenter, 0, kFollowRuleCenter, 0),
    B_FOLLOW_ALL_SIDES = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM,
    B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
    B_FOLLOW_LEFT_TOP = B_FOLLOW_LEFT | B_FOLLOW_TOP,
};

static_assert(B_FOLLOW_ALL_SIDES == 0x1234);
static_assert((B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP) == 0x1214);
static_assert((B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM) == 0x3234);

// The character ("byte") of a key-down message for the keys that have no
// printable one.
enum : uint8 {
    B_BACKSPACE = 0x08,
    B_TAB = 0x09,
    B_ENTER = 0x0a,
    B_RETURN = 0x0a,
    B_SPACE = 0x20,
    B_ESCAPE = 0x1b,
    B_LEFT_ARROW = 0x1c,
    B_RIGHT_ARROW = 0x1d,
    B_UP_ARROW = 0x1e,
    B_DOWN_ARROW = 0x1f,
    B_INSERT = 0x05,
    B_DELETE = 0x7f,
    B_HOME = 0x01,
    B_END = 0x04,
    B_PAGE_UP = 0x0b,
    B_PAGE_DOWN = 0x0c,
    B_FUNCTION_KEY = 0x10,
};

// The "key" of a key-down message whose "byte" is B_FUNCTION_KEY says
// which one it is.
enum : uint32 {
    B_F1_KEY = 0x02,
    B_F2_KEY = 0x03,
    B_F3_KEY = 0x04,
    B_F4_KEY = 0x05,
    B_F5_KEY = 0x06,
    B_F6_KEY = 0x07,
    B_F7_KEY = 0x08,
    B_F8_KEY = 0x09,
    B_F9_KEY = 0x0a,
    B_F10_KEY = 0x0b,
    B_F11_KEY = 0x0c,
    B_F12_KEY = 0x0d,
};

// Modifier keys ("modifiers" of input messages).
enum : uint32 {
    B_SHIFT_KEY = 0x00000001,
    B_COMMAND_KEY = 0x00000002,
    B_CONTROL_KEY = 0x00000004,
    B_CAPS_LOCK = 0x00000008,
    B_SCROLL_LOCK = 0x00000010,
    B_NUM_LOCK = 0x00000020,
    B_OPTION_KEY = 0x00000040,
    B_MENU_KEY = 0x00000080,
    B_LEFT_SHIFT_KEY = 0x00000100,
    B_RIGHT_SHIFT_KEY = 0x00000200,
    B_LEFT_COMMAND_KEY = 0x00000400,
    B_RIGHT_COMMAND_KEY = 0x00000800,
    B_LEFT_CONTROL_KEY = 0x00001000,
    B_RIGHT_CONTROL_KEY = 0x00002000,
    B_LEFT_OPTION_KEY = 0x00004000,
    B_RIGHT_OPTION_KEY = 0x00008000,
};

// The mouse buttons ("buttons" of mouse messages) are in
// platform/app/AppDefs.h with the message codes.

// Where the pointer went, for BView::MouseMoved.
enum : uint32 {
    B_ENTERED_VIEW = 0,
    B_INSIDE_VIEW = 1,
    B_EXITED_VIEW = 2,
    B_OUTSIDE_VIEW = 3,
};

// The system's colours for the parts of the user interface.
enum color_which : uint32 {
    B_PANEL_BACKGROUND_COLOR = 1,
    B_MENU_BACKGROUND_COLOR = 2,
    B_MENU_SELECTED_BACKGROUND_COLOR = 6,
    B_MENU_ITEM_TEXT_COLOR = 7,
    B_MENU_SELECTED_ITEM_TEXT_COLOR = 8,
    B_MENU_SELECTED_BORDER_COLOR = 9,
    B_PANEL_TEXT_COLOR = 10,
    B_DOCUMENT_BACKGROUND_COLOR = 11,
    B_DOCUMENT_TEXT_COLOR = 12,
    B_CONTROL_BACKGROUND_COLOR = 13,
    B_CONTROL_TEXT_COLOR = 14,
    B_CONTROL_BORDER_COLOR = 15,
    B_CONTROL_HIGHLIGHT_COLOR = 16,
    B_NAVIGATION_BASE_COLOR = 4,
    B_NAVIGATION_PULSE_COLOR = 17,
    B_SHINE_COLOR = 18,
    B_SHADOW_COLOR = 19,
    B_TOOL_TIP_BACKGROUND_COLOR = 20,
    B_TOOL_TIP_TEXT_COLOR = 21,
    B_WINDOW_TAB_COLOR = 3,
    B_WINDOW_TEXT_COLOR = 22,
    B_WINDOW_INACTIVE_TAB_COLOR = 23,
    B_WINDOW_INACTIVE_TEXT_COLOR = 24,
    B_LIST_BACKGROUND_COLOR = 25,
    B_LIST_SELECTED_BACKGROUND_COLOR = 26,
    B_LIST_ITEM_TEXT_COLOR = 27,
    B_LIST_SELECTED_ITEM_TEXT_COLOR = 28,
    B_SUCCESS_COLOR = 100,
    B_FAILURE_COLOR = 101,
    B_KEYBOARD_NAVIGATION_COLOR = B_NAVIGATION_BASE_COLOR,
};

// The colour of one part of the user interface; opaque black for a code
// the system does not know.
rgb_color ui_color(color_which which);

// Shades a colour toward white (tint below 1) or black (above 1), as
// controls draw their bevels: B_NO_TINT leaves it as it is.
inline constexpr float B_LIGHTEN_MAX_TINT = 0.0f;
inline constexpr float B_LIGHTEN_2_TINT = 0.385f;
inline constexpr float B_LIGHTEN_1_TINT = 0.590f;
inline constexpr float B_NO_TINT = 1.0f;
inline constexpr float B_DARKEN_1_TINT = 1.147f;
inline constexpr float B_DARKEN_2_TINT = 1.295f;
inline constexpr float B_DARKEN_3_TINT = 1.407f;
inline constexpr float B_DARKEN_4_TINT = 1.555f;
inline constexpr float B_DARKEN_MAX_TINT = 2.0f;
rgb_color tint_color(rgb_color color, float tint);

// The modifier keys held now.
uint32 modifiers();

// Where a line of text sits across the view that shows it.
enum alignment : uint32 {
    B_ALIGN_LEFT = 0,
    B_ALIGN_RIGHT = 1,
    B_ALIGN_CENTER = 2,
};

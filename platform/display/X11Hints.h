// Window-manager hints that SDL has no call for, set through Xlib on the
// window's X11 handle: keep-below (B_AVOID_FRONT), never-focus
// (B_AVOID_FOCUS), the functions the window manager offers (B_NOT_MOVABLE,
// B_NOT_RESIZABLE, B_NOT_CLOSABLE, B_NOT_ZOOMABLE, B_NOT_MINIMIZABLE) and
// the workspaces; and the title in UTF-8 (_NET_WM_NAME), which SDL leaves
// unchanged for titles beyond ASCII in the C locale.
//
// Wayland has no protocol for any of these in SDL's hands (no stacking
// below, no focus refusal, no workspaces, moving is always the
// compositor's), so there they are left out and the window behaves as a
// normal one of its look and feel. Other drivers ignore them too.
//
// Display thread only: the calls use SDL's own X11 connection.

#pragma once

#include "platform/display/Display.h"

struct SDL_Window;

namespace zevrin::display {

// Sets the hints of a window from its settings. Before the window is first
// mapped the properties are written directly, as EWMH asks of withdrawn
// windows; afterwards the state changes go to the window manager as client
// messages. Nothing waits for the server. Does nothing off X11.
void ApplyX11Hints(SDL_Window* window, const WindowSettings& settings, bool mapped);

// Replaces Xlib's default error handler, which ends the process, for the
// rest of the process: errors about windows already destroyed are ignored,
// others reported on standard error once per kind. Called once, before
// SDL's video start: SDL keeps the handler it finds, calls it from its own
// and puts it back when video ends, and that is when the last errors of
// its wake-up connection arrive. Does nothing in a build without X11.
void InstallX11ErrorHandler();

// Gives the keyboard focus back to a window of ours. SDL focuses every
// window it maps when no window manager runs, popup menus included; the
// window the menu belongs to keeps the focus this way. Does nothing off
// X11.
void FocusX11Window(SDL_Window* window);

}

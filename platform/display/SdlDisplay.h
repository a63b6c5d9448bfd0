// The display server over SDL2's video: the one backend, for X11, Wayland
// and SDL's headless drivers (dummy, offscreen) alike.
//
// The display thread calls SDL_Init, makes and destroys every SDL window,
// translates SDL's events into messages and sleeps in SDL_WaitEvent, its
// only wait. Other threads queue requests and wake it with SDL_PushEvent.
//
// Pixels travel without the display thread: Present copies the changed
// rectangles of a backing store into the window's SDL surface under that
// window's surface lock, then wakes the display thread, which hands the
// rectangles to SDL (SDL_UpdateWindowSurfaceRects) under the same lock.
// The surface itself is made and remade on the display thread only.

#pragma once

#include "platform/display/Display.h"

namespace zevrin::display {

// Starts the display thread and waits until SDL's video is up. Exits the
// process with status 1 and one line on standard error when SDL finds no
// video driver.
Display* StartSdlDisplay();

}

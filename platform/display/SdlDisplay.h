// The display server over SDL2's video: the one backend, for X11, Wayland
// and SDL's headless drivers (dummy, offscreen) alike.
//
// SDL's video is brought up once, by the thread that starts the display
// when the process has no other thread yet (SDL then starts fastest: see
// ProcessHasOneThread), and otherwise by the display thread. From then on
// the display thread alone calls SDL: it makes and destroys every SDL
// window, translates SDL's events into messages and sleeps in
// SDL_WaitEvent, its only wait. Other threads queue requests and wake it
// with SDL_PushEvent.
//
// Pixels travel without the display thread. When the window's SDL surface
// holds 32-bit XRGB words of the window's size (X11, the headless drivers),
// the window draws straight into it: a frame opens at its first drawing and
// closes at Present, which names the changed rectangles and wakes the
// display thread; that thread hands them to SDL
// (SDL_UpdateWindowSurfaceRects) only while no frame is open, and no frame
// opens while SDL reads. Otherwise (Wayland's texture-backed surface,
// other pixel formats) Present copies the rectangles from the window's own
// buffer into the surface. The surface is made and remade on the display
// thread, only when the window asks (AttachSurface, with its lock held), and
// destroyed only once no frame is open in it (a window being destroyed
// refuses new frames), so it never vanishes under a drawing thread. The
// whole protocol is SurfaceFrames, in SdlDisplay.cpp.

#pragma once

#include "platform/display/Display.h"

namespace zevrin::display {

// Brings SDL's video up and starts the display thread: in a process that
// has no other thread yet the video comes up before this returns,
// otherwise on the display thread while this returns at once. Called once.
void BeginSdlDisplay();
// After BeginSdlDisplay: waits until SDL's video is up. Exits the process
// with status 1 and one line on standard error when SDL found no video
// driver.
Display* WaitForSdlDisplay();
// After BeginSdlDisplay: whether SDL's video is up, without waiting.
bool SdlDisplayIsUp();

}

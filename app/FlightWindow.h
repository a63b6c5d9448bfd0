// FlightWindow: the flight over an image of the caller's, full screen, for
// programs other than the flight itself (the texture studio's "Fly" opens
// one). It covers every pixel of the main screen without a border, as the
// flight's own window does, and flies over the image with the flight's
// path, tiling and pacing: 15 frames a second, no catching up on a slow
// frame. A 32-bit image is reduced to the system palette exactly as the
// flight reads its texture file; an 8-bit one of system palette indices is
// flown as it is; any other image gives a screen without a pattern, which
// still closes as below.
//
// A click anywhere, with any button, or Escape closes the window, and only
// the window: it never asks its application to quit. Unlike the flight's
// window it comes to the front and takes the keyboard, so that Escape
// reaches it. Once it has closed, by a click, Escape or any other means
// (the application quitting, the window manager), the target given to the
// constructor, when it names one, is sent one message of code
// kFlightWindowClosed with no fields.
//
// Threads: made on any thread (typically the opening window's); the image
// is copied by the constructor, so the caller may change or free it as soon
// as that returns. The window shows itself and belongs to the platform from
// then on: keep a BMessenger to it, not a pointer. The flight runs on the
// view's animation thread, input and closing on the window's thread.

#pragma once

#include "framework/TWindow.h"
#include "platform/app/Messenger.h"
#include "platform/kernel/SupportDefs.h"

class MImage;

// The code of the message a FlightWindow sends its target once it has closed.
inline constexpr uint32 kFlightWindowClosed = four_char_code("flwc");

class FlightWindow : public TWindow {
public:
    explicit FlightWindow(MImage* texture, BMessenger target = BMessenger());
    ~FlightWindow() override;

private:
    BMessenger mTarget;
};

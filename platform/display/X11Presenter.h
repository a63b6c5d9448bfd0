// X11Presenter: shows 8-bit frames (indices of system_colors()) in an X11
// window through Xlib, with MIT-SHM when the server shares memory with us
// and plain XPutImage otherwise. It is for programs that draw into a window
// another program owns, such as a screensaver module drawing into the
// screensaver daemon's window, and it behaves as such a guest must: on a
// given window it selects only StructureNotify and Exposure (added to what
// this connection already selected), never grabs, never changes the
// window's attributes, properties or cursor, and never suspends the
// screensaver or display power saving. It can also make a window of its own
// for trying a module out; only that window takes clicks and keys.
//
// It follows the window: a resize re-makes the frame image at the new size
// (FrameSize reports it), an unmapped window pauses the frames, an expose
// shows the last frame again. The window's destruction, and in a window of
// its own a click, Escape or the window manager's close, post
// B_QUIT_REQUESTED to the quit target. X protocol errors never end the
// process (a window that is gone is an expected event); a lost connection
// to the X server ends the process with status 0 at once, since nothing is
// left to draw into and Xlib cannot carry on without it (Create ignores
// SIGPIPE unless the program handles it, so that the end is seen).
//
// Threads: Create and the destructor on one thread; FrameSize and Present
// from any thread, typically the animation thread. One thread of the
// presenter's own owns the X connection after Create and makes every Xlib
// call; the others only touch the frame image under a mutex.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <memory>
#include <string>

class BLooper;

namespace zevrin::display {

// Where the frames go.
struct PresenterTarget {
    enum class Kind {
        // The window named by `window` (an X window id).
        GivenWindow,
        // The virtual root window (__SWM_VROOT) when the screen has one,
        // else the root window.
        Root,
        // A top-level window of the presenter's own, width x height.
        OwnWindow,
    };
    Kind kind = Kind::OwnWindow;
    uint64 window = 0;
    int32 width = 960;
    int32 height = 540;
    // The title of a window of its own.
    std::string title;
};

class X11Presenter {
public:
    // Opens the X display named by $DISPLAY, finds or makes the window,
    // checks that it can draw to its visual (TrueColor, 16 or 32 bits per
    // pixel), makes the frame image and starts the presenter's thread. On
    // failure returns an error status, leaves *presenter empty and puts one
    // line saying why into *error.
    static status_t Create(const PresenterTarget& target, BLooper* quitTarget, std::unique_ptr<X11Presenter>* presenter,
        std::string* error);
    // Stops the thread, frees the image and closes the connection. Not
    // concurrently with Present.
    ~X11Presenter();

    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    // The size a frame must have to be shown now; false while the window is
    // unmapped (nothing would be seen) or has no frame image.
    bool FrameSize(int32* width, int32* height) const;
    // Shows a frame of width x height B_CMAP8 pixels, rowBytes apart, in
    // the window's top-left corner. The pixels are converted before this
    // returns; the window shows them shortly after. False, showing
    // nothing, when the frame's size is not FrameSize's (the window was
    // resized meanwhile) or the window is unmapped.
    bool Present(const uint8* pixels, int32 width, int32 height, int32 rowBytes);
    // The X id of the window the frames go to.
    uint64 WindowId() const;

private:
    struct Private;
    explicit X11Presenter(std::unique_ptr<Private> data);

    std::unique_ptr<Private> mData;
};

}

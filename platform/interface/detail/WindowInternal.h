// The state behind BWindow and what its views and the display server's test
// hooks use of it. Internal to the interface kit.

#pragma once

#include "platform/display/Display.h"
#include "platform/interface/Window.h"
#include "platform/interface/detail/Painter.h"
#include "platform/interface/detail/Region.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class BMessage;

namespace zevrin {

class MenuSession;

// The window's own messages, handled by BWindow::DispatchMessage.
inline constexpr uint32 kUpdateMessage = four_char_code("_zUP"); // run Draw for the invalid area
inline constexpr uint32 kFlushMessage = four_char_code("_zFL"); // show what was drawn
inline constexpr uint32 kSyncMessage = four_char_code("_zSY"); // release int32 "sem" when reached

}

struct BWindow::Private {
    // Guards the fields that Frame, Title, Feel and the like read from any
    // thread; everything else is used with the window locked.
    mutable std::mutex stateMutex;
    zevrin::display::WindowSettings settings;
    // Every title the window has had, so that what Title() gave stays valid
    // for the window's life; title is the current one's entry.
    std::set<std::string> titles;
    const std::string* title = nullptr;
    std::atomic<int32> hiddenCount { 1 };
    std::atomic<bool> active { false };

    std::vector<BView*> tops;
    BView* focus = nullptr;
    BView* mouseView = nullptr; // the view the pointer is over
    BView* captureView = nullptr; // the view that got the last mouse-down

    // The backing store, B_RGB32, width x height, rowBytes apart, and where
    // it lives. One state machine, the window's side of the display's
    // (SurfaceFrames in SdlDisplay.cpp), kept in Window.cpp beside
    // AttachSurface:
    //   Own        the window's own buffer (ownStore); Present copies from
    //              it. AttachSurface leaves it for OnSurface when the
    //              display offers the surface's pixels.
    //   OnSurface  the pixels of the window's surface on the screen, holding
    //              a whole frame. Drawing (Internal::Surface) opens a frame:
    //              FrameOpen; when the display refuses (the window is being
    //              destroyed), back to Own on a fresh buffer.
    //   FrameOpen  drawn into since the last Present, which ends the frame
    //              (OnSurface).
    // Resizing, AttachSurface and the teardown end an open frame first and
    // bring the store back to Own, keeping its pixels.
    enum class Store { Own,
        OnSurface,
        FrameOpen };
    std::vector<uint32> ownStore;
    // Own only: every pixel is the panel colour and ownStore is not made
    // (bits is null), as in a window that nothing has drawn into yet. The
    // buffer is made when something draws or reads it; a surface attached
    // meanwhile is filled with the colour rather than copied into.
    bool blank = true;
    uint8* bits = nullptr;
    int32 rowBytes = 0;
    Store store = Store::Own;
    int32 width = 0;
    int32 height = 0;
    zevrin::Region invalid; // window pixels waiting for Draw
    zevrin::Region changed; // window pixels drawn but not yet shown
    bool updatePosted = false;
    bool flushPosted = false;

    // Written with the window locked; read from any thread.
    std::atomic<zevrin::display::window_id> displayId { 0 };
    bool shownOnce = false;
    bool tornDown = false;

    struct Shortcut {
        BMessage* message;
        BHandler* target;
    };
    std::map<std::pair<uint32, uint32>, Shortcut> shortcuts;

    // The menus of the window's bar while one is open: they take the
    // window's input first.
    zevrin::MenuSession* menuSession = nullptr;
};

struct BWindow::Internal {
    static BWindow::Private& Of(BWindow* window) { return *window->mPrivate; }
    static const BWindow::Private& Of(const BWindow* window) { return *window->mPrivate; }

    // The backing store, for drawing now: opens a frame when the store is
    // the screen's surface.
    static zevrin::PaintSurface Surface(BWindow* window);
    // Records drawn pixels (window coordinates) and asks for them to be
    // shown after the current message.
    static void Changed(BWindow* window, const zevrin::Region& area);
    // Asks for Draw of an area (window coordinates) on the window's thread.
    static void Invalidate(BWindow* window, const zevrin::Region& area);
    // Hands the changed pixels to the display; with wait, returns when they
    // are shown.
    static void Present(BWindow* window, bool wait);
    // A view of the window is leaving it: it stops being the focus, the
    // view under the pointer and the view with the mouse.
    static void Forget(BWindow* window, BView* view);
    static void SetFocus(BWindow* window, BView* view);
    static zevrin::display::window_id DisplayId(BWindow* window);
};

// The display server, as the interface kit sees it: windows of a size at a
// place, a 32-bit backing store whose changed rectangles are shown, the
// screens, and input turned into messages to each window's looper.
//
// One thread, the display thread, owns the windowing library once it is
// up (the thread that starts the server may bring it up first: see
// StartEarly). The server is started by the first Display::Get() (the
// first window shown, the first BScreen), or earlier by
// Display::StartEarly() (the framework's application object), and stopped
// at exit. Every call here may be made from any thread but the display
// thread: the calls queue a request and wake that thread; those that
// return a result wait for it. None of them waits for a window's lock, so
// a thread may call them with a window locked.
//
// The backend is chosen once, when the server starts. When there is no
// display and no headless driver, the process ends with status 1 and one
// line on standard error at the first Display::Get().

#pragma once

#include "platform/interface/GraphicsDefs.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Point.h"
#include "platform/interface/Rect.h"
#include "platform/kernel/SupportDefs.h"

#include <string>
#include <vector>

class BLooper;

namespace zevrin::display {

// What a window is to the window system. A popup menu is never managed,
// decorated or focused by a window manager (an override-redirect window on
// X11), stays out of task lists and is never blocked by a modal window;
// while one is shown, the keys typed and the mouse input of every window go
// to its target rather than to the window they are in.
enum class WindowKind {
    Normal,
    PopupMenu,
};

// What the window manager is told about a window.
struct WindowSettings {
    BRect frame; // content area, screen coordinates, inclusive
    std::string title;
    window_look look = B_TITLED_WINDOW_LOOK;
    window_feel feel = B_NORMAL_WINDOW_FEEL;
    uint32 flags = 0;
    uint32 workspaces = B_CURRENT_WORKSPACE;
    WindowKind kind = WindowKind::Normal;
    // In Frame() measure (right - left); the maxima may be huge.
    float minWidth = 0;
    float maxWidth = 32767;
    float minHeight = 0;
    float maxHeight = 32767;
};

// A rectangle of backing-store pixels, inclusive.
struct DirtyRect {
    int32 left, top, right, bottom;
};

struct ScreenInfo {
    BRect frame;
    color_space space = B_NO_COLOR_SPACE;
};

// The two places where programs exchange text: the clipboard (copy and
// paste) and, on X11, the primary selection (the last text selected,
// pasted with the middle button). Elsewhere the primary selection is kept
// within the program.
enum class Selection {
    Clipboard,
    Primary,
};

// Window ids are positive; 0 is no window.
typedef int32 window_id;

// Posted by the display to a window whose shown pixels were lost (the
// window was shown, resized or re-created by the system): the window hands
// its whole backing store over again.
inline constexpr uint32 kExposeMessage = four_char_code("_zEX");

// Input made up by tests, delivered through the same path as the real one.
struct InputEvent {
    enum class Kind {
        MouseDown,
        MouseUp,
        MouseMoved,
        KeyDown,
        KeyUp,
        CloseRequested,
        FocusGained,
        FocusLost,
        // The wheel turned by wheelX, wheelY at where.
        Wheel,
    };
    enum class Key {
        Character, // the first character of text
        Escape,
        Enter,
        Tab,
        Backspace,
        Delete,
        Insert,
        Left,
        Right,
        Up,
        Down,
        Home,
        End,
        PageUp,
        PageDown,
        F1,
        F10,
    };
    Kind kind = Kind::MouseMoved;
    BPoint where; // window coordinates
    int32 button = 1; // 1 left, 2 middle, 3 right
    int32 clicks = 1;
    Key key = Key::Character;
    std::string text; // UTF-8, for Key::Character
    uint32 modifiers = 0; // B_SHIFT_KEY, B_CONTROL_KEY, B_OPTION_KEY, B_CAPS_LOCK
    // Wheel steps: y positive towards the user (scrolling down), x to the
    // right, as in B_MOUSE_WHEEL_CHANGED.
    float wheelX = 0;
    float wheelY = 0;
};

class Display {
public:
    virtual ~Display() = default;

    // The running server, started on the first call (or by StartEarly)
    // and waited for.
    static Display& Get();
    // Starts the server before it is needed, so that the first Get() waits
    // for little or nothing. In a process that has no other thread yet,
    // the windowing library comes up on the calling thread, which returns
    // once it is up (the quickest start: see SdlDisplay.h); otherwise it
    // comes up on the display thread while the caller goes on. Without a
    // display the process still ends at the first Get(), not here: a
    // program that never shows anything runs as before. Later calls do
    // nothing. Call it only once the process is sure to go on (after the
    // single-launch check).
    static void StartEarly();
    // Whether the server runs (without starting it).
    static bool IsRunning();

    // Makes a hidden window whose input is posted to target as messages
    // (B_MOUSE_DOWN, B_MOUSE_UP, B_MOUSE_MOVED, B_KEY_DOWN, B_KEY_UP,
    // B_WINDOW_ACTIVATED, B_WINDOW_MOVED, B_WINDOW_RESIZED and, when the
    // window manager closes it, B_QUIT_REQUESTED). 0 on failure.
    virtual window_id CreateWindow(const WindowSettings& settings, BLooper* target) = 0;
    // Stops posting to the target (no message is posted once this returns)
    // and destroys the window, once a frame being drawn into its surface has
    // ended (see OpenFrame).
    virtual void DestroyWindow(window_id window) = 0;

    virtual void ShowWindow(window_id window) = 0;
    virtual void HideWindow(window_id window) = 0;
    // Raises the window and gives it the keyboard focus, unless its flags
    // forbid either.
    virtual void ActivateWindow(window_id window) = 0;
    virtual void SetFrame(window_id window, BRect frame) = 0;
    // Title, look, feel, flags, workspaces and size limits at once.
    virtual void SetSettings(window_id window, const WindowSettings& settings) = 0;

    // Hands the rectangles of the backing store (B_RGB32, width x height
    // pixels, rowBytes apart) to the screen. The pixels are copied before
    // this returns (or are in the attached surface already), so the caller
    // may draw again at once; call it with the drawing finished (the window
    // locked). With wait, returns only after the window shows them.
    virtual void Present(window_id window, const uint8* pixels, int32 width, int32 height, int32 rowBytes,
        const DirtyRect* rects, int32 count, bool wait)
        = 0;

    // Makes the window's surface width x height pixels and, when its pixels
    // are 32-bit words the backing store can use as they are, gives them to
    // the window to draw into directly: Present then only names the
    // changed rectangles. Otherwise false, and Present copies. Call it with
    // the window locked, after ShowWindow; the pixels stay valid until the
    // next AttachSurface or DestroyWindow, however the window manager
    // resizes the window meanwhile.
    virtual bool AttachSurface(window_id window, int32 width, int32 height, uint8** pixels, int32* rowBytes) = 0;
    // Called before the window draws into attached pixels after a Present:
    // waits while SDL reads them. The frame lasts until the next Present,
    // and the window is not destroyed (its pixels not freed) while it lasts.
    // False once the window is being destroyed: nothing may be drawn into
    // the pixels then.
    virtual bool OpenFrame(window_id window) = 0;

    // The screen's frame and colour space; false for a screen that does
    // not exist. Screen 0 is the main (primary) one.
    virtual bool GetScreen(int32 index, ScreenInfo* info) = 0;
    // The pointer in screen coordinates and the buttons held, as last seen.
    virtual void GetMouse(BPoint* where, uint32* buttons) = 0;
    virtual uint32 Modifiers() = 0;

    // Text for other programs to paste (UTF-8); returns at once.
    virtual void SetSelectionText(Selection which, const std::string& text) = 0;
    // The text another program (or this one) offers, empty when there is
    // none. Waits for the display thread, which may wait up to a second
    // for the program that owns the text.
    virtual std::string GetSelectionText(Selection which) = 0;

    // The name of the video driver in use ("x11", "wayland", "dummy"...).
    virtual std::string DriverName() = 0;

    // Returns once every request and every event queued so far has been
    // handled and its messages posted.
    virtual void Synchronize() = 0;

    // For tests. What the window shows now (after the updates handed over
    // so far), as B_RGB32 pixels; false for a window that is not shown or
    // is drawing a frame into its surface.
    virtual bool CopyContents(window_id window, std::vector<uint32>* pixels, int32* width, int32* height) = 0;
    // Queues the event as if it came from the system.
    virtual void Inject(window_id window, const InputEvent& event) = 0;
};

}

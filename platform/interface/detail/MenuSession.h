// The menus open at one time: the bar's menu and its open submenus in a
// window, or a popup menu and its submenus. A session lives on one looper
// thread, its host: a window for its menu bar, or a looper of its own for
// a popup menu opened with Go. It shows each open menu in a popup window
// of the display server whose input, and while one is shown every input
// of the program's windows, the display posts to the host; the host hands
// it to Handle. Internal to the interface kit.
//
// Threads: every call on the host's thread with the host locked, as the
// menus it shows are used.

#pragma once

#include "platform/app/Messenger.h"
#include "platform/display/Display.h"
#include "platform/interface/Point.h"
#include "platform/interface/Rect.h"
#include "platform/kernel/SupportDefs.h"

#include <memory>
#include <vector>

class BBitmap;
class BLooper;
class BMenu;
class BMenuBar;
class BMenuItem;
class BMessage;
class BMessageRunner;
class BWindow;

namespace zevrin {

// The message the session's timer posts to the host: int32 "serial".
inline constexpr uint32 kMenuTimerMessage = four_char_code("_zMT");

// How long the pointer rests on an item before its submenu opens, and how
// long a submenu stays open while the pointer crosses other items on its
// way there.
inline constexpr bigtime_t kSubmenuDelay = 200000;
inline constexpr bigtime_t kDiagonalGrace = 300000;
// How often a popup taller than the screen scrolls while the pointer rests
// on one of its arrows.
inline constexpr bigtime_t kScrollInterval = 40000;

class MenuSession {
public:
    // host receives the popups' input; items without a target send to
    // defaultTarget. bar is the menu bar whose menus open, or null.
    MenuSession(BLooper* host, BMenuBar* bar, BLooper* defaultTarget, bool deliverMessages);
    ~MenuSession();

    MenuSession(const MenuSession&) = delete;
    MenuSession& operator=(const MenuSession&) = delete;

    // The window's session, started when a bar title is pressed or F10 is
    // typed: opens the bar's menu at that index. pressed says that a mouse
    // button is held, so that a release over an item chooses it.
    static void OpenFromBar(BMenuBar* bar, int32 index, bool pressed, bool highlightFirst);
    // For BWindow: input of a window whose menus are open. True when the
    // session took the message; a session that has closed is deleted here.
    static bool RouteWindowMessage(BWindow* window, BMessage* message);
    // For BWindow: a key press while no menu is open, which may choose an
    // item of a bar by its shortcut or open the first menu (F10).
    static bool WindowKey(BWindow* window, uint32 byte, uint32 key, uint32 modifiers);
    // For BWindow, when it quits: closes its menus.
    static void EndWindowSession(BWindow* window);

    // Destroys the hidden popup kept for the menu and, with submenus, for
    // every menu under it.
    static void DropKeptPopups(BMenu* menu, bool submenus);

    // Where an item of the menu without a target of its own sends: the
    // window of the bar it is in, or of the popup menu's session.
    static BLooper* DefaultTarget(BMenu* menu);

    // Opens a popup menu at a point on the screen.
    void OpenAt(BMenu* menu, BPoint where, bool pressed);

    // Input for the open menus; true when taken.
    bool Handle(BMessage* message);
    bool IsDone() const { return mDone; }
    // The item chosen when the session ended, or null.
    BMenuItem* Chosen() const { return mChosen; }
    void CloseAll();

    // Changes made by the menus themselves.
    void MenuChanged(BMenu* menu);
    void MenuGone(BMenu* menu);
    void ItemRemoved(BMenu* menu, BMenuItem* item);

    // The session showing the menu, or null. On the host's thread.
    static MenuSession* Of(BMenu* menu);
    // For tests, from any thread: the display's window that shows an open
    // menu, once it is on the screen, and its frame there; 0 for a menu
    // that is not open.
    static display::window_id PopupOf(const BMenu* menu, BRect* frame = nullptr);

private:
    struct Popup {
        BMenu* menu = nullptr;
        display::window_id id = 0;
        std::unique_ptr<BBitmap> bitmap;
        BRect frame; // on the screen
        float contentHeight = 0;
        uint8* surface = nullptr; // the display's pixels, when attached
        int32 surfaceRowBytes = 0;
    };

    enum class Pending {
        None,
        OpenSubmenu,
        Diagonal,
        Scroll,
    };

    void OpenBarMenu(int32 index, bool highlightFirst);
    void OpenSubmenu(size_t level, bool highlightFirst);
    void Open(BMenu* menu, BRect anchor, bool beside);
    void Place(Popup& popup, float width, float height, BRect anchor, bool beside);
    // Draws the menu and hands it to the display; with wait, returns once
    // it is on the screen.
    void Draw(Popup& popup, bool wait = false);
    void CloseAbove(size_t level);
    void ClosePopup(Popup& popup);
    void Choose(BMenuItem* item);

    void MouseDown(BPoint where);
    void MouseUp(BPoint where);
    void MouseMoved(BPoint where, uint32 buttons);
    void Key(uint32 byte, uint32 key, uint32 modifiers);
    void Tick();

    int32 TitleAt(BPoint where) const;
    int32 PopupAt(BPoint where) const;
    // The item under a point of a popup; -1 for none, separators and
    // disabled items included.
    int32 ItemAt(size_t level, BPoint where) const;
    // -1 over the top arrow, 1 over the bottom one, 0 elsewhere.
    int32 ArrowAt(size_t level, BPoint where) const;
    void Highlight(size_t level, int32 index);
    void MoveHighlight(size_t level, int32 step);
    void ScrollBy(size_t level, float delta);
    void ScrollToHighlight(size_t level);
    bool MovingToward(size_t level, BPoint where) const;
    void SetBarHighlight(int32 index);

    void Arm(Pending kind, bigtime_t delay);
    void Disarm();

    BLooper* mHost;
    BMenuBar* mBar;
    BLooper* mDefaultTarget;
    bool mDeliver;
    std::vector<Popup> mPopups;
    int32 mBarOpen = -1;
    bool mDone = false;
    BMenuItem* mChosen = nullptr;

    bool mPressed = false; // the button that opened the menus is still held
    bool mVisited = false; // the pointer entered a popup during that press
    BPoint mLastPoint;
    BPoint mPoint;
    bool mPointKnown = false;

    // The timer posts kMenuTimerMessage with the serial of the latest
    // arming once its delay has passed; older ones are ignored.
    Pending mPending = Pending::None;
    size_t mPendingLevel = 0;
    int32 mPendingScroll = 0;
    std::unique_ptr<BMessageRunner> mTimer;
    int32 mSerial = 0;
    BMessenger mHostMessenger;
};

}

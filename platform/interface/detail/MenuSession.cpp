/*
 * Opens chains of menu popups and turns mouse, key and timer messages into a highlight, an open
 * submenu or a chosen item. Messages enter through Handle, and the methods behind it work on
 * mPopups, a stack in which each level after the first is a submenu of the one before. Each menu
 * draws into an offscreen bitmap that Draw copies to its popup window. CloseAll only marks the
 * session done, because it often runs inside the session's own handlers; a window's session is
 * deleted afterwards by the static functions. The list of open popups has its own mutex, for
 * readers on other threads.
 */
#include "platform/interface/detail/MenuSession.h"

#include "platform/app/AppDefs.h"
#include "platform/app/Looper.h"
#include "platform/app/Message.h"
#include "platform/app/MessageRunner.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Menu.h"
#include "platform/interface/MenuBar.h"
#include "platform/interface/MenuItem.h"
#include "platform/interface/Screen.h"
#include "platform/interface/Window.h"
#include "platform/interface/detail/MenuLook.h"
#include "platform/interface/detail/WindowInternal.h"
#include "platform/kernel/OS.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>

using zevrin::display::Display;
using namespace zevrin::menu_look;

namespace zevrin {

namespace {

    // The bar's menu lies this far under the popup's edge beside a parent,
    // so that the two read as one.
    constexpr float kSubmenuOverlap = 2;

    // Visits a view before its children, depth first, which gives BarsOf its order. The child
    // count is read again at each step, so visit must not add or remove views.
    template<typename Visit>
    void ForEachView(BView* view, Visit& visit)
    {
        visit(view);
        for (int32 i = 0; i < view->CountChildren(); ++i)
            ForEachView(view->ChildAt(i), visit);
    }

    // The menu bars of a window, in view order.
    std::vector<BMenuBar*> BarsOf(BWindow* window)
    {
        std::vector<BMenuBar*> bars;
        auto visit = [&](BView* view) {
            if (auto* bar = dynamic_cast<BMenuBar*>(view))
                bars.push_back(bar);
        };
        for (int32 i = 0; i < window->CountChildren(); ++i)
            ForEachView(window->ChildAt(i), visit);
        return bars;
    }

    // A disabled menu makes all its items unchoosable, whatever their own state. An index at which
    // ItemAt finds nothing counts as not choosable too.
    bool Choosable(BMenu* menu, int32 index)
    {
        BMenuItem* item = menu->ItemAt(index);
        return item != nullptr && !item->IsSeparator() && item->IsEnabled() && menu->IsEnabled();
    }

    BRect ScreenFrame()
    {
        BScreen screen;
        return screen.Frame();
    }

    // What the open popups are, for PopupOf from any thread.
    struct OpenPopup {
        const BMenu* menu;
        display::window_id id;
        BRect frame;
    };
    std::mutex sOpenMutex;
    std::vector<OpenPopup> sOpen;

    // A menu has at most one entry. MenuChanged calls this again for an open menu, and the entry
    // then gets the new frame instead of a duplicate.
    void RecordOpen(const BMenu* menu, display::window_id id, BRect frame)
    {
        std::lock_guard<std::mutex> guard(sOpenMutex);
        for (OpenPopup& open : sOpen) {
            if (open.menu == menu) {
                open = OpenPopup { menu, id, frame };
                return;
            }
        }
        sOpen.push_back(OpenPopup { menu, id, frame });
    }

    void RecordClosed(const BMenu* menu)
    {
        std::lock_guard<std::mutex> guard(sOpenMutex);
        std::erase_if(sOpen, [&](const OpenPopup& open) { return open.menu == menu; });
    }

    // A point inside the triangle (inclusive).
    bool InTriangle(BPoint p, BPoint a, BPoint b, BPoint c)
    {
        // The sign tells on which side of the line p2-p3 the point p1 lies. For the triangle
        // (0,0), (10,-5), (10,5) the point (5,0) gives 25, 50 and 25, all of one sign, so it is
        // inside; (0,3) gives 30, 100 and -30, so it is outside. A zero counts as neither sign,
        // which makes the edges part of the triangle.
        auto side = [](BPoint p1, BPoint p2, BPoint p3) {
            return (p1.x - p3.x) * (p2.y - p3.y) - (p2.x - p3.x) * (p1.y - p3.y);
        };
        float d1 = side(p, a, b);
        float d2 = side(p, b, c);
        float d3 = side(p, c, a);
        bool negative = d1 < 0 || d2 < 0 || d3 < 0;
        bool positive = d1 > 0 || d2 > 0 || d3 > 0;
        return !(negative && positive);
    }

}

// The host receives the messages of the popup windows and the timer. The default target serves
// menus whose root is in no window, and deliverMessages decides whether Choose invokes the item or
// only records it. A bar is tied to the session here and released by CloseAll.
MenuSession::MenuSession(BLooper* host, BMenuBar* bar, BLooper* defaultTarget, bool deliverMessages)
    : mHost(host)
    , mBar(bar)
    , mDefaultTarget(defaultTarget)
    , mDeliver(deliverMessages)
    , mHostMessenger(host)
{
    if (mBar != nullptr)
        mBar->mSession = this;
}

MenuSession::~MenuSession()
{
    CloseAll();
}

// The timer: one message, delay from now, that names the latest arming.

void MenuSession::Arm(Pending kind, bigtime_t delay)
{
    // There is one timer for all kinds of waiting, so arming it drops whatever was pending.
    // Callers set mPendingLevel, and for scrolling mPendingScroll, themselves.
    mPending = kind;
    BMessage tick(kMenuTimerMessage);
    // A tick of the previous timer may already be in the host's queue. It carries the older
    // serial, and Handle drops it: after arming 5 and then 6, only a tick with 6 counts.
    tick.AddInt32("serial", ++mSerial);
    mTimer = std::make_unique<BMessageRunner>(mHostMessenger, tick, delay, 1);
}

void MenuSession::Disarm()
{
    mPending = Pending::None;
    // Resetting the runner does not take back a tick that is already queued; the new serial makes
    // it stale.
    ++mSerial;
    mTimer.reset();
}

// Starting and routing.

void MenuSession::OpenFromBar(BMenuBar* bar, int32 index, bool pressed, bool highlightFirst)
{
    BWindow* window = bar->Window();
    if (window == nullptr || index < 0 || index >= bar->CountItems())
        return;
    BWindow::Private& state = BWindow::Internal::Of(window);
    // A live session of the same bar is reused, so moving between its menus keeps one session. A
    // finished one, or one of another bar, is deleted first, and its destructor closes its popups.
    if (state.menuSession != nullptr && (state.menuSession->IsDone() || state.menuSession->mBar != bar)) {
        delete state.menuSession;
        state.menuSession = nullptr;
    }
    if (state.menuSession == nullptr)
        state.menuSession = new MenuSession(window, bar, window, true);
    MenuSession* session = state.menuSession;
    session->mPressed = pressed;
    // Until the pointer has been in a popup, letting the button go does not close the menu, so a
    // plain click on a title leaves it open.
    session->mVisited = false;
    session->OpenBarMenu(index, highlightFirst);
}

bool MenuSession::RouteWindowMessage(BWindow* window, BMessage* message)
{
    BWindow::Private& state = BWindow::Internal::Of(window);
    MenuSession* session = state.menuSession;
    if (session == nullptr)
        return false;
    bool taken = !session->IsDone() && session->Handle(message);
    // Handling the message may have finished the session. It is deleted here, after Handle has
    // returned, because Handle was still running on it, and the window's pointer is cleared before
    // that.
    if (session->IsDone() && state.menuSession == session) {
        state.menuSession = nullptr;
        delete session;
    }
    return taken;
}

bool MenuSession::WindowKey(BWindow* window, uint32 byte, uint32 key, uint32 modifiers)
{
    // Ordinary typing leaves here, before the search through the window's whole view tree.
    if (byte != B_FUNCTION_KEY && (modifiers & B_COMMAND_KEY) == 0)
        return false;
    std::vector<BMenuBar*> bars = BarsOf(window);
    if (bars.empty())
        return false;
    if (byte == B_FUNCTION_KEY && key == B_F10_KEY && (modifiers & (B_COMMAND_KEY | B_OPTION_KEY | B_SHIFT_KEY)) == 0)
        return bars.front()->OpenMenu(0);
    if ((modifiers & B_COMMAND_KEY) == 0)
        return false;
    // The first bar in view order that knows the shortcut wins. The item is marked in its own menu
    // before it is invoked, the same order as in Choose.
    for (BMenuBar* bar : bars) {
        if (BMenuItem* item = bar->FindShortcut(byte, modifiers)) {
            if (BMenu* menu = item->Menu())
                menu->MarkChosen(item);
            item->Invoke();
            return true;
        }
    }
    return false;
}

void MenuSession::EndWindowSession(BWindow* window)
{
    BWindow::Private& state = BWindow::Internal::Of(window);
    // The destructor runs CloseAll, which hides the popups of a bar's menus but keeps their
    // windows; DropKeptPopups is what destroys those.
    delete state.menuSession;
    state.menuSession = nullptr;
}

// Destroys the hidden popup windows that ClosePopup kept for a menu and, on request, for all its
// submenus. An open popup is not affected, since Open takes the id out of mKeptPopup while it uses
// the window. The id is cleared even when the display no longer runs.
void MenuSession::DropKeptPopups(BMenu* menu, bool submenus)
{
    if (menu->mKeptPopup != 0 && Display::IsRunning())
        Display::Get().DestroyWindow(menu->mKeptPopup);
    menu->mKeptPopup = 0;
    if (!submenus)
        return;
    for (int32 i = 0; i < menu->CountItems(); ++i) {
        if (BMenu* submenu = menu->SubmenuAt(i))
            DropKeptPopups(submenu, true);
    }
}

MenuSession* MenuSession::Of(BMenu* menu)
{
    return menu != nullptr ? menu->mSession : nullptr;
}

// Climbs to the outermost menu, because a submenu has no target of its own. A root in a window,
// such as a bar, answers with that window; any other root has a target only while a session has it
// open.
BLooper* MenuSession::DefaultTarget(BMenu* menu)
{
    BMenu* root = menu;
    while (root != nullptr && root->Supermenu() != nullptr)
        root = root->Supermenu();
    if (root == nullptr)
        return nullptr;
    if (root->Window() != nullptr)
        return root->Window();
    if (root->mSession != nullptr)
        return root->mSession->mDefaultTarget;
    return nullptr;
}

// Returns 0 for a menu that is not open and then leaves frame untouched. The frame is copied under
// the lock, so the caller holds no reference into the list.
display::window_id MenuSession::PopupOf(const BMenu* menu, BRect* frame)
{
    std::lock_guard<std::mutex> guard(sOpenMutex);
    for (const OpenPopup& open : sOpen) {
        if (open.menu == menu) {
            if (frame != nullptr)
                *frame = open.frame;
            return open.id;
        }
    }
    return 0;
}

// Opening and closing.

void MenuSession::OpenBarMenu(int32 index, bool highlightFirst)
{
    if (mBar == nullptr)
        return;
    // CloseAbove(0) removes the submenus but keeps level 0, so the bar's own popup is closed
    // separately.
    CloseAbove(0);
    if (!mPopups.empty())
        ClosePopup(mPopups.front());
    mPopups.clear();
    // A pending timer names a level of the menu just closed and must not act on the new one.
    Disarm();
    mDone = false;
    // The title is highlighted before the check below, so a disabled title or one without a menu
    // still becomes the current one, and the arrow keys go on from it.
    SetBarHighlight(index);
    BMenu* menu = mBar->SubmenuAt(index);
    if (menu == nullptr || !Choosable(mBar, index))
        return;
    BRect title = mBar->mFrames.size() > size_t(index) ? mBar->mFrames[size_t(index)] : BRect();
    BRect anchor = mBar->ConvertToScreen(title);
    BRect bar = mBar->ConvertToScreen(mBar->Bounds());
    // The popup hangs from the edge of the bar, not of the title. The height this gives the anchor
    // also tells Place that it stands for a bar and not for a point.
    anchor.top = bar.top;
    anchor.bottom = bar.bottom;
    Open(menu, anchor, false);
    if (highlightFirst && !mPopups.empty())
        MoveHighlight(0, 1);
}

void MenuSession::OpenAt(BMenu* menu, BPoint where, bool pressed)
{
    mPressed = pressed;
    mVisited = false;
    // An anchor without height makes Place treat it as a point. If nothing opens, the session
    // counts as done at once.
    Open(menu, BRect(where.x, where.y, where.x, where.y), false);
    if (mPopups.empty())
        mDone = true;
}

void MenuSession::OpenSubmenu(size_t level, bool highlightFirst)
{
    if (level >= mPopups.size())
        return;
    Popup& parent = mPopups[level];
    int32 index = parent.menu->mHighlight;
    BMenu* submenu = parent.menu->SubmenuAt(index);
    if (submenu == nullptr || !Choosable(parent.menu, index))
        return;
    // A click can open the submenu while the hover timer is still running. When that timer fires,
    // the open submenu stays and at most gets its first highlight.
    if (level + 1 < mPopups.size() && mPopups[level + 1].menu == submenu) {
        if (highlightFirst && submenu->mHighlight < 0)
            MoveHighlight(level + 1, 1);
        return;
    }
    CloseAbove(level);
    BRect item = parent.menu->mFrames[size_t(index)];
    // Item frames are in column coordinates. In a scrolling popup the column starts below the
    // arrow strip and is moved up by the scroll: with a scroll of 40, an item at 120 shows at 120
    // + 16 - 40 = 96.
    float offset = parent.menu->mScrollable ? kScrollArrowHeight - parent.menu->mScroll : 0;
    // Raised by the submenu's border and top padding, so that its first item lines up with the
    // parent item.
    BRect anchor(parent.frame.left, parent.frame.top + item.top + offset - kColumnPadding - kBorder,
        parent.frame.right, parent.frame.top + item.bottom + offset);
    Open(submenu, anchor, true);
    if (highlightFirst && mPopups.size() > level + 1)
        MoveHighlight(level + 1, 1);
}

// Chooses the popup's frame for one of three anchors: a parent item (beside), a bar (an anchor
// with height) or a point. Width and height are as Bounds() reports them, one less than the pixels
// covered. A popup shorter than its column becomes scrollable.
void MenuSession::Place(Popup& popup, float width, float height, BRect anchor, bool beside)
{
    BRect screen = ScreenFrame();
    float shown = std::min(height, screen.Height());
    float x = 0;
    float y = 0;
    if (beside) {
        // Right of the parent, or left of it when the screen ends first.
        x = anchor.right + 1 - kSubmenuOverlap;
        // With the parent at 400 to 550, a width of 120 and the screen ending at 639, x = 549
        // would reach 669. The submenu goes left instead, to 400 - 120 - 1 + 2 = 281, and ends at
        // 401, again two pixels over the parent.
        if (x + width > screen.right)
            x = anchor.left - width - 1 + kSubmenuOverlap;
        y = anchor.top;
    } else if (anchor.Height() > 0) {
        // Below the bar, or above it when there is more room there.
        x = anchor.left;
        y = anchor.bottom + 1;
        float below = screen.bottom - anchor.bottom;
        float above = anchor.top - screen.top;
        // below counts the free rows under the bar, and a popup covers shown + 1 rows, so it fits
        // only while shown < below. With the bar ending at 19 and the screen at 479 there are 460
        // rows and shown may be at most 459. If it does not fit, the larger side is used and the
        // popup cut to it.
        if (shown >= below && above > below) {
            shown = std::min(shown, above - 1);
            y = anchor.top - shown - 1;
        } else {
            shown = std::min(shown, below - 1);
        }
    } else {
        x = anchor.left;
        y = anchor.top;
        // Flips above the point only when it fits there completely; otherwise the clamp below
        // slides the popup up.
        if (y + shown > screen.bottom && anchor.top - shown - 1 >= screen.top)
            y = anchor.top - shown - 1;
    }
    // Keeps room for both arrows and 20 pixels between them, unless the whole column is shorter.
    // This can push the popup off the screen again, so the clamps come after it.
    shown = std::max(shown, std::min(height, 2 * kScrollArrowHeight + 20));
    // The inner max covers a popup wider than the screen: std::clamp needs its upper bound not to
    // be below the lower one. Such a popup starts at the left edge.
    x = std::clamp(x, screen.left, std::max(screen.left, screen.right - width));
    y = std::clamp(y, screen.top, std::max(screen.top, screen.bottom - shown));
    // The corner is rounded before the size is added, so rounding does not change the size.
    popup.frame = BRect(std::floor(x), std::floor(y), std::floor(x) + width, std::floor(y) + shown);
    popup.contentHeight = height;
    popup.menu->mScrollable = shown < height;
    popup.menu->mScroll = std::clamp(popup.menu->mScroll, 0.0f, MaxScroll(height, shown));
}

void MenuSession::Open(BMenu* menu, BRect anchor, bool beside)
{
    // A menu is a child of one bitmap at a time, so one that another session has open is refused.
    if (menu->mSession != nullptr && menu->mSession != this)
        return;
    float width = 0;
    float height = 0;
    menu->ComputeLayout(&width, &height);
    Popup popup;
    popup.menu = menu;
    menu->mHighlight = -1;
    menu->mScroll = 0;
    Place(popup, width, height, anchor, beside);
    float shownWidth = popup.frame.Width();
    float shownHeight = popup.frame.Height();
    // The menu is laid out as a child of this offscreen bitmap, and Draw carries the pixels to the
    // window. A failure here returns before the menu has been attached to anything.
    popup.bitmap = std::make_unique<BBitmap>(BRect(0, 0, shownWidth, shownHeight), B_RGB32, true);
    if (popup.bitmap->InitCheck() != B_OK)
        return;
    menu->MoveTo(0, 0);
    menu->ResizeTo(shownWidth, shownHeight);
    popup.bitmap->AddChild(menu);

    display::WindowSettings settings;
    settings.frame = popup.frame;
    settings.title = menu->Name() != nullptr ? menu->Name() : "";
    settings.look = B_NO_BORDER_WINDOW_LOOK;
    settings.flags = B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE
        | B_AVOID_FOCUS;
    settings.kind = display::WindowKind::PopupMenu;
    Display& display = Display::Get();
    // The menus of a bar keep their popup, hidden, for the next time: the
    // window system makes a window far more slowly than it shows one.
    if (menu->mKeptPopup != 0) {
        popup.id = menu->mKeptPopup;
        menu->mKeptPopup = 0;
        display.SetFrame(popup.id, popup.frame);
    } else {
        popup.id = display.CreateWindow(settings, mHost);
    }
    if (popup.id == 0) {
        // The menu leaves the bitmap before the local popup goes out of scope and takes the bitmap
        // with it. mSession is not set yet, so the menu stays free for another try.
        popup.bitmap->RemoveChild(menu);
        return;
    }
    menu->mSession = this;
    mPopups.push_back(std::move(popup));
    // popup has been moved from, so the rest works on the stored element.
    Popup& shown = mPopups.back();
    display.ShowWindow(shown.id);
    // Without a shared surface the popup still works: Draw then presents the bitmap's own bits.
    if (!display.AttachSurface(shown.id, int32(shownWidth) + 1, int32(shownHeight) + 1, &shown.surface,
            &shown.surfaceRowBytes))
        shown.surface = nullptr;
    // A menu counts as open once it is on the screen.
    Draw(shown, true);
    RecordOpen(menu, shown.id, shown.frame);
}

void MenuSession::Draw(Popup& popup, bool wait)
{
    BBitmap* bitmap = popup.bitmap.get();
    // The bitmap stays locked while the menu draws into it.
    bitmap->Lock();
    popup.menu->Draw(popup.menu->Bounds());
    bitmap->Unlock();
    int32 width = int32(bitmap->Bounds().Width()) + 1;
    int32 height = int32(bitmap->Bounds().Height()) + 1;
    const auto* bits = static_cast<const uint8*>(bitmap->Bits());
    display::DirtyRect all { 0, 0, width - 1, height - 1 };
    Display& display = Display::Get();
    // A popup being destroyed refuses the frame: its surface is not touched.
    if (popup.surface != nullptr && display.OpenFrame(popup.id)) {
        // Copied row by row because the surface and the bitmap may have different row lengths; a
        // B_RGB32 pixel takes 4 bytes.
        for (int32 y = 0; y < height; ++y)
            std::memcpy(popup.surface + size_t(y) * size_t(popup.surfaceRowBytes),
                bits + size_t(y) * size_t(bitmap->BytesPerRow()), size_t(width) * 4);
        display.Present(popup.id, popup.surface, width, height, popup.surfaceRowBytes, &all, 1, wait);
    } else {
        display.Present(popup.id, bits, width, height, bitmap->BytesPerRow(), &all, 1, wait);
    }
}

void MenuSession::ClosePopup(Popup& popup)
{
    if (popup.id != 0 && Display::IsRunning()) {
        // Only the bar's window lives as long as the menus' popups may.
        if (mBar != nullptr && popup.menu != nullptr && popup.menu->mKeptPopup == 0) {
            // The window is kept only if the menu holds none yet, since overwriting mKeptPopup
            // would lose the id of the other.
            Display::Get().HideWindow(popup.id);
            popup.menu->mKeptPopup = popup.id;
        } else {
            Display::Get().DestroyWindow(popup.id);
        }
    }
    // With the id cleared, closing the same popup again cannot hide or destroy the window a second
    // time.
    popup.id = 0;
    if (popup.menu != nullptr) {
        // The menu must be out of the bitmap before the bitmap is released below; clearing
        // mSession then lets another session open it.
        if (popup.bitmap != nullptr)
            popup.bitmap->RemoveChild(popup.menu);
        popup.menu->mSession = nullptr;
        popup.menu->mHighlight = -1;
        popup.menu->mScroll = 0;
        popup.menu->mScrollable = false;
    }
    popup.bitmap.reset();
    // Last: once a menu is no longer open, nothing here touches it again,
    // and the owner of a popup menu opened with async Go may delete it.
    if (popup.menu != nullptr)
        RecordClosed(popup.menu);
}

void MenuSession::CloseAbove(size_t level)
{
    // Closes from the top down and keeps the given level itself: CloseAbove(0) on three popups
    // leaves one.
    while (mPopups.size() > level + 1) {
        ClosePopup(mPopups.back());
        mPopups.pop_back();
    }
    // A diagonal wait protects an open submenu, which is now gone. Timers that scroll or open a
    // submenu go on, since they do not depend on the levels closed here.
    if (mPending == Pending::Diagonal && mPendingLevel >= level)
        Disarm();
}

void MenuSession::CloseAll()
{
    Disarm();
    // mBar is still set in this loop because ClosePopup hides a bar's popups for reuse but
    // destroys those of a session without a bar.
    while (!mPopups.empty()) {
        ClosePopup(mPopups.back());
        mPopups.pop_back();
    }
    // Comes before mBar is cleared, as the bar has to be redrawn without its highlight. A second
    // CloseAll finds no popups and no bar and changes nothing more.
    SetBarHighlight(-1);
    if (mBar != nullptr)
        mBar->mSession = nullptr;
    mBar = nullptr;
    mPressed = false;
    mDone = true;
}

void MenuSession::SetBarHighlight(int32 index)
{
    // mBarOpen is noted even when the bar needs no redraw; the mouse and key handlers compare
    // against it.
    mBarOpen = index;
    if (mBar == nullptr || mBar->mHighlight == index)
        return;
    mBar->mHighlight = index;
    mBar->Invalidate();
}

void MenuSession::Choose(BMenuItem* item)
{
    mChosen = item;
    if (BMenu* menu = item->Menu())
        menu->MarkChosen(item);
    // The item is invoked before CloseAll, while its menus still have their session: DefaultTarget
    // needs that for a menu outside a window. Without delivery the choice is only left in mChosen.
    if (mDeliver)
        item->Invoke();
    CloseAll();
}

// Changes of the menus.

void MenuSession::MenuChanged(BMenu* menu)
{
    if (menu == mBar) {
        mBar->Invalidate();
        return;
    }
    for (Popup& popup : mPopups) {
        if (popup.menu != menu)
            continue;
        float width = 0;
        float height = 0;
        menu->ComputeLayout(&width, &height);
        // The height is compared with contentHeight, not the frame, because the frame of a
        // scrolling popup is shorter than its column.
        if (width != popup.frame.Width() || height != popup.contentHeight) {
            // A new size: show the menu afresh where it is.
            BRect anchor(popup.frame.left, popup.frame.top, popup.frame.left, popup.frame.top);
            // The old corner serves as a point without height, so the popup stays there if the new
            // size fits. Place also clamps the scroll to the new range.
            Place(popup, width, height, anchor, false);
            // The menu moves from the old bitmap to the new one; it has to be out before the
            // assignment destroys the old bitmap.
            popup.bitmap->RemoveChild(menu);
            popup.bitmap = std::make_unique<BBitmap>(BRect(0, 0, popup.frame.Width(), popup.frame.Height()), B_RGB32, true);
            menu->ResizeTo(popup.frame.Width(), popup.frame.Height());
            popup.bitmap->AddChild(menu);
            Display& display = Display::Get();
            display.SetFrame(popup.id, popup.frame);
            RecordOpen(menu, popup.id, popup.frame);
            if (!display.AttachSurface(popup.id, int32(popup.frame.Width()) + 1, int32(popup.frame.Height()) + 1,
                    &popup.surface, &popup.surfaceRowBytes))
                popup.surface = nullptr;
        }
        // The change may have disabled the highlighted item, or left a separator or nothing at its
        // index.
        if (menu->mHighlight >= 0 && !Choosable(menu, menu->mHighlight))
            menu->mHighlight = -1;
        Draw(popup);
        return;
    }
}

void MenuSession::MenuGone(BMenu*)
{
    // Losing any menu ends the whole session, whichever level it was on.
    CloseAll();
}

// Closes the item's submenu if it is open, with everything above it, and takes the highlight off
// the item. The item must still be in the menu when this is called, as the highlight is compared
// through ItemAt.
void MenuSession::ItemRemoved(BMenu* menu, BMenuItem* item)
{
    for (size_t level = 0; level < mPopups.size(); ++level) {
        if (mPopups[level].menu == item->Submenu()) {
            // Level 0 has no parent level to keep, so the session ends.
            if (level == 0) {
                CloseAll();
                return;
            }
            CloseAbove(level - 1);
            break;
        }
    }
    if (menu->mHighlight >= 0 && menu->ItemAt(menu->mHighlight) == item)
        menu->mHighlight = -1;
}

// Where the pointer is.

int32 MenuSession::TitleAt(BPoint where) const
{
    if (mBar == nullptr)
        return -1;
    // Title frames are in the bar's coordinates and the pointer in the screen's. A point on the
    // bar but past the last title gives -1, like one outside.
    BPoint local = mBar->ConvertFromScreen(where);
    if (!mBar->Bounds().Contains(local))
        return -1;
    for (size_t i = 0; i < mBar->mFrames.size(); ++i) {
        if (mBar->mFrames[i].Contains(local))
            return int32(i);
    }
    return -1;
}

int32 MenuSession::PopupAt(BPoint where) const
{
    // Searches from the top because a submenu lies two pixels over its parent, and the submenu
    // wins there. The decrement inside the condition lets the unsigned level reach 0 without
    // wrapping.
    for (size_t level = mPopups.size(); level-- > 0;) {
        if (mPopups[level].frame.Contains(where))
            return int32(level);
    }
    return -1;
}

int32 MenuSession::ArrowAt(size_t level, BPoint where) const
{
    const Popup& popup = mPopups[level];
    if (!popup.menu->mScrollable)
        return 0;
    // Expects a point inside the popup, as only its height is looked at. With a frame height of
    // 199, rows 0 to 15 are the upper strip and 184 to 199 the lower one, 16 rows each.
    float y = where.y - popup.frame.top;
    if (y < kScrollArrowHeight)
        return -1;
    if (y > popup.frame.Height() - kScrollArrowHeight)
        return 1;
    return 0;
}

int32 MenuSession::ItemAt(size_t level, BPoint where) const
{
    const Popup& popup = mPopups[level];
    BMenu* menu = popup.menu;
    // Items scrolled under an arrow strip cannot be hit there.
    if (ArrowAt(level, where) != 0)
        return -1;
    float offset = menu->mScrollable ? kScrollArrowHeight - menu->mScroll : 0;
    // The reverse of the offset in OpenSubmenu: with a scroll of 40, a point 96 below the popup's
    // top is at 96 - 16 + 40 = 120 in the column.
    BPoint local(where.x - popup.frame.left, where.y - popup.frame.top - offset);
    for (size_t i = 0; i < menu->mFrames.size(); ++i) {
        // A separator or disabled item gives -1, just as empty space does.
        if (menu->mFrames[i].Contains(local))
            return Choosable(menu, int32(i)) ? int32(i) : -1;
    }
    return -1;
}

bool MenuSession::MovingToward(size_t level, BPoint where) const
{
    if (level >= mPopups.size() || !mPointKnown || where == mLastPoint)
        return false;
    const BRect& child = mPopups[level].frame;
    // Takes the submenu's edge nearer to the pointer and spans a triangle from the last point to
    // its two corners. From (200,100) to an edge at x 249 from 90 to 290, a move to (210,110)
    // stays inside, while (202,110) is too steep and counts as moving to another item.
    float edge = child.left >= mLastPoint.x ? child.left : child.right;
    return InTriangle(where, mLastPoint, BPoint(edge, child.top), BPoint(edge, child.bottom));
}

// The highlight.

void MenuSession::Highlight(size_t level, int32 index)
{
    Popup& popup = mPopups[level];
    // Submenus close even when the index stays the same; only the redraw depends on a change.
    CloseAbove(level);
    if (popup.menu->mHighlight != index) {
        popup.menu->mHighlight = index;
        Draw(popup);
    }
}

void MenuSession::MoveHighlight(size_t level, int32 step)
{
    BMenu* menu = mPopups[level].menu;
    int32 count = menu->CountItems();
    if (count == 0)
        return;
    int32 index = menu->mHighlight;
    // Starts just outside the column, so that the first step lands on the first item or, going up,
    // on the last.
    if (index < 0)
        index = step > 0 ? -1 : count;
    // At most one round: a menu with nothing to choose keeps its highlight as it was.
    for (int32 tries = 0; tries < count; ++tries) {
        // The remainder of a negative number is negative in C++, so count is added: from 0 with
        // step -1 and 5 items, (-1 + 5) % 5 = 4.
        index = ((index + step) % count + count) % count;
        if (Choosable(menu, index)) {
            Highlight(level, index);
            ScrollToHighlight(level);
            return;
        }
    }
}

void MenuSession::ScrollBy(size_t level, float delta)
{
    Popup& popup = mPopups[level];
    BMenu* menu = popup.menu;
    float scroll = std::clamp(menu->mScroll + delta, 0.0f, MaxScroll(popup.contentHeight, popup.frame.Height()));
    // At either end nothing moves, so an open submenu stays and nothing is redrawn.
    if (scroll == menu->mScroll)
        return;
    menu->mScroll = scroll;
    // The parent item moves away from beside its submenu, so the submenu closes.
    CloseAbove(level);
    Draw(popup);
}

void MenuSession::ScrollToHighlight(size_t level)
{
    Popup& popup = mPopups[level];
    BMenu* menu = popup.menu;
    if (!menu->mScrollable || menu->mHighlight < 0)
        return;
    BRect item = menu->mFrames[size_t(menu->mHighlight)];
    float visible = popup.frame.Height() + 1 - 2 * kScrollArrowHeight;
    float scroll = menu->mScroll;
    // Scrolls just far enough to show the whole item. With 168 rows visible and no scroll, an item
    // from 180 to 199 needs 200 - 168 = 32.
    if (item.top < scroll)
        scroll = item.top;
    else if (item.bottom + 1 > scroll + visible)
        scroll = item.bottom + 1 - visible;
    ScrollBy(level, scroll - menu->mScroll);
}

// Input.

bool MenuSession::Handle(BMessage* message)
{
    // True means the menus have used up the message; false lets the window handle it as well.
    switch (message->what) {
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
    case B_MOUSE_MOVED: {
        BPoint where;
        if (message->FindPoint("screen_where", &where) != B_OK)
            return false;
        int32 buttons = 0;
        message->FindInt32("buttons", &buttons);
        if (message->what == B_MOUSE_DOWN)
            MouseDown(where);
        else if (message->what == B_MOUSE_UP)
            MouseUp(where);
        else
            MouseMoved(where, uint32(buttons));
        return true;
    }
    case B_KEY_DOWN: {
        int8 byte = 0;
        int32 key = 0;
        int32 modifiers = 0;
        message->FindInt8("byte", &byte);
        message->FindInt32("key", &key);
        message->FindInt32("modifiers", &modifiers);
        if (uint32(modifiers) & B_COMMAND_KEY) {
            // A shortcut closes the menus and then does what it does.
            CloseAll();
            return false;
        }
        Key(uint8(byte), uint32(key), uint32(modifiers));
        return true;
    }
    // Swallowed, so that the window does not see the release of a key whose press went to the
    // menus.
    case B_KEY_UP:
        return true;
    case B_WINDOW_ACTIVATED: {
        bool active = true;
        // A message without the field counts as an activation and closes nothing.
        if (message->FindBool("active", &active) == B_OK && !active)
            CloseAll();
        return false;
    }
    case kMenuTimerMessage: {
        int32 serial = 0;
        // A tick with an old serial is used up too, but has no effect.
        if (message->FindInt32("serial", &serial) == B_OK && serial == mSerial)
            Tick();
        return true;
    }
    case display::kExposeMessage:
        // All popups are redrawn, whichever one was exposed, and the window still gets the message
        // for itself.
        for (Popup& popup : mPopups)
            Draw(popup);
        return false;
    default:
        return false;
    }
}

void MenuSession::MouseDown(BPoint where)
{
    // Tick has no pointer position of its own and relies on this one.
    mPoint = where;
    int32 title = TitleAt(where);
    if (title >= 0) {
        // A press on the title whose menu is open closes it again.
        if (title == mBarOpen && !mPopups.empty()) {
            CloseAll();
            return;
        }
        mPressed = true;
        mVisited = false;
        OpenBarMenu(title, false);
        return;
    }
    int32 level = PopupAt(where);
    if (level >= 0) {
        mPressed = true;
        // The press is already inside a menu, so dragging out of it and letting go closes
        // everything.
        mVisited = true;
        int32 index = ItemAt(size_t(level), where);
        if (index >= 0) {
            // A press only highlights or opens a submenu; the choice is made when the button goes
            // up.
            Highlight(size_t(level), index);
            if (mPopups[size_t(level)].menu->SubmenuAt(index) != nullptr)
                OpenSubmenu(size_t(level), false);
        }
        return;
    }
    // A click outside every menu closes them all, and does nothing else.
    CloseAll();
}

void MenuSession::MouseUp(BPoint where)
{
    bool pressed = mPressed;
    mPressed = false;
    int32 level = PopupAt(where);
    if (level >= 0) {
        int32 index = ItemAt(size_t(level), where);
        BMenu* menu = mPopups[size_t(level)].menu;
        // Letting go on a separator, a disabled item or a scroll arrow leaves the menus open.
        if (index < 0)
            return;
        if (menu->SubmenuAt(index) != nullptr) {
            Highlight(size_t(level), index);
            OpenSubmenu(size_t(level), false);
            return;
        }
        Choose(menu->ItemAt(index));
        return;
    }
    if (TitleAt(where) >= 0)
        return;
    // Pressed on a title, dragged through the menu and let go outside it.
    if (pressed && mVisited)
        CloseAll();
}

void MenuSession::MouseMoved(BPoint where, uint32 buttons)
{
    mPoint = where;
    int32 title = TitleAt(where);
    if (title >= 0) {
        // Once a title is current, the pointer switches menus with or without a button held.
        if (title != mBarOpen && mBarOpen >= 0)
            OpenBarMenu(title, false);
        mLastPoint = where;
        mPointKnown = true;
        return;
    }
    int32 level = PopupAt(where);
    if (level < 0) {
        // Off the menus: the highlight stays only on the way to a submenu.
        if (!mPopups.empty()) {
            size_t top = mPopups.size() - 1;
            // Only the topmost popup loses its highlight, and not on an item with a submenu, so
            // the pointer may leave the menus on its way there.
            if (mPopups[top].menu->mHighlight >= 0 && mPopups[top].menu->SubmenuAt(mPopups[top].menu->mHighlight) == nullptr)
                Highlight(top, -1);
        }
        if (mPending == Pending::Scroll)
            Disarm();
        mLastPoint = where;
        mPointKnown = true;
        return;
    }
    if (buttons != 0 && mPressed)
        mVisited = true;
    size_t at = size_t(level);
    int32 arrow = ArrowAt(at, where);
    if (arrow != 0) {
        mPendingLevel = at;
        mPendingScroll = arrow;
        // A running scroll timer is not armed again, or steady movement within the strip would
        // keep putting off the next step.
        if (mPending != Pending::Scroll)
            Arm(Pending::Scroll, kScrollInterval);
        mLastPoint = where;
        mPointKnown = true;
        return;
    }
    if (mPending == Pending::Scroll)
        Disarm();
    int32 index = ItemAt(at, where);
    BMenu* menu = mPopups[at].menu;
    if (index != menu->mHighlight) {
        bool submenuOpen = at + 1 < mPopups.size();
        if (submenuOpen && MovingToward(at + 1, where)) {
            // On the way to the open submenu across other items: wait.
            mPendingLevel = at;
            // Each such move restarts the wait, so it runs out only once the pointer rests. The
            // last point moves along, and the next triangle starts from there.
            Arm(Pending::Diagonal, kDiagonalGrace);
            mLastPoint = where;
            return;
        }
        // This also closes a submenu the pointer is no longer heading for.
        Highlight(at, index);
        if (index >= 0 && menu->SubmenuAt(index) != nullptr) {
            mPendingLevel = at;
            Arm(Pending::OpenSubmenu, kSubmenuDelay);
        } else if (mPending != Pending::None) {
            // An item without a submenu cancels the opening that an earlier item had armed.
            Disarm();
        }
    } else if (mPending == Pending::Diagonal && at == mPendingLevel) {
        // The pointer is back on the highlighted item, so its submenu stays.
        Disarm();
    }
    mLastPoint = where;
    mPointKnown = true;
}

void MenuSession::Tick()
{
    Pending pending = mPending;
    // Cleared before the work, because the cases below may arm the timer again and that must last.
    mPending = Pending::None;
    size_t level = mPendingLevel;
    // The popup the timer was armed for may have closed in the meantime.
    if (level >= mPopups.size())
        return;
    switch (pending) {
    case Pending::OpenSubmenu:
        OpenSubmenu(level, false);
        break;
    case Pending::Diagonal: {
        // The pointer stopped short of the submenu: the item under it wins.
        int32 at = PopupAt(mPoint);
        if (at == int32(level)) {
            int32 index = ItemAt(level, mPoint);
            Highlight(level, index);
            BMenu* menu = mPopups[level].menu;
            if (index >= 0 && menu->SubmenuAt(index) != nullptr) {
                mPendingLevel = level;
                Arm(Pending::OpenSubmenu, kSubmenuDelay);
            }
        }
        break;
    }
    case Pending::Scroll:
        // Goes on only while the pointer is still in the same strip: 8 pixels a step, with a new
        // timer for each.
        if (PopupAt(mPoint) == int32(level) && ArrowAt(level, mPoint) == mPendingScroll) {
            ScrollBy(level, float(mPendingScroll) * 8);
            Arm(Pending::Scroll, kScrollInterval);
        }
        break;
    case Pending::None:
        break;
    }
}

void MenuSession::Key(uint32 byte, uint32 key, uint32 modifiers)
{
    if (mPopups.empty()) {
        // The bar's menu at that index could not open (disabled, empty).
        if (byte == B_ESCAPE || mBar == nullptr) {
            CloseAll();
            return;
        }
    }
    size_t top = mPopups.empty() ? 0 : mPopups.size() - 1;
    BMenu* menu = mPopups.empty() ? nullptr : mPopups[top].menu;
    // Goes round the bar from the current title and skips those that are disabled or have no menu:
    // with 4 titles, a step of -1 from 0 gives 3. It is called only when there is a bar.
    auto neighbour = [&](int32 step) {
        int32 count = mBar->CountItems();
        int32 index = mBarOpen;
        for (int32 tries = 0; tries < count; ++tries) {
            index = ((index + step) % count + count) % count;
            if (Choosable(mBar, index) && mBar->SubmenuAt(index) != nullptr) {
                OpenBarMenu(index, true);
                return;
            }
        }
    };
    switch (byte) {
    case B_UP_ARROW:
    case B_DOWN_ARROW:
        if (menu != nullptr)
            MoveHighlight(top, byte == B_UP_ARROW ? -1 : 1);
        break;
    case B_HOME:
    case B_END:
        if (menu != nullptr) {
            // Without a highlight MoveHighlight starts from outside the column, so Home finds the
            // first choosable item and End the last.
            menu->mHighlight = -1;
            MoveHighlight(top, byte == B_HOME ? 1 : -1);
        }
        break;
    case B_RIGHT_ARROW:
        // On an item without a submenu, Right goes to the next title of the bar, even from deep in
        // a chain of submenus.
        if (menu != nullptr && menu->mHighlight >= 0 && menu->SubmenuAt(menu->mHighlight) != nullptr)
            OpenSubmenu(top, true);
        else if (mBar != nullptr)
            neighbour(1);
        break;
    case B_LEFT_ARROW:
        // Left closes just the topmost submenu, as CloseAbove keeps level top - 1; in the bar's
        // own menu it goes to the previous title.
        if (mPopups.size() > 1)
            CloseAbove(top - 1);
        else if (mBar != nullptr)
            neighbour(-1);
        break;
    case B_ENTER:
    case B_SPACE:
        // With nothing highlighted the key has no effect and the menu stays open.
        if (menu != nullptr && menu->mHighlight >= 0) {
            if (menu->SubmenuAt(menu->mHighlight) != nullptr)
                OpenSubmenu(top, true);
            else
                Choose(menu->ItemAt(menu->mHighlight));
        }
        break;
    case B_ESCAPE:
        // Escape goes back one level at a time and ends the session from the first.
        if (mPopups.size() > 1)
            CloseAbove(top - 1);
        else
            CloseAll();
        break;
    case B_FUNCTION_KEY:
        if (key == B_F10_KEY)
            CloseAll();
        break;
    default:
        (void)modifiers;
        break;
    }
}

}

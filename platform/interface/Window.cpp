/*
 * Keeps a window's pixels, views and settings, and turns the messages it receives into calls of
 * the views' hooks. Drawing asks Internal::Surface for pixels, which lie in a buffer of the
 * window's own or in a surface lent by the display; the areas drawn gather in the changed region
 * until Internal::Present shows them. Invalid areas gather likewise until one posted message makes
 * UpdateIfNeeded repaint them in the window's thread. Views and store need the window lock, while
 * stateMutex guards the settings so that getters work without it. The display's window is made by
 * Show, not by the constructor.
 */
#include "platform/interface/Window.h"

#include "platform/interface/Button.h"

#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/app/detail/WindowList.h"
#include "platform/display/Display.h"
#include "platform/interface/View.h"
#include "platform/interface/detail/MenuSession.h"
#include "platform/interface/detail/ViewInternal.h"
#include "platform/interface/detail/WindowInternal.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

using zevrin::IntRect;
using zevrin::Region;
using zevrin::display::Display;

namespace {

// The backing store's largest side. A larger window still works; what lies
// beyond is never drawn.
constexpr int32 kMaxStoreSide = 8192;

// More pieces than this in the invalid or changed area cost more to track
// than redrawing their bounds.
constexpr size_t kMaxRegionPieces = 64;

// Types without a case of their own, unknown values included, get the titled look.
window_look LookOfType(window_type type)
{
    switch (type) {
    case B_MODAL_WINDOW:
        return B_MODAL_WINDOW_LOOK;
    case B_DOCUMENT_WINDOW:
        return B_DOCUMENT_WINDOW_LOOK;
    case B_BORDERED_WINDOW:
        return B_BORDERED_WINDOW_LOOK;
    case B_FLOATING_WINDOW:
        return B_FLOATING_WINDOW_LOOK;
    default:
        return B_TITLED_WINDOW_LOOK;
    }
}

// Document and bordered windows differ from titled ones in look alone, so they share the normal
// feel.
window_feel FeelOfType(window_type type)
{
    switch (type) {
    case B_MODAL_WINDOW:
        return B_MODAL_APP_WINDOW_FEEL;
    case B_FLOATING_WINDOW:
        return B_FLOATING_APP_WINDOW_FEEL;
    default:
        return B_NORMAL_WINDOW_FEEL;
    }
}

int32 StoreSide(float span)
{
    // Written as a negation so that NaN, which fails any comparison, ends here along with negative
    // spans.
    if (!(span >= 0))
        return 1;
    // Compared as a float before the conversion, since converting a value beyond int32's range is
    // undefined.
    if (span >= float(kMaxStoreSide - 1))
        return kMaxStoreSide;
    return int32(span) + 1;
}

// The colour's own alpha is ignored and the pixel made opaque: red 255, green 128, blue 0 gives
// 0xffff8000.
uint32 PixelOf(rgb_color color)
{
    return 0xff000000u | uint32(color.red) << 16 | uint32(color.green) << 8 | uint32(color.blue);
}

// What a window shows where nothing is drawn.
uint32 PanelPixel()
{
    return PixelOf(ui_color(B_PANEL_BACKGROUND_COLOR));
}

// Visits a parent before its children, depth first. The visit must leave the view alive, as its
// children are asked for afterwards.
template<typename Visit>
void ForEachView(const std::vector<BView*>& tops, Visit visit)
{
    // A lambda has no name by which to call itself, so the recursion sits in a local struct.
    struct Walk {
        static void Run(BView* view, Visit& visit)
        {
            visit(view);
            for (int32 i = 0; i < view->CountChildren(); ++i)
                Run(view->ChildAt(i), visit);
        }
    };
    for (BView* top : tops)
        Walk::Run(top, visit);
}

// The shortcut table's key: the character in lower case and the modifiers
// that tell shortcuts apart.
std::pair<uint32, uint32> ShortcutKey(uint32 key, uint32 modifiers)
{
    // Only ASCII is folded: tolower is defined for unsigned char values and EOF alone, and a
    // larger key would be out of its range. 'S' (0x53) and 's' (0x73) thus give the same key.
    if (key < 0x80)
        key = uint32(std::tolower(int(key)));
    // The other modifier bits are dropped, so Caps Lock, for one, makes no difference to the
    // lookup. HandleKey tests for the command key itself before it looks here.
    return { key, modifiers & (B_SHIFT_KEY | B_OPTION_KEY) };
}

}

// Internals.

namespace {

// The default for keep stands here because the definition further down may not repeat it.
void ResizeStore(BWindow::Private& state, int32 width, int32 height, bool keep = true);
void MakeOwnBuffer(BWindow::Private& state);

// Ends a frame drawn into the surface: the display may show it again.
void EndFrame(BWindow::Private& state)
{
    // Does nothing without an open frame, so callers need not ask first.
    if (state.store != BWindow::Private::Store::FrameOpen)
        return;
    // A Present without rectangles ends the frame; the state may go back to OnSurface only after
    // that.
    Display::Get().Present(state.displayId, state.bits, state.width, state.height, state.rowBytes, nullptr, 0, false);
    state.store = BWindow::Private::Store::OnSurface;
}

}

// Gives the pixels to draw into. With the store on the surface this opens a frame, which stays
// open over further calls until Present or EndFrame ends it. The pointer holds only until the
// store is resized, moved or presented, so it must be asked for anew for later drawing.
zevrin::PaintSurface BWindow::Internal::Surface(BWindow* window)
{
    Private& state = Of(window);
    if (state.store == Private::Store::OnSurface) {
        if (Display::Get().OpenFrame(state.displayId))
            state.store = Private::Store::FrameOpen;
        else
            // The surface is going away: its pixels can no longer be read.
            ResizeStore(state, state.width, state.height, false);
    }
    // Needed after a refused frame too: ResizeStore without keep leaves a blank store, whose bits
    // are null.
    MakeOwnBuffer(state);
    return zevrin::PaintSurface { state.bits, state.width, state.height, state.rowBytes, B_RGB32 };
}

// Records pixels that were drawn and have yet to be shown. At most one flush message is under way
// at a time, however many areas arrive before it is dispatched.
void BWindow::Internal::Changed(BWindow* window, const Region& area)
{
    Private& state = Of(window);
    if (area.IsEmpty())
        return;
    state.changed.Include(area);
    state.changed.Simplify(kMaxRegionPieces);
    // Before the display window exists the area is only remembered; there is nothing to flush to.
    if (!state.flushPosted && !state.tornDown && state.displayId != 0) {
        state.flushPosted = true;
        // The flag must fall again if the post fails, or no later change would post a flush.
        if (window->PostMessage(zevrin::kFlushMessage) != B_OK)
            state.flushPosted = false;
    }
}

// Records an area to be redrawn. Unlike Changed, it posts its message even before the display
// window exists, so a window that was never shown can already collect work for its first update.
void BWindow::Internal::Invalidate(BWindow* window, const Region& area)
{
    Private& state = Of(window);
    if (area.IsEmpty() || state.tornDown)
        return;
    state.invalid.Include(area);
    state.invalid.Simplify(kMaxRegionPieces);
    if (!state.updatePosted) {
        // Stays raised until UpdateIfNeeded runs, so that further areas join the same message.
        state.updatePosted = true;
        if (window->PostMessage(zevrin::kUpdateMessage) != B_OK)
            state.updatePosted = false;
    }
}

// Shows the changed area and ends an open frame. With nothing changed it still goes to the display
// when a frame has to be closed or the caller wants to wait.
void BWindow::Internal::Present(BWindow* window, bool wait)
{
    Private& state = Of(window);
    // Dropping the changed area of a hidden window loses nothing: the Show that brings it back
    // calls AttachSurface, which marks the whole window as changed.
    if (state.displayId == 0 || state.tornDown || window->IsHidden()) {
        state.changed.MakeEmpty();
        // A frame drawn into the surface while hidden still ends here.
        EndFrame(state);
        return;
    }
    // The Present at the end closes the frame just as EndFrame would, so the state is set back
    // here and no second call is made.
    bool closeFrame = state.store == Private::Store::FrameOpen;
    if (closeFrame)
        state.store = Private::Store::OnSurface;
    if (state.changed.IsEmpty() && !wait && !closeFrame)
        return;
    // Copied out first, because the changed region is emptied before the display is called.
    std::vector<zevrin::display::DirtyRect> rects;
    rects.reserve(state.changed.Rects().size());
    for (const IntRect& rect : state.changed.Rects())
        rects.push_back({ rect.left, rect.top, rect.right, rect.bottom });
    state.changed.MakeEmpty();
    // Shown from the own buffer: it has to exist by now.
    MakeOwnBuffer(state);
    Display::Get().Present(state.displayId, state.bits, state.width, state.height, state.rowBytes, rects.data(),
        int32(rects.size()), wait);
}

// Clears the pointers through which later mouse and key messages would reach the view. No hook is
// called, so it can be used on a view that is on its way out.
void BWindow::Internal::Forget(BWindow* window, BView* view)
{
    Private& state = Of(window);
    if (state.focus == view)
        state.focus = nullptr;
    if (state.mouseView == view)
        state.mouseView = nullptr;
    if (state.captureView == view)
        state.captureView = nullptr;
}

void BWindow::Internal::SetFocus(BWindow* window, BView* view)
{
    Of(window).focus = view;
}

zevrin::display::window_id BWindow::Internal::DisplayId(BWindow* window)
{
    return Of(window).displayId;
}

namespace {

// Gives the window its own buffer of the size, with what the old store
// showed kept where it fits (unless keep is false: the panel colour only).
// The store is Own afterwards, also when it was the surface's; an open
// frame has ended. A store of the panel colour alone stays blank (no
// buffer is made): a window is made and resized before anything draws.
void ResizeStore(BWindow::Private& state, int32 width, int32 height, bool keep)
{
    // The surface's pixels are read inside a frame, as they are drawn: the
    // display never frees them meanwhile, and refuses the frame once the
    // window is being destroyed (then nothing is kept).
    if (keep && state.store == BWindow::Private::Store::OnSurface) {
        if (Display::Get().OpenFrame(state.displayId))
            state.store = BWindow::Private::Store::FrameOpen;
        else
            keep = false;
    }
    // Nothing is worth copying when the caller or a refused frame gave the old pixels up, or when
    // the own buffer was never made.
    bool blank = !keep || (state.store == BWindow::Private::Store::Own && state.blank);
    std::vector<uint32> store;
    if (!blank) {
        // Filled with the panel colour first, for the parts the old store did not cover. Going
        // from 100 by 50 to 120 by 40 copies 40 rows of 100 pixels and leaves 20 panel pixels at
        // the end of each.
        store.assign(size_t(width) * size_t(height), PanelPixel());
        int32 keepWidth = std::min(width, state.width);
        int32 keepHeight = std::min(height, state.height);
        // Copied row by row because the two stores may differ in row length.
        for (int32 y = 0; y < keepHeight; ++y)
            std::memcpy(&store[size_t(y) * size_t(width)], state.bits + size_t(y) * size_t(state.rowBytes),
                size_t(keepWidth) * 4);
    }
    // Must come after the copy, which reads the surface inside the frame, and before the
    // assignments below: it still presents with the old bits, size and row length.
    EndFrame(state);
    // The old buffer now lives in the local vector and is freed on return, when bits no longer
    // points into it.
    state.ownStore.swap(store);
    state.blank = blank;
    state.bits = blank ? nullptr : reinterpret_cast<uint8*>(state.ownStore.data());
    state.rowBytes = width * 4;
    state.store = BWindow::Private::Store::Own;
    state.width = width;
    state.height = height;
}

// Makes the buffer of a blank store, in the panel colour.
void MakeOwnBuffer(BWindow::Private& state)
{
    // Leaves a surface or a buffer already made untouched, so it can be called before any use of
    // bits. The row length needs no setting here: ResizeStore did that when it made the store
    // blank.
    if (state.store != BWindow::Private::Store::Own || !state.blank)
        return;
    state.ownStore.assign(size_t(state.width) * size_t(state.height), PanelPixel());
    state.bits = reinterpret_cast<uint8*>(state.ownStore.data());
    state.blank = false;
}

// Moves the store into the window's surface on the screen when the display
// offers its pixels; keeps the own buffer otherwise. Everything is shown
// anew either way. With the window locked and no frame open.
void AttachSurface(BWindow::Private& state)
{
    if (state.displayId == 0 || state.tornDown)
        return;
    Display& display = Display::Get();
    // Into the own buffer first (which ends an open frame): making the
    // surface anew frees the old one.
    if (state.store != BWindow::Private::Store::Own)
        ResizeStore(state, state.width, state.height);
    uint8* pixels = nullptr;
    int32 rowBytes = 0;
    // The display chooses the row length, which may be more than four bytes for each pixel of the
    // width; hence the loop over rows.
    if (display.AttachSurface(state.displayId, state.width, state.height, &pixels, &rowBytes)) {
        uint32 panel = PanelPixel();
        for (int32 y = 0; y < state.height; ++y) {
            uint8* row = pixels + size_t(y) * size_t(rowBytes);
            // A blank store has null bits and nothing to copy, so its panel colour is written
            // straight to the surface.
            if (state.blank)
                std::fill_n(reinterpret_cast<uint32*>(row), size_t(state.width), panel);
            else
                std::memcpy(row, state.bits + size_t(y) * size_t(state.rowBytes), size_t(state.width) * 4);
        }
        state.bits = pixels;
        state.rowBytes = rowBytes;
        state.store = BWindow::Private::Store::OnSurface;
        state.blank = false;
        // Assigning a new vector gives the memory back, where clear would keep it. bits already
        // points to the surface by now.
        state.ownStore = std::vector<uint32>();
    } else {
        // Present copies from the own buffer.
        MakeOwnBuffer(state);
    }
    // Right and bottom are inclusive: a store 100 pixels wide spans 0 to 99. This only marks the
    // area; showing it is left to the next Present.
    state.changed.Include(IntRect { 0, 0, state.width - 1, state.height - 1 });
}

// The window pixels each view covers, to tell which ones a layout moved.
std::vector<std::pair<BView*, IntRect>> ViewAreas(const std::vector<BView*>& tops)
{
    // The list is in ForEachView's order, which lets ApplySize compare two lists position by
    // position.
    std::vector<std::pair<BView*, IntRect>> areas;
    ForEachView(tops, [&](BView* view) {
        // A view's frame is in its parent's coordinates: a left edge of 10 in a parent whose
        // origin is at 30 lies at 40 in the window. A top view's frame is in window coordinates
        // already.
        BPoint parentOrigin
            = view->Parent() != nullptr ? BView::Internal::Origin(view->Parent()) : BPoint(0, 0);
        areas.push_back({ view, IntRect::Covering(view->Frame().OffsetByCopy(parentOrigin)) });
    });
    return areas;
}

}

// Construction and destruction.

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspaces)
    : BWindow(frame, title, LookOfType(type), FeelOfType(type), flags, workspaces)
{
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags, uint32 workspaces)
    : BLooper(title, B_DISPLAY_PRIORITY)
    , mPrivate(new Private)
{
    zevrin::display::WindowSettings& settings = mPrivate->settings;
    settings.frame = frame;
    settings.title = title != nullptr ? title : "";
    // The title points at the set's own element, which stays put when others are inserted.
    // SetTitle erases nothing, so a pointer from Title outlives a change of title.
    mPrivate->title = &*mPrivate->titles.insert(settings.title).first;
    settings.look = look;
    settings.feel = feel;
    settings.flags = flags;
    settings.workspaces = workspaces;
    ResizeStore(*mPrivate, StoreSide(frame.Width()), StoreSide(frame.Height()));
    // Done last, with settings and store in place, because WindowAt can hand the window to others
    // from here on.
    detail::AddWindow(this);
}

BWindow::~BWindow()
{
    // Returns at once if TearDown has already run. It works on the private state, so that is
    // deleted after it.
    TearDownForQuit();
    delete mPrivate;
}

void BWindow::TearDown()
{
    TearDownForQuit();
}

// Takes the window apart once; later calls return at the flag. The order matters: hide, call the
// detach hooks, raise tornDown, delete the views, destroy the display's window, and leave the
// window list last.
void BWindow::TearDownForQuit()
{
    Private& state = *mPrivate;
    if (state.tornDown)
        return;
    zevrin::MenuSession::EndWindowSession(this);
    // The id alone does not tell whether the display is still running, so both are checked before
    // each call to it.
    if (state.displayId != 0 && Display::IsRunning())
        Display::Get().HideWindow(state.displayId);
    // Raised to at least 1, so that IsHidden holds and Present drops whatever the hooks draw. A
    // count of 3 stays 3.
    state.hiddenCount.store(std::max(state.hiddenCount.load(), 1));
    // The views leave while the window is whole: a hook that gives the lock
    // up for a while lets other threads find the window and its views as
    // they were, and their drawing goes nowhere now that it is hidden.
    std::vector<BView*> tops = state.tops;
    for (BView* view : tops)
        BView::Internal::CallDetachHooks(view);
    // From here on AddChild, Invalidate and AttachSurface do nothing, so no new view or update
    // gets in while the views are deleted.
    state.tornDown = true;
    tops.clear();
    // Taken afresh, since the detach hooks may have changed the list. The swap also empties the
    // window's own list before the first view is deleted, so FindView cannot come upon a dying
    // one.
    tops.swap(state.tops);
    for (BView* view : tops) {
        BView::Internal::ForgetOwner(view);
        BView::Internal::DeleteTree(view);
    }
    state.focus = nullptr;
    state.mouseView = nullptr;
    state.captureView = nullptr;
    if (state.displayId != 0 && Display::IsRunning()) {
        // Nothing points into the surface once it is destroyed; what it
        // showed is of no use any more.
        if (state.store != Private::Store::Own)
            ResizeStore(state, state.width, state.height, false);
        Display::Get().DestroyWindow(state.displayId);
    }
    state.displayId = 0;
    // The window owns its shortcuts' messages, as AddShortcut took them over.
    for (auto& entry : state.shortcuts)
        delete entry.second.message;
    state.shortcuts.clear();
    // Last: until the window is whole no more, the application still finds
    // it (and, seeing it quitting, waits for it).
    detail::RemoveWindow(this);
}

// Showing and quitting.

void BWindow::Show()
{
    if (!Lock())
        return;
    Private& state = *mPrivate;
    // Hide and Show are counted: after two calls of Hide only the second Show brings the window
    // back.
    if (--state.hiddenCount == 0 && !state.tornDown) {
        Display& display = Display::Get();
        if (state.displayId == 0) {
            zevrin::display::WindowSettings settings;
            {
                // Copied so that the mutex is not held during CreateWindow.
                std::lock_guard<std::mutex> guard(state.stateMutex);
                settings = state.settings;
            }
            state.displayId = display.CreateWindow(settings, this);
        }
        // Everything is marked for redrawing; on the first Show the message waits in the queue
        // until the thread started below reads it.
        Internal::Invalidate(this, Region(IntRect { 0, 0, state.width - 1, state.height - 1 }));
        display.ShowWindow(state.displayId);
        AttachSurface(state);
        state.shownOnce = true;
        // The thread id is negative until the looper has been run, so only a Show before that
        // starts it.
        if (Thread() < 0)
            Run();
    }
    Unlock();
}

void BWindow::Hide()
{
    if (!Lock())
        return;
    Private& state = *mPrivate;
    // Only the step from shown to hidden reaches the display; further calls just count. The mouse
    // pointers are dropped so that a release after the next Show does not go to a view pressed
    // before.
    if (state.hiddenCount++ == 0 && state.displayId != 0) {
        Display::Get().HideWindow(state.displayId);
        state.mouseView = nullptr;
        state.captureView = nullptr;
    }
    Unlock();
}

bool BWindow::IsHidden() const
{
    return mPrivate->hiddenCount.load() > 0;
}

void BWindow::Activate(bool active)
{
    // SDL can raise a window and give it the focus but has no call to take
    // the focus away: Activate(false) leaves the choice of another window
    // to the user and the window manager.
    if (!active || IsHidden())
        return;
    uint32 flags = Flags();
    if ((flags & B_AVOID_FOCUS) || mPrivate->displayId == 0)
        return;
    Display::Get().ActivateWindow(mPrivate->displayId);
}

// Tells what the last B_WINDOW_ACTIVATED message said, so a call of Activate does not show here
// until the display has reported back.
bool BWindow::IsActive() const
{
    return mPrivate->active.load();
}

void BWindow::Quit()
{
    // The quit protocol is the looper's; the window's own part is TearDown.
    BLooper::Quit();
}

bool BWindow::QuitRequested()
{
    return BLooper::QuitRequested();
}

// The frame.

BRect BWindow::Frame() const
{
    std::lock_guard<std::mutex> guard(mPrivate->stateMutex);
    return mPrivate->settings.frame;
}

// The frame's size moved to the origin: a frame from (10, 20) to (109, 69) gives (0, 0) to (99,
// 49).
BRect BWindow::Bounds() const
{
    BRect frame = Frame();
    return BRect(0, 0, frame.Width(), frame.Height());
}

void BWindow::MoveTo(BPoint where)
{
    if (!Lock())
        return;
    Private& state = *mPrivate;
    BRect frame;
    bool moved = false;
    {
        // Held only for the change itself. FrameMoved may call Frame, which locks this same mutex,
        // and a std::mutex locked twice by one thread would hang.
        std::lock_guard<std::mutex> guard(state.stateMutex);
        if (state.settings.frame.LeftTop() != where) {
            state.settings.frame.OffsetTo(where);
            moved = true;
        }
        frame = state.settings.frame;
    }
    if (moved) {
        if (state.displayId != 0)
            Display::Get().SetFrame(state.displayId, frame);
        FrameMoved(where);
    }
    Unlock();
}

void BWindow::MoveTo(float x, float y)
{
    MoveTo(BPoint(x, y));
}

void BWindow::MoveBy(float dx, float dy)
{
    MoveTo(Frame().LeftTop() + BPoint(dx, dy));
}

void BWindow::ResizeTo(float width, float height)
{
    if (!Lock())
        return;
    Private& state = *mPrivate;
    {
        std::lock_guard<std::mutex> guard(state.stateMutex);
        const zevrin::display::WindowSettings& settings = state.settings;
        // std::clamp requires the low bound not to exceed the high one, so the upper limit is
        // raised to the lower where needed: limits of 200 and 100 both act as 200.
        width = std::clamp(width, settings.minWidth, std::max(settings.minWidth, settings.maxWidth));
        height = std::clamp(height, settings.minHeight, std::max(settings.minHeight, settings.maxHeight));
    }
    ApplySize(width, height, true);
    Unlock();
}

void BWindow::ResizeBy(float dx, float dy)
{
    BRect frame = Frame();
    ResizeTo(frame.Width() + dx, frame.Height() + dy);
}

// The common path of ResizeTo and of resizes the display reports; for the latter tellDisplay is
// false, as the display has the size already. Size limits are not applied here but in ResizeTo.
// Needs the window locked.
void BWindow::ApplySize(float width, float height, bool tellDisplay)
{
    Private& state = *mPrivate;
    // Refuses NaN as well as negative sizes, before either can reach the frame.
    if (!(width >= 0) || !(height >= 0))
        return;
    BRect old = Frame();
    // Also ends the echo of ResizeTo: when the display reports back the size just set, there is no
    // second layout and no second FrameResized.
    if (old.Width() == width && old.Height() == height)
        return;
    BRect frame = old;
    frame.right = frame.left + width;
    frame.bottom = frame.top + height;
    {
        std::lock_guard<std::mutex> guard(state.stateMutex);
        state.settings.frame = frame;
    }
    // Kept because ResizeStore overwrites the size, and the newly shown area is worked out from
    // the old one.
    int32 oldWidth = state.width;
    int32 oldHeight = state.height;
    ResizeStore(state, StoreSide(width), StoreSide(height));

    // Has to be taken before FollowParent moves the views.
    std::vector<std::pair<BView*, IntRect>> before = ViewAreas(state.tops);
    float dx = width - old.Width();
    float dy = height - old.Height();
    std::vector<BView*> tops = state.tops;
    for (BView* view : tops)
        BView::Internal::FollowParent(view, old.Width(), old.Height(), dx, dy);

    // Redraw what the window newly shows and every view the layout moved or
    // resized, where it was and where it is.
    Region area(IntRect { 0, 0, state.width - 1, state.height - 1 });
    // Leaves only the new strip: growing from 100 by 50 to 120 by 50 leaves columns 100 to 119.
    area.Exclude(IntRect { 0, 0, oldWidth - 1, oldHeight - 1 });
    std::vector<std::pair<BView*, IntRect>> after = ViewAreas(state.tops);
    // Both lists follow the tree order, so equal positions mean the same view as long as the
    // layout adds or removes none. Testing both sizes keeps the index in range if it does.
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
        const IntRect& was = before[i].second;
        const IntRect& now = after[i].second;
        if (was.left != now.left || was.top != now.top || was.right != now.right || was.bottom != now.bottom) {
            area.Include(was);
            area.Include(now);
        }
    }
    // A view's old place may lie outside a window that has shrunk.
    area.IntersectWith(IntRect { 0, 0, state.width - 1, state.height - 1 });
    Internal::Invalidate(this, area);
    if (tellDisplay && state.displayId != 0)
        Display::Get().SetFrame(state.displayId, frame);
    // ResizeStore has moved the pixels to the own buffer, so a shown window needs a surface of the
    // new size. A hidden one gets its surface from Show.
    if (state.displayId != 0 && !IsHidden())
        AttachSurface(state);
    // Called last, when the frame, store, views and display agree, so the hook may draw or resize
    // again.
    FrameResized(width, height);
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
    if (!Lock())
        return;
    zevrin::display::WindowSettings settings;
    {
        std::lock_guard<std::mutex> guard(mPrivate->stateMutex);
        // The limits are put in order as they are stored: no minimum below 0 and no maximum below
        // its minimum. A minimum of 300 with a maximum of 200 is kept as 300 and 300.
        mPrivate->settings.minWidth = std::max(0.0f, minWidth);
        mPrivate->settings.maxWidth = std::max(mPrivate->settings.minWidth, maxWidth);
        mPrivate->settings.minHeight = std::max(0.0f, minHeight);
        mPrivate->settings.maxHeight = std::max(mPrivate->settings.minHeight, maxHeight);
        settings = mPrivate->settings;
    }
    if (mPrivate->displayId != 0)
        Display::Get().SetSettings(mPrivate->displayId, settings);
    BRect frame = Frame();
    // Asking for the present size makes ResizeTo fit it to the new limits; if it fits already,
    // nothing happens.
    ResizeTo(frame.Width(), frame.Height());
    Unlock();
}

void BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const
{
    std::lock_guard<std::mutex> guard(mPrivate->stateMutex);
    const zevrin::display::WindowSettings& settings = mPrivate->settings;
    if (minWidth != nullptr)
        *minWidth = settings.minWidth;
    if (maxWidth != nullptr)
        *maxWidth = settings.maxWidth;
    if (minHeight != nullptr)
        *minHeight = settings.minHeight;
    if (maxHeight != nullptr)
        *maxHeight = settings.maxHeight;
}

// Views.

void BWindow::AddChild(BView* child, BView* before)
{
    // A view that already has a parent, a window or a bitmap is refused without notice and stays
    // where it is.
    if (child == nullptr || child->Parent() != nullptr || child->Window() != nullptr
        || BView::Internal::Of(child).bitmap != nullptr)
        return;
    if (!Lock())
        return;
    Private& state = *mPrivate;
    if (!state.tornDown) {
        // If before is null or not a top view of this window, find returns the end and the child
        // goes last, which puts it in front.
        auto position = std::find(state.tops.begin(), state.tops.end(), before);
        state.tops.insert(position, child);
        BView::Internal::Attach(child, this, nullptr);
        child->Invalidate();
    }
    Unlock();
}

bool BWindow::RemoveChild(BView* child)
{
    // The null test comes first, so that a null child returns without the lock being taken.
    if (child == nullptr || !Lock())
        return false;
    Private& state = *mPrivate;
    auto found = std::find(state.tops.begin(), state.tops.end(), child);
    bool removed = found != state.tops.end();
    if (removed) {
        // Worked out while the view is still in the tree; once it has left, its place in the
        // window is lost.
        Region area = BView::Internal::Visible(child, false);
        BView::Internal::CallDetachHooks(child);
        // Looked up again because the hooks may have changed the list, which would leave the old
        // iterator invalid.
        found = std::find(state.tops.begin(), state.tops.end(), child);
        if (found != state.tops.end())
            state.tops.erase(found);
        // The view is let go but not deleted, so it is the caller's from here on.
        BView::Internal::ForgetOwner(child);
        Internal::Invalidate(this, area);
    }
    Unlock();
    return removed;
}

int32 BWindow::CountChildren() const
{
    return int32(mPrivate->tops.size());
}

BView* BWindow::ChildAt(int32 index) const
{
    if (index < 0 || index >= CountChildren())
        return nullptr;
    return mPrivate->tops[size_t(index)];
}

BView* BWindow::FindView(const char* name) const
{
    for (BView* top : mPrivate->tops) {
        if (BView* found = top->FindView(name))
            return found;
    }
    return nullptr;
}

BView* BWindow::FindView(BPoint point) const
{
    const std::vector<BView*>& tops = mPrivate->tops;
    // Searched from the last to the first: UpdateIfNeeded draws the views in list order, so a
    // later one lies on top and gets the point.
    for (auto top = tops.rbegin(); top != tops.rend(); ++top) {
        if (BView* found = BView::Internal::ViewAt(*top, point))
            return found;
    }
    return nullptr;
}

BView* BWindow::CurrentFocus() const
{
    return mPrivate->focus;
}

// Shortcuts.

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
    if (message == nullptr)
        return;
    auto entry = ShortcutKey(key, modifiers);
    auto found = mPrivate->shortcuts.find(entry);
    if (found != mPrivate->shortcuts.end()) {
        delete found->second.message;
        mPrivate->shortcuts.erase(found);
    }
    mPrivate->shortcuts[entry] = Private::Shortcut { message, target };
}

void BWindow::RemoveShortcut(uint32 key, uint32 modifiers)
{
    auto found = mPrivate->shortcuts.find(ShortcutKey(key, modifiers));
    if (found == mPrivate->shortcuts.end())
        return;
    delete found->second.message;
    mPrivate->shortcuts.erase(found);
}

bool BWindow::HasShortcut(uint32 key, uint32 modifiers) const
{
    return mPrivate->shortcuts.count(ShortcutKey(key, modifiers)) != 0;
}

// What the window manager knows.

namespace {

// From any thread: the id is read once, and a window destroyed meanwhile
// is one the display ignores.
void SendSettings(BWindow::Private& state)
{
    zevrin::display::WindowSettings settings;
    {
        std::lock_guard<std::mutex> guard(state.stateMutex);
        settings = state.settings;
    }
    // Without a display window there is nobody to tell; Show passes the stored settings along when
    // it makes one.
    zevrin::display::window_id id = state.displayId.load();
    if (id != 0)
        Display::Get().SetSettings(id, settings);
}

}

const char* BWindow::Title() const
{
    std::lock_guard<std::mutex> guard(mPrivate->stateMutex);
    return mPrivate->title->c_str();
}

void BWindow::SetTitle(const char* title)
{
    if (!Lock())
        return;
    {
        std::lock_guard<std::mutex> guard(mPrivate->stateMutex);
        mPrivate->settings.title = title != nullptr ? title : "";
        mPrivate->title = &*mPrivate->titles.insert(mPrivate->settings.title).first;
    }
    // The looper's name follows the title.
    SetName(title);
    SendSettings(*mPrivate);
    Unlock();
}

window_look BWindow::Look() const
{
    // The mutex alone is enough for reading, so this and the similar getters can be called from
    // any thread without the window lock.
    std::lock_guard<std::mutex> guard(mPrivate->stateMutex);
    return mPrivate->settings.look;
}

void BWindow::SetLook(window_look look)
{
    if (!Lock())
        return;
    {
        std::lock_guard<std::mutex> guard(mPrivate->stateMutex);
        mPrivate->settings.look = look;
    }
    SendSettings(*mPrivate);
    Unlock();
}

window_feel BWindow::Feel() const
{
    std::lock_guard<std::mutex> guard(mPrivate->stateMutex);
    return mPrivate->settings.feel;
}

status_t BWindow::SetFeel(window_feel feel)
{
    // Checked before anything is stored, so an unknown value leaves the old feel in place.
    switch (feel) {
    case B_NORMAL_WINDOW_FEEL:
    case B_MODAL_APP_WINDOW_FEEL:
    case B_MODAL_SUBSET_WINDOW_FEEL:
    case B_MODAL_ALL_WINDOW_FEEL:
    case B_FLOATING_APP_WINDOW_FEEL:
    case B_FLOATING_SUBSET_WINDOW_FEEL:
    case B_FLOATING_ALL_WINDOW_FEEL:
        break;
    default:
        return B_BAD_VALUE;
    }
    {
        // No window lock is taken, unlike in SetLook: the mutex guards the setting, and
        // SendSettings works from any thread.
        std::lock_guard<std::mutex> guard(mPrivate->stateMutex);
        mPrivate->settings.feel = feel;
    }
    SendSettings(*mPrivate);
    return B_OK;
}

uint32 BWindow::Flags() const
{
    std::lock_guard<std::mutex> guard(mPrivate->stateMutex);
    return mPrivate->settings.flags;
}

status_t BWindow::SetFlags(uint32 flags)
{
    if (!Lock())
        return B_BAD_VALUE;
    {
        std::lock_guard<std::mutex> guard(mPrivate->stateMutex);
        mPrivate->settings.flags = flags;
    }
    SendSettings(*mPrivate);
    Unlock();
    return B_OK;
}

uint32 BWindow::Workspaces() const
{
    std::lock_guard<std::mutex> guard(mPrivate->stateMutex);
    return mPrivate->settings.workspaces;
}

void BWindow::SetWorkspaces(uint32 workspaces)
{
    if (!Lock())
        return;
    {
        std::lock_guard<std::mutex> guard(mPrivate->stateMutex);
        mPrivate->settings.workspaces = workspaces;
    }
    SendSettings(*mPrivate);
    Unlock();
}

// Messages.

void BWindow::HandleMouse(BMessage* message)
{
    // The message carries the point in window coordinates, and each hook gets it in its view's
    // own. A press makes its view the capture view, which then gets the moves and the release.
    Private& state = *mPrivate;
    BPoint where;
    if (message->FindPoint("where", &where) != B_OK)
        return;
    // From window to view coordinates: the point (50, 40) in a view with its origin at (30, 10)
    // becomes (20, 30).
    auto local = [&](BView* view) { return where - BView::Internal::Origin(view); };
    if (message->what == B_MOUSE_MOVED && message->HasBool("be:window_exited")) {
        if (BView* last = state.mouseView) {
            // Cleared before the hook, so the exit is told only once whatever the hook does.
            state.mouseView = nullptr;
            last->MouseMoved(local(last), B_EXITED_VIEW, nullptr);
        }
        return;
    }
    BView* view = FindView(where);
    switch (message->what) {
    case B_MOUSE_DOWN:
        // May be null: after a press outside all views, the release goes to the view under the
        // pointer then.
        state.captureView = view;
        if (view != nullptr) {
            BPoint point = local(view);
            // The message is changed too, so that a hook reading it sees the same point as its
            // argument.
            message->ReplacePoint("where", point);
            view->MouseDown(point);
        }
        break;
    case B_MOUSE_UP: {
        // The view that got the press gets the release, wherever it is.
        BView* target = state.captureView != nullptr ? state.captureView : view;
        // Let go before MouseUp runs, so the hook finds no view captured any more.
        state.captureView = nullptr;
        if (target != nullptr) {
            BPoint point = local(target);
            message->ReplacePoint("where", point);
            target->MouseUp(point);
        }
        break;
    }
    case B_MOUSE_MOVED: {
        int32 buttons = 0;
        message->FindInt32("buttons", &buttons);
        BView* last = state.mouseView;
        state.mouseView = view;
        // If the message has no "buttons", the count stays 0 and the move takes the ordinary route
        // to the view under the pointer.
        if (state.captureView != nullptr && buttons != 0) {
            // While a button is held the pressed view follows the pointer.
            BView* target = state.captureView;
            BPoint point = local(target);
            message->ReplacePoint("where", point);
            target->MouseMoved(point, target->Bounds().Contains(point) ? B_INSIDE_VIEW : B_OUTSIDE_VIEW, nullptr);
            break;
        }
        if (last != view && last != nullptr)
            last->MouseMoved(local(last), B_EXITED_VIEW, nullptr);
        // The exit hook may have removed the view.
        if (view != nullptr && state.mouseView == view) {
            BPoint point = local(view);
            message->ReplacePoint("where", point);
            view->MouseMoved(point, last != view ? B_ENTERED_VIEW : B_INSIDE_VIEW, nullptr);
        }
        break;
    }
    default:
        break;
    }
}

// Offers a key press in turn to the menu session, the shortcuts, the default button, the focus
// and, for Tab, the first step of keyboard navigation; the first taker ends it. A key release goes
// to the focus or, without one, to the looper.
void BWindow::HandleKey(BMessage* message, BHandler* target)
{
    Private& state = *mPrivate;
    const char* bytes = nullptr;
    int8 byte = 0;
    int32 modifiers = 0;
    message->FindInt8("byte", &byte);
    message->FindInt32("modifiers", &modifiers);
    if (message->FindString("bytes", &bytes) != B_OK)
        bytes = nullptr;
    // Stands in for "bytes" when the message has none, as a string of the one byte.
    char single[2] = { char(byte), 0 };
    if (bytes == nullptr)
        bytes = single;
    int32 length = int32(std::strlen(bytes));
    int32 key = 0;
    message->FindInt32("key", &key);
    if (message->what == B_KEY_DOWN && zevrin::MenuSession::WindowKey(this, uint8(byte), uint32(key), uint32(modifiers)))
        return;
    if (message->what == B_KEY_DOWN && (uint32(modifiers) & B_COMMAND_KEY) != 0) {
        // Looked up by the character, not the key code. The cast to uint8 keeps bytes above 127
        // from turning into huge values by sign extension.
        auto found = state.shortcuts.find(ShortcutKey(uint8(byte), uint32(modifiers)));
        if (found != state.shortcuts.end()) {
            // A copy is posted, as the table's message has to serve the next press as well. The
            // target handles it in a later turn of the message loop.
            BMessage copy(*found->second.message);
            copy.AddInt64("when", system_time());
            PostMessage(&copy, found->second.target);
            return;
        }
    }
    // A disabled or hidden default button lets Enter through to the focus.
    if (message->what == B_KEY_DOWN && uint8(byte) == B_ENTER && (uint32(modifiers) & B_COMMAND_KEY) == 0) {
        BButton* button = DefaultButton();
        if (button != nullptr && button->IsEnabled() && !button->IsHidden()) {
            button->KeyDown(bytes, length);
            return;
        }
    }
    if (BView* focus = state.focus) {
        if (message->what == B_KEY_DOWN)
            focus->KeyDown(bytes, length);
        else
            focus->KeyUp(bytes, length);
        return;
    }
    // Reached only without a focus; a focused view has been given its Tab above and decides for
    // itself.
    if (message->what == B_KEY_DOWN && uint8(byte) == B_TAB) {
        BView* next = BView::Internal::NextNavigable(state.tops, nullptr, (modifiers & B_SHIFT_KEY) == 0);
        if (next != nullptr)
            next->MakeFocus(true);
        return;
    }
    BLooper::DispatchMessage(message, target);
}

void BWindow::DispatchMessage(BMessage* message, BHandler* target)
{
    if (message == nullptr)
        return;
    Private& state = *mPrivate;
    // While a menu is open its session sees the message first and may keep it.
    if (state.menuSession != nullptr && zevrin::MenuSession::RouteWindowMessage(this, message))
        return;
    switch (message->what) {
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
    case B_MOUSE_MOVED:
        HandleMouse(message);
        return;
    case B_MOUSE_WHEEL_CHANGED: {
        // To the view under the pointer (which passes it up to the view
        // that scrolls), else to the focus.
        BPoint where;
        BView* view = message->FindPoint("where", &where) == B_OK ? FindView(where) : nullptr;
        if (view == nullptr)
            view = state.focus;
        if (view != nullptr)
            view->MessageReceived(message);
        return;
    }
    case B_KEY_DOWN:
    case B_KEY_UP:
        HandleKey(message, target);
        return;
    case B_WINDOW_ACTIVATED: {
        bool active = false;
        // Repeated reports of the same state are dropped, so the hooks run only on a real change.
        if (message->FindBool("active", &active) != B_OK || state.active.load() == active)
            return;
        // Stored before the hooks, so that IsActive gives the new state inside them.
        state.active.store(active);
        WindowActivated(active);
        // Walks a copy of the list, so a hook that adds or removes a top view does not upset the
        // loop.
        ForEachView(std::vector<BView*>(state.tops), [&](BView* view) { view->WindowActivated(active); });
        return;
    }
    case B_WINDOW_MOVED: {
        BPoint where;
        if (message->FindPoint("where", &where) != B_OK)
            return;
        {
            std::lock_guard<std::mutex> guard(state.stateMutex);
            // Ends the echo of MoveTo, which has set this position and called FrameMoved already.
            if (state.settings.frame.LeftTop() == where)
                return;
            state.settings.frame.OffsetTo(where);
        }
        FrameMoved(where);
        return;
    }
    case B_WINDOW_RESIZED: {
        int32 width = 0;
        int32 height = 0;
        if (message->FindInt32("width", &width) != B_OK || message->FindInt32("height", &height) != B_OK)
            return;
        ApplySize(float(width), float(height), false);
        return;
    }
    // Shows again what the store holds; no view is asked to redraw.
    case zevrin::display::kExposeMessage:
        if (!IsHidden())
            AttachSurface(state);
        state.changed.Include(IntRect { 0, 0, state.width - 1, state.height - 1 });
        Internal::Present(this, false);
        return;
    case zevrin::kUpdateMessage:
        UpdateIfNeeded();
        return;
    case zevrin::kFlushMessage:
        // Lowered before presenting, so that later changes post a new flush.
        state.flushPosted = false;
        Internal::Present(this, false);
        return;
    // Messages are handled in order, so the release tells the waiting thread that those queued
    // before this one are done.
    case zevrin::kSyncMessage: {
        int32 sem = -1;
        if (message->FindInt32("sem", &sem) == B_OK)
            release_sem(sem);
        return;
    }
    default:
        BLooper::DispatchMessage(message, target);
        return;
    }
}

void BWindow::MessageReceived(BMessage* message)
{
    BLooper::MessageReceived(message);
}

// Repaints the invalid area: the panel colour where no view lies, then the views in list order.
// Calls from other threads return without effect.
void BWindow::UpdateIfNeeded()
{
    if (!IsLooperThread() || !Lock())
        return;
    Private& state = *mPrivate;
    // The flag and the region are reset before anything is drawn. A view that invalidates itself
    // while drawing thus starts a new region and a new message, instead of being wiped out with
    // this one.
    state.updatePosted = false;
    Region invalid;
    std::swap(invalid, state.invalid);
    if (!invalid.IsEmpty() && !state.tornDown) {
        Region changed;
        // What no view covers shows the panel colour.
        Region uncovered(IntRect { 0, 0, state.width - 1, state.height - 1 });
        for (BView* top : state.tops) {
            // A hidden view does not count as cover, so its place is filled with the panel colour.
            if (!top->IsHidden())
                uncovered.Exclude(IntRect::Covering(top->Frame()));
        }
        uncovered.IntersectWith(invalid);
        uint32 panel = PanelPixel();
        if (!uncovered.IsEmpty()) {
            zevrin::PaintSurface surface = Internal::Surface(this);
            for (const IntRect& rect : uncovered.Rects()) {
                // Both edges are inclusive: left 10 and right 19 make 10 pixels. The region was
                // cut from the store's own rectangle, so the rows written stay inside it.
                for (int32 y = rect.top; y <= rect.bottom; ++y)
                    std::fill_n(reinterpret_cast<uint32*>(surface.bits + size_t(y) * size_t(surface.rowBytes)) + rect.left,
                        size_t(rect.right - rect.left + 1), panel);
            }
        }
        changed.Include(uncovered);
        std::vector<BView*> tops = state.tops;
        for (BView* top : tops) {
            // Drawing one view may take a later one out of the window; that one is skipped.
            if (BView::Internal::Of(top).window == this)
                BView::Internal::Update(top, invalid, &changed);
        }
        // Added directly instead of through Changed, because the Present below shows it and no
        // flush message is needed.
        state.changed.Include(changed);
        state.changed.Simplify(kMaxRegionPieces);
    }
    // Called even if nothing was invalid, to show what was drawn outside an update and to end an
    // open frame.
    Internal::Present(this, false);
    Unlock();
}

void BWindow::Flush() const
{
    auto* self = const_cast<BWindow*>(this);
    if (!self->Lock())
        return;
    Internal::Present(self, false);
    self->Unlock();
}

void BWindow::Sync() const
{
    auto* self = const_cast<BWindow*>(this);
    if (!self->Lock())
        return;
    // Waiting makes Present call the display even when nothing has changed, which Flush does not.
    Internal::Present(self, true);
    self->Unlock();
}

// The frame hooks and WindowActivated do nothing by themselves; they are there for derived classes
// to override.
void BWindow::FrameMoved(BPoint)
{
}

void BWindow::FrameResized(float, float)
{
}

void BWindow::WindowActivated(bool)
{
}

// The application's windows, kept by the application kit's window list.

int32 BApplication::CountWindows() const
{
    return int32(detail::WindowListSnapshot().size());
}

BWindow* BApplication::WindowAt(int32 index) const
{
    // The index counts within a snapshot made for this call. A window opened or closed between two
    // calls can shift the positions, so a loop over the indexes should expect null.
    std::vector<BLooper*> windows = detail::WindowListSnapshot();
    if (index < 0 || size_t(index) >= windows.size())
        return nullptr;
    // Only windows enter the list.
    return static_cast<BWindow*>(windows[size_t(index)]);
}

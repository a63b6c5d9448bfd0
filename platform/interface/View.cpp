/*
 * Keeps the tree of views, places each one on its window's or bitmap's surface, and paints it. A
 * view's frame is in its parent's coordinates and its scroll offset moves its own contents, so
 * Origin adds both up the tree to turn view coordinates into surface pixels. Drawing calls go
 * through PaintArea, which requires the owner's lock, clips to what shows of the view, and tells a
 * window which pixels changed. Moving, resizing, scrolling, hiding and showing hand the affected
 * area to the window; Update then erases the invalid part, calls Draw and goes on to the children.
 * Joining an owner sets the window or bitmap pointer in the whole subtree before any hook runs;
 * leaving runs the hooks first and clears the pointers last.
 */
#include "platform/interface/View.h"

#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/display/Display.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/BitmapPrivate.h"
#include "platform/interface/ScrollBar.h"
#include "platform/interface/ScrollView.h"
#include "platform/interface/Window.h"
#include "platform/interface/detail/Painter.h"
#include "platform/interface/detail/ViewInternal.h"
#include "platform/interface/detail/WindowInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

using zevrin::IntRect;
using zevrin::Painter;
using zevrin::PaintSurface;
using zevrin::PixelRect;
using zevrin::Region;

namespace {

// The surface a view draws on, when the calling thread may draw there now:
// the owner exists and the calling thread holds its lock.
bool DrawableSurface(const BView::Private& view, PaintSurface* surface)
{
    if (view.window != nullptr) {
        if (!view.window->IsLocked())
            return false;
        *surface = BWindow::Internal::Surface(view.window);
        return surface->bits != nullptr;
    }
    if (view.bitmap != nullptr) {
        if (!view.bitmap->IsLocked() || !view.bitmap->IsValid())
            return false;
        *surface = PaintSurface { static_cast<uint8*>(view.bitmap->Bits()), 0, 0, view.bitmap->BytesPerRow(),
            view.bitmap->ColorSpace() };
        BRect bounds = view.bitmap->Bounds();
        // Bounds are inclusive, so a width is one less than the pixel count: bounds from 0 to 99
        // have width 99 and make a surface 100 pixels wide.
        surface->width = bounds.IntegerWidth() + 1;
        surface->height = bounds.IntegerHeight() + 1;
        return true;
    }
    return false;
}

// The inclusive pixel rectangle of the whole surface. A window stores pixel counts, hence the
// minus one. A view with no owner gets right and bottom of -1, an empty rectangle, so whatever is
// intersected with it becomes empty too.
IntRect SurfaceBounds(const BView::Private& view)
{
    if (view.window != nullptr) {
        const BWindow::Private& window = BWindow::Internal::Of(view.window);
        return IntRect { 0, 0, window.width - 1, window.height - 1 };
    }
    if (view.bitmap != nullptr && view.bitmap->IsValid()) {
        BRect bounds = view.bitmap->Bounds();
        return IntRect { 0, 0, bounds.IntegerWidth(), bounds.IntegerHeight() };
    }
    return IntRect { 0, 0, -1, -1 };
}

PixelRect ToPixelRect(const IntRect& rect)
{
    return PixelRect { rect.left, rect.top, rect.right, rect.bottom };
}

// True when all rows of the pattern equal value: 0xff means every pixel takes the high colour, 0
// every pixel the low colour. FillRect and StrokeLine use it to paint in one colour instead of
// working through the pattern's bits.
bool IsSolid(const pattern& fill, uint8 value)
{
    for (uint8 row : fill.data) {
        if (row != value)
            return false;
    }
    return true;
}

// Runs paint once per visible piece of the view that meets area (surface
// pixels), then records what may have changed.
template<typename Paint>
void PaintArea(BView* view, IntRect area, Paint paint)
{
    BView::Private& state = BView::Internal::Of(view);
    PaintSurface surface;
    if (area.IsEmpty() || !DrawableSurface(state, &surface))
        return;
    // Children are cut out so that a parent drawing at any time does not paint over them. During
    // Update the clip also shrinks to the area being updated, which keeps Draw from touching
    // pixels that were not erased.
    Region clip = BView::Internal::Visible(view, true);
    if (state.updateClip != nullptr)
        clip.IntersectWith(*state.updateClip);
    clip.IntersectWith(area);
    if (clip.IsEmpty())
        return;
    BPoint origin = BView::Internal::Origin(view);
    // paint runs once for each piece, each time with the whole shape and a different clip. It must
    // therefore give the same result on every run and must not use up or advance state of its own.
    for (const IntRect& piece : clip.Rects()) {
        Painter painter(surface, ToPixelRect(piece), origin);
        paint(painter);
    }
    if (state.window != nullptr)
        BWindow::Internal::Changed(state.window, clip);
}

// The surface pixels that a rectangle in view coordinates touches, widened to whole pixels. It
// only bounds the work; the exact shape is left to the painter.
IntRect AreaOf(BView* view, BRect rect)
{
    BPoint origin = BView::Internal::Origin(view);
    return IntRect::Covering(rect.OffsetByCopy(origin));
}

// Visits the view itself, then its children in list order, depth first. NextNavigable takes its
// Tab order from this, so reordering the walk would reorder keyboard navigation.
template<typename Visit>
void ForEachInTree(BView* view, Visit visit)
{
    visit(view);
    for (BView* child : BView::Internal::Of(view).children)
        ForEachInTree(child, visit);
}

}

// The tree.

void BView::Internal::Attach(BView* view, BWindow* window, BBitmap* bitmap)
{
    // The owner is set and the handlers are added for the whole subtree before the first hook
    // runs, so AttachedToWindow can already use the window through any view below it.
    ForEachInTree(view, [&](BView* each) {
        Of(each).window = window;
        Of(each).bitmap = bitmap;
        if (window != nullptr)
            window->AddHandler(each);
    });
    // Views placed in a bitmap get their pointers but no attach hooks; those are for windows.
    if (window == nullptr)
        return;
    ForEachInTree(view, [](BView* each) { each->AttachedToWindow(); });
    // Runs after every AttachedToWindow call, children before their parent, so that in AllAttached
    // a view finds its descendants already finished.
    struct AllAttachedWalk {
        static void Run(BView* each)
        {
            for (BView* child : Of(each).children)
                Run(child);
            each->AllAttached();
        }
    };
    AllAttachedWalk::Run(view);
}

// Must run while the subtree is still linked and its window pointers are set, because the hooks
// may use both; RemoveChild therefore calls it before unlinking. DetachedFromWindow goes from the
// parent down and AllDetached from the children up, the same directions as the attach hooks.
// Without a window nothing is called.
void BView::Internal::CallDetachHooks(BView* view)
{
    if (Of(view).window == nullptr)
        return;
    // A hook may remove views; walk a copy of each child list.
    struct DetachWalk {
        static void Run(BView* each)
        {
            each->DetachedFromWindow();
            std::vector<BView*> children = Of(each).children;
            for (BView* child : children)
                Run(child);
        }
    };
    DetachWalk::Run(view);
    struct AllDetachedWalk {
        static void Run(BView* each)
        {
            std::vector<BView*> children = Of(each).children;
            for (BView* child : children)
                Run(child);
            each->AllDetached();
        }
    };
    AllDetachedWalk::Run(view);
}

void BView::Internal::ForgetOwner(BView* view)
{
    ForEachInTree(view, [](BView* each) {
        BView::Private& state = Of(each);
        // Both calls need the window pointer, so it is cleared only after them. The views stay
        // alive and linked to one another; only their tie to the window or bitmap ends.
        if (state.window != nullptr) {
            BWindow::Internal::Forget(state.window, each);
            state.window->RemoveHandler(each);
        }
        state.window = nullptr;
        state.bitmap = nullptr;
    });
}

// Deletes a subtree that no longer belongs to any parent, children first. Taking the child list
// away and clearing the parent, window and bitmap pointers beforehand keeps each destructor from
// calling RemoveSelf, which would run detach hooks and search lists that are being taken apart.
// The caller must have cleared the top view's own parent pointer.
void BView::Internal::DeleteTree(BView* view)
{
    std::vector<BView*> children;
    children.swap(Of(view).children);
    for (BView* child : children) {
        Of(child).parent = nullptr;
        DeleteTree(child);
    }
    Of(view).window = nullptr;
    Of(view).bitmap = nullptr;
    delete view;
}

// Where the view's point (0, 0) lies on the surface; it may be outside the view's frame. The
// view's own scroll counts as well as its ancestors': a top view at (10, 10) scrolled to (0, 50)
// has origin (10, -40), so its local point (0, 50) shows at (10, 10).
BPoint BView::Internal::Origin(const BView* view)
{
    BPoint origin(0, 0);
    for (const BView* each = view; each != nullptr; each = Of(each).parent) {
        const BView::Private& state = Of(each);
        origin += state.frame.LeftTop() - state.scroll;
    }
    return origin;
}

// A view shows only if neither it nor any ancestor has a hide count above zero.
bool BView::Internal::IsVisible(const BView* view)
{
    for (const BView* each = view; each != nullptr; each = Of(each).parent) {
        if (Of(each).hiddenCount > 0)
            return false;
    }
    return true;
}

// The surface pixels on which the view can show: the surface, cut by the view's own frame and by
// the frame of every ancestor. Each frame is in its parent's coordinates, so it is shifted by that
// parent's origin, which includes the parent's scroll. With excludeChildren the frames of shown
// children are taken out, leaving what the view itself paints.
Region BView::Internal::Visible(const BView* view, bool excludeChildren)
{
    const BView::Private& state = Of(view);
    if (!IsVisible(view))
        return Region();
    IntRect area = SurfaceBounds(state);
    for (const BView* each = view; each != nullptr; each = Of(each).parent) {
        const BView* parent = Of(each).parent;
        BPoint parentOrigin = parent != nullptr ? Origin(parent) : BPoint(0, 0);
        area = area.Intersection(IntRect::Covering(Of(each).frame.OffsetByCopy(parentOrigin)));
        if (area.IsEmpty())
            return Region();
    }
    Region visible(area);
    if (excludeChildren) {
        BPoint origin = Origin(view);
        for (const BView* child : state.children) {
            // The child's own count is enough here, since this view and its ancestors were found
            // visible above. A hidden child leaves its area to the parent, which then paints it.
            if (Of(child).hiddenCount == 0)
                visible.Exclude(IntRect::Covering(Of(child).frame.OffsetByCopy(origin)));
        }
    }
    return visible;
}

// The deepest shown view under a point given in the coordinates of this view's parent, or null.
// The frame is tested before the children, so a part of a child that sticks out of its parent
// cannot be hit, just as it is not painted.
BView* BView::Internal::ViewAt(BView* view, BPoint point)
{
    const BView::Private& state = Of(view);
    if (state.hiddenCount > 0)
        return nullptr;
    IntRect frame = IntRect::Covering(state.frame);
    int32 x = int32(std::floor(point.x));
    int32 y = int32(std::floor(point.y));
    if (x < frame.left || x > frame.right || y < frame.top || y > frame.bottom)
        return nullptr;
    // From the parent's coordinates into this view's own, which is what the children's frames are
    // measured in.
    BPoint local = point - state.frame.LeftTop() + state.scroll;
    // Later children lie on top of earlier ones.
    for (auto child = state.children.rbegin(); child != state.children.rend(); ++child) {
        if (BView* found = ViewAt(*child, local))
            return found;
    }
    return view;
}

// Moves a view's edges after its parent changed size by dx and dy, then does the same for its
// descendants. The resizing mode holds one rule of four bits per edge: right in bits 0 to 3,
// bottom in 4 to 7, left in 8 to 11, top in 12 to 15. An edge moves by the full change if it
// follows the parent's far side, by half if it follows the centre, and otherwise stays.
void BView::Internal::FollowParent(BView* view, float oldParentWidth, float oldParentHeight, float dx, float dy)
{
    (void)oldParentWidth;
    (void)oldParentHeight;
    BView::Private& state = Of(view);
    uint32 mode = state.resizingMode;
    auto shift = [](uint32 rule, float delta, uint32 farRule) {
        if (rule == farRule)
            return delta;
        if (rule == kFollowRuleCenter)
            return delta / 2;
        return 0.0f;
    };
    BRect old = state.frame;
    BRect frame = old;
    // With dx 10, a view whose left edge follows left and right edge follows right grows by 10,
    // and its children are passed 10. If both edges follow the centre, each moves by 5, the width
    // stays the same, and the children are left alone.
    frame.left += shift((mode >> 8) & 0xf, dx, kFollowRuleRight);
    frame.right += shift(mode & 0xf, dx, kFollowRuleRight);
    frame.top += shift((mode >> 12) & 0xf, dy, kFollowRuleBottom);
    frame.bottom += shift((mode >> 4) & 0xf, dy, kFollowRuleBottom);
    if (frame == old)
        return;
    state.frame = frame;
    float childDx = frame.Width() - old.Width();
    float childDy = frame.Height() - old.Height();
    if (childDx != 0 || childDy != 0) {
        // The children are laid out before this view's own hooks run, so FrameResized sees them in
        // their new places. Nothing is invalidated here; ChangeFrame does that once for the area
        // of the view whose change started the walk.
        for (BView* child : state.children)
            FollowParent(child, old.Width(), old.Height(), childDx, childDy);
    }
    if (state.window != nullptr && (state.flags & B_FRAME_EVENTS)) {
        if (frame.LeftTop() != old.LeftTop())
            view->FrameMoved(frame.LeftTop());
        if (childDx != 0 || childDy != 0)
            view->FrameResized(frame.Width(), frame.Height());
    }
}

// Fills a region given in surface pixels, hence the painter origin of (0, 0). Unlike PaintArea it
// does not report the change to the window; Update adds the area to its own changed region
// instead.
void BView::Internal::FillSurface(BView* view, const Region& area, rgb_color color)
{
    BView::Private& state = Of(view);
    PaintSurface surface;
    if (!DrawableSurface(state, &surface))
        return;
    for (const IntRect& piece : area.Rects()) {
        Painter painter(surface, ToPixelRect(piece), BPoint(0, 0));
        painter.FillRect(piece.ToRect(), color);
    }
}

// Repaints the invalid part of a view and its subtree, parents before children and earlier
// siblings before later ones, so that later views end up on top. The area painted is added to
// changed for the caller.
void BView::Internal::Update(BView* view, const Region& invalid, Region* changed)
{
    BView::Private& state = Of(view);
    if (state.hiddenCount > 0)
        return;
    Region area = Visible(view, true);
    area.IntersectWith(invalid);
    if (!area.IsEmpty()) {
        // A transparent view colour skips the erasing, so whatever was painted below stays. Any
        // other colour is made opaque, so that old pixels cannot shine through.
        if (state.viewColor != B_TRANSPARENT_32_BIT) {
            rgb_color erase = state.viewColor;
            erase.alpha = 255;
            FillSurface(view, area, erase);
        }
        if (state.flags & B_WILL_DRAW) {
            // Draw gets only the bounding rectangle, in view coordinates, while the exact region
            // is kept in updateClip. If two opposite corners are invalid, the rectangle spans the
            // whole view, yet PaintArea still limits drawing to the corners.
            IntRect bounds = area.Bounds();
            BPoint origin = Origin(view);
            BRect update(float(bounds.left) - origin.x, float(bounds.top) - origin.y, float(bounds.right) - origin.x,
                float(bounds.bottom) - origin.y);
            state.updateClip = &area;
            view->Draw(update);
            // updateClip points at a local variable, so it has to be cleared before this function
            // returns; a later drawing call would otherwise read a region that is gone.
            state.updateClip = nullptr;
        }
        changed->Include(area);
    }
    // Draw may have changed the children.
    std::vector<BView*> children = state.children;
    for (BView* child : children) {
        if (Of(child).parent == view)
            Update(child, invalid, changed);
    }
}

// The next shown view with B_NAVIGABLE in tree order, wrapping round at both ends. If current is
// not among them, the search starts at the first or, going backward, at the last. With a single
// candidate the answer may be current itself.
BView* BView::Internal::NextNavigable(const std::vector<BView*>& tops, BView* current, bool forward)
{
    std::vector<BView*> order;
    for (BView* top : tops) {
        ForEachInTree(top, [&](BView* each) {
            if ((Of(each).flags & B_NAVIGABLE) && IsVisible(each))
                order.push_back(each);
        });
    }
    if (order.empty())
        return nullptr;
    auto found = std::find(order.begin(), order.end(), current);
    if (found == order.end())
        return forward ? order.front() : order.back();
    size_t index = size_t(found - order.begin());
    size_t count = order.size();
    // Going backward adds count before subtracting, because an unsigned index of 0 minus 1 would
    // wrap to a huge number: with three views, index 0 leads to (0 + 3 - 1) % 3 = 2.
    return order[forward ? (index + 1) % count : (index + count - 1) % count];
}

// Construction.

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name)
    , mPrivate(new Private)
{
    mPrivate->frame = frame;
    mPrivate->resizingMode = resizingMode;
    mPrivate->flags = flags;
}

// By now the subclass's part is destroyed, so if leaving the tree runs detach hooks on this view,
// BView's own empty versions are called. A subclass that must act on detaching has to be removed
// before it is deleted.
BView::~BView()
{
    // A view deleted while still in a tree leaves it first, as RemoveSelf
    // would.
    if (mPrivate->parent != nullptr || mPrivate->window != nullptr || mPrivate->bitmap != nullptr)
        RemoveSelf();
    // A view owns its children, and those still in its list are deleted with it. They have no
    // owner any more at this point, and each loses its parent pointer before DeleteTree takes it.
    std::vector<BView*> children;
    children.swap(mPrivate->children);
    for (BView* child : children) {
        Internal::Of(child).parent = nullptr;
        Internal::DeleteTree(child);
    }
    delete mPrivate;
}

void BView::AttachedToWindow()
{
}

void BView::AllAttached()
{
}

void BView::DetachedFromWindow()
{
}

void BView::AllDetached()
{
}

void BView::Draw(BRect)
{
}

void BView::MouseDown(BPoint)
{
}

void BView::MouseUp(BPoint)
{
}

void BView::MouseMoved(BPoint, uint32, const BMessage*)
{
}

// By default only a lone Tab does anything: it moves the focus to the next navigable view of the
// window. An override that still wants this must pass the keys it does not use on to this version.
void BView::KeyDown(const char* bytes, int32 numBytes)
{
    if (bytes == nullptr || numBytes != 1 || bytes[0] != B_TAB || mPrivate->window == nullptr)
        return;
    // Shift-Tab goes backward; the key's own message says whether Shift
    // was down, the keyboard's state now is the fallback.
    bool backward = (modifiers() & B_SHIFT_KEY) != 0;
    BMessage* current = mPrivate->window->CurrentMessage();
    int32 keyModifiers = 0;
    if (current != nullptr && current->FindInt32("modifiers", &keyModifiers) == B_OK)
        backward = (uint32(keyModifiers) & B_SHIFT_KEY) != 0;
    BView* next = Internal::NextNavigable(BWindow::Internal::Of(mPrivate->window).tops, this, !backward);
    if (next != nullptr && next != this)
        next->MakeFocus(true);
}

void BView::KeyUp(const char*, int32)
{
}

void BView::FrameResized(float, float)
{
}

void BView::FrameMoved(BPoint)
{
}

void BView::WindowActivated(bool)
{
}

// Takes or gives up the window's focus; without a window it does nothing, and giving up a focus
// the view does not have changes nothing. The old focus view is told through its own virtual
// MakeFocus before the new one is set, so overrides see the loss first. An override must call this
// version, or the focus does not move.
void BView::MakeFocus(bool focus)
{
    BWindow* window = mPrivate->window;
    if (window == nullptr)
        return;
    BView* current = window->CurrentFocus();
    if (focus) {
        if (current == this)
            return;
        if (current != nullptr)
            current->MakeFocus(false);
        BWindow::Internal::SetFocus(window, this);
    } else if (current == this) {
        BWindow::Internal::SetFocus(window, nullptr);
    }
}

namespace {

// The scroll bar of that direction that the wheel moves for view: the view
// itself when it is one, a scroll view's own, or a bar beside the view
// (one of its parent's children) that scrolls it.
BScrollBar* WheelBar(BView* view, orientation direction)
{
    // A scroll bar answers for itself alone: under a wheel turn in the other direction it gives
    // null, and the bars beside it are not looked at.
    if (auto* bar = dynamic_cast<BScrollBar*>(view))
        return bar->Orientation() == direction ? bar : nullptr;
    if (auto* scroll = dynamic_cast<BScrollView*>(view))
        return scroll->ScrollBar(direction);
    BView* parent = view->Parent();
    for (int32 i = 0; parent != nullptr && i < parent->CountChildren(); i++) {
        auto* bar = dynamic_cast<BScrollBar*>(parent->ChildAt(i));
        if (bar != nullptr && bar->Target() == view && bar->Orientation() == direction)
            return bar;
    }
    return nullptr;
}

// Moves the bar by the wheel's steps: three small steps a step, a large
// step with Shift held. A bar whose small step was never set (1 pixel)
// moves by lines of 16 pixels.
void TurnWheel(BScrollBar* bar, float steps, uint32 modifiers)
{
    if (bar == nullptr || steps == 0 || !std::isfinite(steps))
        return;
    float smallStep = 0;
    float largeStep = 0;
    bar->GetSteps(&smallStep, &largeStep);
    // One wheel step with a small step of 1 moves 3 * 16 = 48 pixels; with a small step of 10 it
    // moves 30. With Shift the large step is used as it is.
    float line = smallStep > 1 ? smallStep : 16;
    float distance = (modifiers & B_SHIFT_KEY) != 0 ? steps * largeStep : steps * 3 * line;
    bar->SetValue(bar->Value() + distance);
}

}

void BView::MessageReceived(BMessage* message)
{
    if (message->what == B_MOUSE_WHEEL_CHANGED) {
        float dx = 0;
        float dy = 0;
        int32 modifiers = 0;
        message->FindFloat("be:wheel_delta_x", &dx);
        message->FindFloat("be:wheel_delta_y", &dy);
        message->FindInt32("modifiers", &modifiers);
        // The nearest view, from this one up, that a bar scrolls.
        for (BView* view = this; view != nullptr; view = view->Parent()) {
            // The first view with a bar in either turned direction gets the whole turn. A diagonal
            // turn is not split, so a direction for which that view has no bar is dropped rather
            // than passed to an ancestor.
            BScrollBar* vertical = dy != 0 ? WheelBar(view, B_VERTICAL) : nullptr;
            BScrollBar* horizontal = dx != 0 ? WheelBar(view, B_HORIZONTAL) : nullptr;
            if (vertical == nullptr && horizontal == nullptr)
                continue;
            TurnWheel(vertical, dy, uint32(modifiers));
            TurnWheel(horizontal, dx, uint32(modifiers));
            return;
        }
        // A wheel turn that no bar takes ends here and does not go on to BHandler.
        return;
    }
    BHandler::MessageReceived(message);
}

// Takes over a child that has no parent, window or bitmap; any other child, null, or an ancestor
// of this view is ignored without a sign to the caller. The child goes in just below before, or on
// top of all the others when before is null or not a child of this view.
void BView::AddChild(BView* child, BView* before)
{
    if (child == nullptr || child == this || Internal::Of(child).parent != nullptr
        || Internal::Of(child).window != nullptr || Internal::Of(child).bitmap != nullptr)
        return;
    // A view cannot become its own descendant.
    for (BView* each = this; each != nullptr; each = Internal::Of(each).parent) {
        if (each == child)
            return;
    }
    auto& children = mPrivate->children;
    auto position = std::find(children.begin(), children.end(), before);
    children.insert(position, child);
    // Linked before attaching, so that the child's hooks can already reach its parent. Invalidate
    // comes last because it needs the window that Attach sets; in a bitmap it does nothing.
    Internal::Of(child).parent = this;
    if (mPrivate->window != nullptr || mPrivate->bitmap != nullptr)
        Internal::Attach(child, mPrivate->window, mPrivate->bitmap);
    child->Invalidate();
}

// Unlinks a child without deleting it; the caller owns it afterwards. False means it was not a
// child of this view.
bool BView::RemoveChild(BView* child)
{
    if (child == nullptr || Internal::Of(child).parent != this)
        return false;
    Region area;
    if (mPrivate->window != nullptr) {
        // Measured while the child is still linked and attached, since Visible needs the chain of
        // parents and the window. The hooks follow, also before the unlinking.
        area = Internal::Visible(child, false);
        Internal::CallDetachHooks(child);
    }
    auto& children = mPrivate->children;
    // Looked up only after the hooks have run, because a hook may have changed the list and made
    // an earlier position invalid.
    auto found = std::find(children.begin(), children.end(), child);
    if (found != children.end())
        children.erase(found);
    Internal::Of(child).parent = nullptr;
    BWindow* window = mPrivate->window;
    Internal::ForgetOwner(child);
    if (window != nullptr)
        BWindow::Internal::Invalidate(window, area);
    return true;
}

// The parent is asked first, since a nested view has its window or bitmap pointer set as well.
// Only a top view, which has no parent, is removed by its window or bitmap. False means it was in
// no tree.
bool BView::RemoveSelf()
{
    if (mPrivate->parent != nullptr)
        return mPrivate->parent->RemoveChild(this);
    if (mPrivate->window != nullptr)
        return mPrivate->window->RemoveChild(this);
    if (mPrivate->bitmap != nullptr)
        return mPrivate->bitmap->RemoveChild(this);
    return false;
}

int32 BView::CountChildren() const
{
    return int32(mPrivate->children.size());
}

BView* BView::ChildAt(int32 index) const
{
    if (index < 0 || index >= CountChildren())
        return nullptr;
    return mPrivate->children[size_t(index)];
}

// Null for the last child and also for a top view, because the window's own list of views is not
// consulted.
BView* BView::NextSibling() const
{
    if (mPrivate->parent == nullptr)
        return nullptr;
    auto& siblings = Internal::Of(mPrivate->parent).children;
    auto found = std::find(siblings.begin(), siblings.end(), this);
    if (found == siblings.end() || found + 1 == siblings.end())
        return nullptr;
    return *(found + 1);
}

BView* BView::PreviousSibling() const
{
    if (mPrivate->parent == nullptr)
        return nullptr;
    auto& siblings = Internal::Of(mPrivate->parent).children;
    auto found = std::find(siblings.begin(), siblings.end(), this);
    if (found == siblings.end() || found == siblings.begin())
        return nullptr;
    return *(found - 1);
}

// Searches this view first, then its children depth first, and returns the first match. Where
// names repeat, the earlier view hides the later one.
BView* BView::FindView(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    if (Name() != nullptr && std::strcmp(Name(), name) == 0)
        return const_cast<BView*>(this);
    for (BView* child : mPrivate->children) {
        if (BView* found = child->FindView(name))
            return found;
    }
    return nullptr;
}

BView* BView::Parent() const
{
    return mPrivate->parent;
}

BWindow* BView::Window() const
{
    return mPrivate->window;
}

// Geometry.

BRect BView::Bounds() const
{
    // The part of the view's coordinates that shows in its frame. A frame of (10, 10, 109, 59)
    // scrolled to (0, 20) gives (0, 20, 99, 69).
    BRect frame = mPrivate->frame;
    return BRect(mPrivate->scroll.x, mPrivate->scroll.y, mPrivate->scroll.x + frame.Width(),
        mPrivate->scroll.y + frame.Height());
}

BRect BView::Frame() const
{
    return mPrivate->frame;
}

namespace {

// The surface area a view covers, within its parent's visible area.
Region CoveredArea(BView* view)
{
    // Differs from Visible in leaving out the view's own hide count. Hide and Show need the area
    // the view takes up whichever state it is in; a hidden ancestor still makes it empty.
    BView::Private& state = BView::Internal::Of(view);
    if (state.window == nullptr)
        return Region();
    BPoint parentOrigin = state.parent != nullptr ? BView::Internal::Origin(state.parent) : BPoint(0, 0);
    Region area(IntRect::Covering(state.frame.OffsetByCopy(parentOrigin)));
    if (state.parent != nullptr)
        area.IntersectWith(BView::Internal::Visible(state.parent, false));
    else
        area.IntersectWith(SurfaceBounds(state));
    return area;
}

// The common path of moving and resizing. The area to repaint is the old place together with the
// new one, so it is measured on both sides of the frame change. The view's hooks come last, when
// its children are laid out and the area is already invalidated.
void ChangeFrame(BView* view, BRect frame)
{
    BView::Private& state = BView::Internal::Of(view);
    BRect old = state.frame;
    if (frame == old)
        return;
    Region area = CoveredArea(view);
    state.frame = frame;
    area.Include(CoveredArea(view));
    float dx = frame.Width() - old.Width();
    float dy = frame.Height() - old.Height();
    if (dx != 0 || dy != 0) {
        // A copy, because FollowParent may call hooks that add or remove children while this loop
        // runs.
        std::vector<BView*> children = state.children;
        for (BView* child : children)
            BView::Internal::FollowParent(child, old.Width(), old.Height(), dx, dy);
    }
    if (state.window != nullptr) {
        BWindow::Internal::Invalidate(state.window, area);
        if (state.flags & B_FRAME_EVENTS) {
            if (frame.LeftTop() != old.LeftTop())
                view->FrameMoved(frame.LeftTop());
            if (dx != 0 || dy != 0)
                view->FrameResized(frame.Width(), frame.Height());
        }
    }
}

}

void BView::MoveTo(BPoint where)
{
    BRect frame = mPrivate->frame;
    ChangeFrame(this, frame.OffsetToCopy(where));
}

void BView::MoveTo(float x, float y)
{
    MoveTo(BPoint(x, y));
}

void BView::MoveBy(float dx, float dy)
{
    MoveTo(mPrivate->frame.LeftTop() + BPoint(dx, dy));
}

void BView::ResizeTo(float width, float height)
{
    BRect frame = mPrivate->frame;
    // Width and height run from edge to edge, so on whole coordinates ResizeTo(99, 49) covers 100
    // by 50 pixels.
    frame.right = frame.left + width;
    frame.bottom = frame.top + height;
    ChangeFrame(this, frame);
}

void BView::ResizeBy(float dx, float dy)
{
    ResizeTo(mPrivate->frame.Width() + dx, mPrivate->frame.Height() + dy);
}

// Makes where the view's left top visible point; no limits are applied. The children move along
// without any change to their frames, so their area is repainted too and no frame hook is called.
void BView::ScrollTo(BPoint where)
{
    if (where == mPrivate->scroll)
        return;
    mPrivate->scroll = where;
    if (mPrivate->window != nullptr)
        BWindow::Internal::Invalidate(mPrivate->window, Internal::Visible(this, false));
}

void BView::ScrollBy(float dx, float dy)
{
    ScrollTo(mPrivate->scroll + BPoint(dx, dy));
}

void BView::ConvertToParent(BPoint* point) const
{
    *point = ConvertToParent(*point);
}

BPoint BView::ConvertToParent(BPoint point) const
{
    // With a frame at (10, 10) and a scroll of (0, 20), the point (5, 25) becomes (15, 15).
    // ConvertFromParent undoes exactly this.
    return point + mPrivate->frame.LeftTop() - mPrivate->scroll;
}

void BView::ConvertFromParent(BPoint* point) const
{
    *point = ConvertFromParent(*point);
}

BPoint BView::ConvertFromParent(BPoint point) const
{
    return point - mPrivate->frame.LeftTop() + mPrivate->scroll;
}

void BView::ConvertToParent(BRect* rect) const
{
    *rect = ConvertToParent(*rect);
}

BRect BView::ConvertToParent(BRect rect) const
{
    return rect.OffsetByCopy(mPrivate->frame.LeftTop() - mPrivate->scroll);
}

void BView::ConvertFromParent(BRect* rect) const
{
    *rect = ConvertFromParent(*rect);
}

BRect BView::ConvertFromParent(BRect rect) const
{
    return rect.OffsetByCopy(mPrivate->scroll - mPrivate->frame.LeftTop());
}

namespace {

// What to add to a view's coordinates to get screen coordinates: its origin on the surface plus
// the left top of the window's frame. Without a window the result is relative to the top of the
// view's own tree.
BPoint ScreenOffset(const BView* view)
{
    BPoint offset = BView::Internal::Origin(view);
    if (BWindow* window = view->Window())
        offset += window->Frame().LeftTop();
    return offset;
}

}

void BView::ConvertToScreen(BPoint* point) const
{
    *point = ConvertToScreen(*point);
}

BPoint BView::ConvertToScreen(BPoint point) const
{
    return point + ScreenOffset(this);
}

void BView::ConvertFromScreen(BPoint* point) const
{
    *point = ConvertFromScreen(*point);
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
    return point - ScreenOffset(this);
}

void BView::ConvertToScreen(BRect* rect) const
{
    *rect = ConvertToScreen(*rect);
}

BRect BView::ConvertToScreen(BRect rect) const
{
    return rect.OffsetByCopy(ScreenOffset(this));
}

void BView::ConvertFromScreen(BRect* rect) const
{
    *rect = ConvertFromScreen(*rect);
}

BRect BView::ConvertFromScreen(BRect rect) const
{
    return rect.OffsetByCopy(-ScreenOffset(this));
}

// Calls to Hide add up, and a view shows again only after as many calls to Show. Only the first
// one changes the screen and has to invalidate.
void BView::Hide()
{
    bool wasShown = mPrivate->hiddenCount == 0;
    Region area = wasShown ? CoveredArea(this) : Region();
    ++mPrivate->hiddenCount;
    if (wasShown && mPrivate->window != nullptr) {
        BView* focus = mPrivate->window->CurrentFocus();
        // If the focus is this view or lies anywhere below it, the window loses its focus, so that
        // keys do not go to a view the user cannot see.
        for (BView* each = focus; each != nullptr; each = Internal::Of(each).parent) {
            if (each == this) {
                BWindow::Internal::SetFocus(mPrivate->window, nullptr);
                break;
            }
        }
        BWindow::Internal::Invalidate(mPrivate->window, area);
    }
}

void BView::Show()
{
    // A Show without a matching Hide is ignored, which keeps the count from falling below zero and
    // a later Hide from failing to hide.
    if (mPrivate->hiddenCount == 0)
        return;
    if (--mPrivate->hiddenCount == 0 && mPrivate->window != nullptr)
        BWindow::Internal::Invalidate(mPrivate->window, CoveredArea(this));
}

bool BView::IsHidden() const
{
    return !Internal::IsVisible(this);
}

uint32 BView::Flags() const
{
    return mPrivate->flags;
}

void BView::SetFlags(uint32 flags)
{
    mPrivate->flags = flags;
}

uint32 BView::ResizingMode() const
{
    return mPrivate->resizingMode;
}

void BView::SetResizingMode(uint32 mode)
{
    mPrivate->resizingMode = mode;
}

bool BView::IsFocus() const
{
    return mPrivate->window != nullptr && mPrivate->window->CurrentFocus() == this;
}

// Colours and the pen.

void BView::SetViewColor(rgb_color color)
{
    // Used the next time the view is erased. Nothing is repainted here, so a change at run time
    // needs an Invalidate to become visible.
    mPrivate->viewColor = color;
}

void BView::SetViewColor(uchar red, uchar green, uchar blue, uchar alpha)
{
    SetViewColor(rgb_color { red, green, blue, alpha });
}

rgb_color BView::ViewColor() const
{
    return mPrivate->viewColor;
}

void BView::SetHighColor(rgb_color color)
{
    mPrivate->highColor = color;
}

void BView::SetHighColor(uchar red, uchar green, uchar blue, uchar alpha)
{
    SetHighColor(rgb_color { red, green, blue, alpha });
}

rgb_color BView::HighColor() const
{
    return mPrivate->highColor;
}

void BView::SetLowColor(rgb_color color)
{
    mPrivate->lowColor = color;
}

void BView::SetLowColor(uchar red, uchar green, uchar blue, uchar alpha)
{
    SetLowColor(rgb_color { red, green, blue, alpha });
}

rgb_color BView::LowColor() const
{
    return mPrivate->lowColor;
}

void BView::MovePenTo(BPoint where)
{
    mPrivate->pen = where;
}

void BView::MovePenTo(float x, float y)
{
    MovePenTo(BPoint(x, y));
}

void BView::MovePenBy(float dx, float dy)
{
    mPrivate->pen += BPoint(dx, dy);
}

BPoint BView::PenLocation() const
{
    return mPrivate->pen;
}

// Shapes.

void BView::FillRect(BRect rect, pattern fill)
{
    if (!rect.IsValid())
        return;
    rgb_color high = mPrivate->highColor;
    rgb_color low = mPrivate->lowColor;
    if (IsSolid(fill, 0xff) || IsSolid(fill, 0)) {
        rgb_color color = IsSolid(fill, 0xff) ? high : low;
        PaintArea(this, AreaOf(this, rect), [&](Painter& painter) { painter.FillRect(rect, color); });
        return;
    }
    // A two-colour pattern, aligned to the view's coordinates: runs of
    // equal bits in each row, limited to the pixels that can show.
    IntRect area = AreaOf(this, rect).Intersection(Internal::Visible(this, true).Bounds());
    // The area was limited to the visible bounds first, so that the loops below do not run over
    // millions of pixels of a huge rectangle.
    if (area.IsEmpty())
        return;
    BPoint origin = Internal::Origin(this);
    int32 originX = int32(std::floor(origin.x));
    int32 originY = int32(std::floor(origin.y));
    PaintArea(this, area, [&](Painter& painter) {
        for (int32 y = area.top; y <= area.bottom; ++y) {
            // Counting from the view's origin lets the pattern move with the view and join up
            // between separate fills. The unsigned cast makes the mask work left of and above the
            // origin: -1 & 7 gives 7, the last row.
            uint8 bits = fill.data[uint32(y - originY) & 7];
            int32 runStart = area.left;
            auto bitAt = [&](int32 x) { return (bits >> (7 - (uint32(x - originX) & 7))) & 1; };
            // Goes one pixel past the right edge to flush the last run. With bits 0xf0 and pixels
            // 0 to 9 from the origin, the runs are 0 to 3 high, 4 to 7 low and 8 to 9 high, the
            // last painted when x reaches 10.
            for (int32 x = area.left; x <= area.right + 1; ++x) {
                if (x <= area.right && bitAt(x) == bitAt(runStart))
                    continue;
                rgb_color color = bitAt(runStart) ? high : low;
                // Back into view coordinates, because the painter adds the origin itself.
                painter.FillRect(BRect(float(runStart) - origin.x, float(y) - origin.y, float(x - 1) - origin.x,
                                     float(y) - origin.y),
                    color);
                runStart = x;
            }
        }
    });
}

void BView::StrokeRect(BRect rect, pattern stroke)
{
    if (!rect.IsValid())
        return;
    FillRect(BRect(rect.left, rect.top, rect.right, rect.top), stroke);
    if (std::floor(rect.bottom) != std::floor(rect.top))
        FillRect(BRect(rect.left, rect.bottom, rect.right, rect.bottom), stroke);
    // The sides leave out the top and bottom rows, so the corners are not painted twice. They
    // exist only from three rows on: top 0 and bottom 1 need none, while bottom 2 leaves row 1 for
    // them.
    if (std::floor(rect.bottom) - std::floor(rect.top) >= 2) {
        FillRect(BRect(rect.left, rect.top + 1, rect.left, rect.bottom - 1), stroke);
        if (std::floor(rect.right) != std::floor(rect.left))
            FillRect(BRect(rect.right, rect.top + 1, rect.right, rect.bottom - 1), stroke);
    }
}

void BView::StrokeLine(BPoint to, pattern stroke)
{
    StrokeLine(mPrivate->pen, to, stroke);
}

void BView::StrokeLine(BPoint from, BPoint to, pattern stroke)
{
    // The pen moves to the end point even when nothing can be drawn, so a chain of StrokeLine
    // calls keeps its shape.
    mPrivate->pen = to;
    BRect box(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x), std::max(from.y, to.y));
    if (!box.IsValid())
        return;
    bool solidHigh = IsSolid(stroke, 0xff);
    if (solidHigh || IsSolid(stroke, 0)) {
        rgb_color color = solidHigh ? mPrivate->highColor : mPrivate->lowColor;
        PaintArea(this, AreaOf(this, box), [&](Painter& painter) { painter.StrokeLine(from, to, color); });
        return;
    }
    // A two-colour pattern: straight lines are thin rectangles; other lines
    // take the pattern's colour pixel by pixel along Bresenham's steps.
    if (std::floor(from.x) == std::floor(to.x) || std::floor(from.y) == std::floor(to.y)) {
        FillRect(box, stroke);
        return;
    }
    constexpr double kMaxSteps = 1 << 20;
    double spanX = std::floor(double(to.x)) - std::floor(double(from.x));
    double spanY = std::floor(double(to.y)) - std::floor(double(from.y));
    // Bounds the number of pixels collected below. Written as a negated test so that spans that
    // are not numbers, which fail every comparison, are refused as well.
    if (!(std::fabs(spanX) <= kMaxSteps && std::fabs(spanY) <= kMaxSteps))
        return;
    int32 x = int32(std::floor(from.x));
    int32 y = int32(std::floor(from.y));
    int32 dx = int32(std::fabs(spanX));
    // dy is kept negative, so that a single error term serves every slope and direction. From (0,
    // 0) to (3, 1), dx is 3, dy is -1 and the error starts at 2; the steps give (0, 0), (1, 0),
    // (2, 1) and (3, 1).
    int32 dy = -int32(std::fabs(spanY));
    int32 stepX = spanX > 0 ? 1 : -1;
    int32 stepY = spanY > 0 ? 1 : -1;
    rgb_color high = mPrivate->highColor;
    rgb_color low = mPrivate->lowColor;
    // The pixels are collected once up front, since PaintArea may run its callback several times,
    // once for each visible piece.
    std::vector<std::pair<BPoint, bool>> pixels;
    for (int32 error = dx + dy;;) {
        bool set = (stroke.data[uint32(y) & 7] >> (7 - (uint32(x) & 7))) & 1;
        pixels.push_back({ BPoint(float(x), float(y)), set });
        // Both ends are drawn: the pixel is stored before this test, so a line always includes the
        // one that holds the end point.
        if (x == int32(std::floor(to.x)) && y == int32(std::floor(to.y)))
            break;
        int32 doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x += stepX;
        }
        if (doubled <= dx) {
            error += dx;
            y += stepY;
        }
    }
    PaintArea(this, AreaOf(this, box), [&](Painter& painter) {
        for (const auto& [point, set] : pixels)
            painter.FillRect(BRect(point, point), set ? high : low);
    });
}

// Text.

void BView::DrawString(const char* string, escapement_delta* delta)
{
    DrawString(string, mPrivate->pen, delta);
}

void BView::DrawString(const char* string, BPoint where, escapement_delta* delta)
{
    if (string == nullptr)
        return;
    size_t length = std::strlen(string);
    // Lengths are int32 from here on, so a longer string is cut rather than wrapped to a negative
    // length.
    DrawString(string, int32(std::min<size_t>(length, size_t(INT32_MAX))), where, delta);
}

void BView::DrawString(const char* string, int32 length, BPoint where, escapement_delta*)
{
    if (string == nullptr || length <= 0)
        return;
    const BFont& font = mPrivate->font;
    float width = font.StringWidth(string, length);
    // where is the left end of the baseline. The pen advances by the text's width even if nothing
    // shows, so calls without a position continue one another. The escapement argument has no
    // effect.
    mPrivate->pen = where + BPoint(width, 0);
    font_height height;
    font.GetHeight(&height);
    // Glyphs may reach a little past their advance and their ascent.
    float margin = font.Size() + 2;
    BRect box(where.x - margin, where.y - height.ascent - margin, where.x + width + margin,
        where.y + height.descent + margin);
    rgb_color color = mPrivate->highColor;
    PaintArea(this, AreaOf(this, box),
        [&](Painter& painter) { painter.DrawString(string, length, where, color, font); });
}

// Replaces the whole font whatever the second argument says, and ignores null. Text already drawn
// stays as it is until the next update.
void BView::SetFont(const BFont* font, uint32)
{
    if (font != nullptr)
        mPrivate->font = *font;
}

void BView::GetFont(BFont* font) const
{
    if (font != nullptr)
        *font = mPrivate->font;
}

void BView::SetFontSize(float size)
{
    mPrivate->font.SetSize(size);
}

void BView::GetFontHeight(font_height* height) const
{
    if (height != nullptr)
        mPrivate->font.GetHeight(height);
}

float BView::StringWidth(const char* string) const
{
    return string == nullptr ? 0 : mPrivate->font.StringWidth(string);
}

float BView::StringWidth(const char* string, int32 length) const
{
    return string == nullptr || length <= 0 ? 0 : mPrivate->font.StringWidth(string, length);
}

// Bitmaps.

void BView::DrawBitmap(const BBitmap* bitmap)
{
    if (bitmap != nullptr)
        DrawBitmap(bitmap, mPrivate->pen);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
    if (bitmap == nullptr)
        return;
    BRect bounds = bitmap->Bounds();
    DrawBitmap(bitmap, bounds, bounds.OffsetToCopy(where));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect destination)
{
    if (bitmap != nullptr)
        DrawBitmap(bitmap, bitmap->Bounds(), destination);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
    // A bitmap drawn into itself through its own view would read pixels as
    // they are overwritten.
    if (bitmap == nullptr || !bitmap->IsValid() || bitmap == mPrivate->bitmap || !source.IsValid()
        || !destination.IsValid())
        return;
    // The painter indexes the bitmap's pixels from its bounds' left top.
    BRect bounds = bitmap->Bounds();
    // With bounds starting at (10, 10), a source starting at (12, 10) becomes pixels starting at
    // (2, 0).
    BRect pixels = source.OffsetByCopy(-bounds.left, -bounds.top);
    PaintArea(this, AreaOf(this, destination),
        [&](Painter& painter) { painter.DrawBitmap(*bitmap, pixels, destination); });
}

// The Async forms draw at once, exactly as the plain ones do, so the bitmap may be changed as soon
// as they return.
void BView::DrawBitmapAsync(const BBitmap* bitmap)
{
    DrawBitmap(bitmap);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BPoint where)
{
    DrawBitmap(bitmap, where);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BRect destination)
{
    DrawBitmap(bitmap, destination);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BRect source, BRect destination)
{
    DrawBitmap(bitmap, source, destination);
}

// Updates.

void BView::Invalidate()
{
    Invalidate(Bounds());
}

void BView::Invalidate(BRect rect)
{
    BWindow* window = mPrivate->window;
    if (window == nullptr || !window->IsLocked() || !rect.IsValid())
        return;
    // Includes the children's area, so the views lying inside rect are repainted along with this
    // one. Without a window or its lock the call has no effect.
    Region area = Internal::Visible(this, false);
    area.IntersectWith(AreaOf(this, rect));
    BWindow::Internal::Invalidate(window, area);
}

void BView::Flush() const
{
    if (mPrivate->window != nullptr && mPrivate->window->IsLocked())
        BWindow::Internal::Present(mPrivate->window, false);
}

void BView::Sync() const
{
    if (mPrivate->window != nullptr && mPrivate->window->IsLocked())
        BWindow::Internal::Present(mPrivate->window, true);
}

// Reports the pointer as it is now, in this view's coordinates, and the buttons held. Either
// result may be null if not wanted; the last argument has no effect.
void BView::GetMouse(BPoint* location, uint32* buttons, bool)
{
    BPoint screen;
    uint32 held = 0;
    // Without a display running there is no pointer to ask about, and a
    // view in a bitmap must not start one.
    if (zevrin::display::Display::IsRunning())
        zevrin::display::Display::Get().GetMouse(&screen, &held);
    if (location != nullptr)
        *location = ConvertFromScreen(screen);
    if (buttons != nullptr)
        *buttons = held;
}

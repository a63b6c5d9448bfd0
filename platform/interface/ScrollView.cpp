/*
 * Builds a view just large enough for a target, its border and the requested scroll bars, then
 * lays them out as children. The constructor does all the placing; afterwards the bars scroll the
 * target directly, and this view only paints the border, the corner and the focus outline.
 */
#include "platform/interface/ScrollView.h"

#include "platform/interface/ListView.h"
#include "platform/interface/detail/ControlLook.h"

namespace look = zevrin::look;

namespace {

// With a border of 2 and both bars, a target at (0, 0, 99, 49) gives (-2, -2, 115, 65). A null
// target counts as a single pixel at the origin.
BRect OuterFrame(BView* target, bool horizontal, bool vertical, float border)
{
    BRect frame = target != nullptr ? target->Frame() : BRect(0, 0, 0, 0);
    frame.InsetBy(-border, -border);
    if (vertical)
        frame.right += B_V_SCROLL_BAR_WIDTH;
    if (horizontal)
        frame.bottom += B_H_SCROLL_BAR_HEIGHT;
    return frame;
}

} // namespace

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags, bool horizontal,
    bool vertical, border_style border)
    : BView(OuterFrame(target, horizontal, vertical, BorderSize(border)), name, resizingMode,
        flags | B_WILL_DRAW | B_FRAME_EVENTS)
    , mTarget(target)
    , mHorizontal(nullptr)
    , mVertical(nullptr)
    , mBorder(border)
{
    SetViewColor(look::PanelColor());
    float size = BorderSize(border);
    BRect inner(size, size, size, size);
    if (target != nullptr) {
        BRect targetFrame = target->Frame();
        // The base class has already taken its frame from the target's old position, so this move
        // into the border leaves the target at the same place in the parent.
        target->MoveTo(size, size);
        inner.right = size + targetFrame.Width();
        inner.bottom = size + targetFrame.Height();
        AddChild(target);
    }
    if (vertical) {
        // Starts one pixel past the target, as coordinates are inclusive: an inner right of 101
        // puts the bar at 102 to 115.
        BRect frame(inner.right + 1, inner.top, inner.right + B_V_SCROLL_BAR_WIDTH, inner.bottom);
        // The range is empty at first, so the bar shows no thumb until SetRange gives it one.
        mVertical = new BScrollBar(frame, "_VSB_", target, 0, 0, B_VERTICAL);
        AddChild(mVertical);
    }
    if (horizontal) {
        BRect frame(inner.left, inner.bottom + 1, inner.right, inner.bottom + B_H_SCROLL_BAR_HEIGHT);
        mHorizontal = new BScrollBar(frame, "_HSB_", target, 0, 0, B_HORIZONTAL);
        AddChild(mHorizontal);
    }
    // Comes last, so that the list already finds the bars through ScrollBar. The cast yields null
    // for a null target or another kind of view.
    if (BListView* list = dynamic_cast<BListView*>(target))
        list->TargetedByScrollView(this);
}

BScrollView::~BScrollView() = default;

void BScrollView::Draw(BRect)
{
    BRect bounds = Bounds();
    switch (mBorder) {
    case B_FANCY_BORDER:
        look::DrawSunkenFrame(this, bounds);
        break;
    case B_PLAIN_BORDER:
        SetHighColor(look::Tint(look::PanelColor(), 0.5f));
        StrokeRect(bounds);
        break;
    case B_NO_BORDER:
        break;
    }
    // The corner between two scroll bars.
    if (mHorizontal != nullptr && mVertical != nullptr) {
        // The bars' frames are in this view's coordinates, so the corner takes its x from the
        // vertical bar and its y from the horizontal one.
        BRect corner(mVertical->Frame().left, mHorizontal->Frame().top, mVertical->Frame().right,
            mHorizontal->Frame().bottom);
        SetHighColor(look::PanelColor());
        FillRect(corner);
    }
    if (mTarget != nullptr && mTarget->IsFocus() && mBorder != B_NO_BORDER)
        look::DrawFocusOutline(this, bounds);
}

BScrollBar* BScrollView::ScrollBar(orientation direction) const
{
    return direction == B_VERTICAL ? mVertical : mHorizontal;
}

BView* BScrollView::Target() const
{
    return mTarget;
}

border_style BScrollView::Border() const
{
    return mBorder;
}

float BScrollView::BorderSize(border_style border)
{
    switch (border) {
    case B_FANCY_BORDER:
        return 2;
    case B_PLAIN_BORDER:
        return 1;
    case B_NO_BORDER:
        return 0;
    }
    // Reached only by a value outside the enumeration, which counts as no border.
    return 0;
}

/*
 * Turns mouse input into a value within a range and passes each change on to the target view as a
 * scroll offset. Layout is never stored: ThumbFrame derives the thumb from the bounds, range,
 * value and proportion, and drawing, hit testing and dragging all ask it. The mouse methods share
 * mTracking, the part being held, and change the value through SetValue, which redraws and calls
 * ValueChanged.
 */
#include "platform/interface/ScrollBar.h"

#include "platform/interface/detail/ControlLook.h"

#include <algorithm>
#include <cmath>

namespace look = zevrin::look;

namespace {

// The arrows are square, as long as the bar is wide; the thumb is never
// shorter than this.
constexpr float kMinThumbLength = 12;

} // namespace

// The value starts at min without a ValueChanged call, so the target is not scrolled here. A max
// below min is raised to min, which leaves an empty range and a bar without a thumb.
BScrollBar::BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
    orientation direction)
    : BView(frame, name,
        direction == B_VERTICAL ? (B_FOLLOW_TOP_BOTTOM | B_FOLLOW_RIGHT) : (B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM),
        B_WILL_DRAW | B_FRAME_EVENTS)
    , mTarget(target)
    , mOrientation(direction)
    , mMin(min)
    , mMax(std::max(min, max))
    , mValue(min)
    , mProportion(0)
    , mSmallStep(1)
    , mLargeStep(10)
    , mTracking(Part::None)
    , mDragOffset(0)
{
    SetViewColor(look::PanelColor());
}

BScrollBar::~BScrollBar() = default;

// Coordinates are inclusive, hence the added 1: bounds from 0 to 199 are 200 pixels long.
float BScrollBar::Length() const
{
    BRect bounds = Bounds();
    return mOrientation == B_VERTICAL ? bounds.Height() + 1 : bounds.Width() + 1;
}

float BScrollBar::Along(BPoint point) const
{
    return mOrientation == B_VERTICAL ? point.y - Bounds().top : point.x - Bounds().left;
}

// Returns an invalid rectangle when the arrows leave no track or the range is empty, so callers
// must be ready for one. Example: a vertical bar 14 wide and 200 long, range 0 to 100, value 50
// and proportion 0.25 has a track of 172 and a thumb of 43; it starts at 14 + floor(129 * 0.5) =
// 78 and ends at 120.
BRect BScrollBar::ThumbFrame() const
{
    BRect bounds = Bounds();
    float thickness = mOrientation == B_VERTICAL ? bounds.Width() + 1 : bounds.Height() + 1;
    float track = Length() - 2 * thickness;
    if (track <= 0 || mMax <= mMin)
        return BRect();
    // Proportion 0 counts as not set and gives a thumb of a tenth of the track.
    float proportion = mProportion > 0 ? mProportion : 0.1f;
    // The lower bound is cut to the track's length, since std::clamp needs its low bound not above
    // its high one; a track of 8 gets a thumb of 8.
    float thumb = std::clamp(std::floor(track * proportion), std::min(kMinThumbLength, track), track);
    float start = thickness + std::floor((track - thumb) * (mValue - mMin) / (mMax - mMin));
    if (mOrientation == B_VERTICAL)
        return BRect(bounds.left, bounds.top + start, bounds.right, bounds.top + start + thumb - 1);
    return BRect(bounds.left + start, bounds.top, bounds.left + start + thumb - 1, bounds.bottom);
}

BScrollBar::Part BScrollBar::PartAt(BPoint where) const
{
    BRect bounds = Bounds();
    if (!bounds.Contains(where))
        return Part::None;
    float thickness = mOrientation == B_VERTICAL ? bounds.Width() + 1 : bounds.Height() + 1;
    float along = Along(where);
    // The arrows are tested before the thumb, and the less arrow first, so it wins where a very
    // short bar makes the two overlap.
    if (along < thickness)
        return Part::LessArrow;
    if (along >= Length() - thickness)
        return Part::MoreArrow;
    BRect thumb = ThumbFrame();
    if (thumb.IsValid() && thumb.Contains(where))
        return Part::Thumb;
    return Part::Track;
}

void BScrollBar::Draw(BRect)
{
    BRect bounds = Bounds();
    rgb_color panel = look::PanelColor();
    SetHighColor(look::Tint(panel, 0.9f));
    FillRect(bounds);
    SetHighColor(look::Tint(panel, 0.6f));
    StrokeRect(bounds);

    float thickness = mOrientation == B_VERTICAL ? bounds.Width() + 1 : bounds.Height() + 1;
    bool enabled = mMax > mMin;
    auto drawArrow = [&](BRect frame, bool less) {
        SetHighColor(look::Tint(panel, 1.1f));
        FillRect(frame.InsetByCopy(1, 1));
        look::DrawRaisedFrame(this, frame, mTracking == (less ? Part::LessArrow : Part::MoreArrow));
        // A small filled triangle, pointing along the bar.
        SetHighColor(enabled ? look::TextColor() : look::DisabledTextColor());
        float cx = std::floor((frame.left + frame.right) / 2);
        float cy = std::floor((frame.top + frame.bottom) / 2);
        for (int i = 0; i < 3; i++) {
            // The three strokes are 1, 3 and 5 pixels long. For the less arrow they run at offsets
            // -1, 0, 1, putting the tip towards the start; the other arrow reverses the order.
            float offset = less ? float(i) - 1 : 1 - float(i);
            if (mOrientation == B_VERTICAL)
                StrokeLine(BPoint(cx - i, cy + offset), BPoint(cx + i, cy + offset));
            else
                StrokeLine(BPoint(cx + offset, cy - i), BPoint(cx + offset, cy + i));
        }
    };
    if (mOrientation == B_VERTICAL) {
        drawArrow(BRect(bounds.left, bounds.top, bounds.right, bounds.top + thickness - 1), true);
        drawArrow(BRect(bounds.left, bounds.bottom - thickness + 1, bounds.right, bounds.bottom), false);
    } else {
        drawArrow(BRect(bounds.left, bounds.top, bounds.left + thickness - 1, bounds.bottom), true);
        drawArrow(BRect(bounds.right - thickness + 1, bounds.top, bounds.right, bounds.bottom), false);
    }
    BRect thumb = ThumbFrame();
    if (enabled && thumb.IsValid()) {
        SetHighColor(look::Tint(panel, mTracking == Part::Thumb ? 0.95f : 1.2f));
        FillRect(thumb.InsetByCopy(1, 1));
        look::DrawRaisedFrame(this, thumb, false);
    }
}

void BScrollBar::MouseDown(BPoint where)
{
    // An arrow or the thumb stays in mTracking until MouseUp, which lets Draw show it as held. One
    // press on an arrow makes one step.
    mTracking = PartAt(where);
    switch (mTracking) {
    case Part::LessArrow:
        SetValue(mValue - mSmallStep);
        break;
    case Part::MoreArrow:
        SetValue(mValue + mSmallStep);
        break;
    case Part::Track: {
        BRect thumb = ThumbFrame();
        float thumbStart = mOrientation == B_VERTICAL ? thumb.top : thumb.left;
        float along = mOrientation == B_VERTICAL ? where.y : where.x;
        SetValue(along < thumbStart ? mValue - mLargeStep : mValue + mLargeStep);
        // A click in the track is finished at once; nothing is held, so MouseUp has nothing to
        // undo.
        mTracking = Part::None;
        break;
    }
    case Part::Thumb: {
        BRect thumb = ThumbFrame();
        // Remembers where inside the thumb it was grabbed, so that it does not jump to the pointer
        // on the first move.
        mDragOffset = mOrientation == B_VERTICAL ? where.y - thumb.top : where.x - thumb.left;
        break;
    }
    case Part::None:
        break;
    }
    Invalidate();
}

void BScrollBar::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (mTracking != Part::Thumb)
        return;
    BRect bounds = Bounds();
    float thickness = mOrientation == B_VERTICAL ? bounds.Width() + 1 : bounds.Height() + 1;
    BRect thumb = ThumbFrame();
    float thumbLength = mOrientation == B_VERTICAL ? thumb.Height() + 1 : thumb.Width() + 1;
    // The distance the thumb's start can move. Without the test below, a thumb that fills the
    // track would lead to a division by zero.
    float travel = Length() - 2 * thickness - thumbLength;
    if (travel <= 0)
        return;
    float start = Along(where) - mDragOffset - thickness;
    // Inverts ThumbFrame's placing: with a travel of 129 and a range of 0 to 100, a start of 43
    // gives 33.3, which SetValue rounds to 33.
    SetValue(mMin + (mMax - mMin) * std::clamp(start / travel, 0.0f, 1.0f));
}

void BScrollBar::MouseUp(BPoint)
{
    if (mTracking == Part::None)
        return;
    mTracking = Part::None;
    Invalidate();
}

void BScrollBar::FrameResized(float width, float height)
{
    Invalidate();
    BView::FrameResized(width, height);
}

void BScrollBar::SetValue(float value)
{
    if (!std::isfinite(value))
        return;
    value = std::round(std::clamp(value, mMin, mMax));
    if (value == mValue)
        return;
    // Stored before ValueChanged runs, so a nested SetValue with the same value returns early
    // instead of recursing.
    mValue = value;
    Invalidate();
    ValueChanged(value);
}

float BScrollBar::Value() const
{
    return mValue;
}

void BScrollBar::SetRange(float min, float max)
{
    if (!std::isfinite(min) || !std::isfinite(max))
        return;
    mMin = min;
    mMax = std::max(min, max);
    Invalidate();
    // A value the new range still holds causes no ValueChanged; 50 in a new range of 0 to 40
    // becomes 40 and scrolls the target.
    float clamped = std::clamp(mValue, mMin, mMax);
    if (clamped != mValue) {
        mValue = clamped;
        ValueChanged(clamped);
    }
}

void BScrollBar::GetRange(float* min, float* max) const
{
    if (min != nullptr)
        *min = mMin;
    if (max != nullptr)
        *max = mMax;
}

void BScrollBar::SetProportion(float proportion)
{
    if (!std::isfinite(proportion))
        return;
    mProportion = std::clamp(proportion, 0.0f, 1.0f);
    Invalidate();
}

float BScrollBar::Proportion() const
{
    return mProportion;
}

void BScrollBar::SetSteps(float smallStep, float largeStep)
{
    // Each step is checked by itself: a zero, negative or non-finite one keeps its old setting
    // while the other may still change.
    if (std::isfinite(smallStep) && smallStep > 0)
        mSmallStep = smallStep;
    if (std::isfinite(largeStep) && largeStep > 0)
        mLargeStep = largeStep;
}

void BScrollBar::GetSteps(float* smallStep, float* largeStep) const
{
    if (smallStep != nullptr)
        *smallStep = mSmallStep;
    if (largeStep != nullptr)
        *largeStep = mLargeStep;
}

void BScrollBar::SetTarget(BView* target)
{
    // Only the pointer is kept, and the new target is not scrolled until the value next changes.
    // ValueChanged uses the pointer, so clear it before the target is destroyed.
    mTarget = target;
}

BView* BScrollBar::Target() const
{
    return mTarget;
}

orientation BScrollBar::Orientation() const
{
    return mOrientation;
}

void BScrollBar::ValueChanged(float newValue)
{
    if (mTarget == nullptr)
        return;
    // The target's present offset on the other axis is passed back, so a horizontal and a vertical
    // bar can share one target.
    BRect bounds = mTarget->Bounds();
    if (mOrientation == B_VERTICAL)
        mTarget->ScrollTo(BPoint(bounds.left, newValue));
    else
        mTarget->ScrollTo(BPoint(newValue, bounds.top));
}

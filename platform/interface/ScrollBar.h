// A scroll bar: a track with a thumb and an arrow at each end. Its value
// runs from the range's minimum to its maximum and is the target view's
// scroll offset: setting the value scrolls the target. Arrows move by the
// small step, clicks in the track by the large step, and the thumb can be
// dragged. Use it with its window locked.

#pragma once

#include "platform/interface/View.h"

enum orientation : uint32 {
    B_HORIZONTAL = 0,
    B_VERTICAL = 1,
};

inline constexpr float B_V_SCROLL_BAR_WIDTH = 14;
inline constexpr float B_H_SCROLL_BAR_HEIGHT = 14;

class BScrollBar : public BView {
public:
    BScrollBar(BRect frame, const char* name, BView* target, float min, float max, orientation direction);
    ~BScrollBar() override;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void FrameResized(float width, float height) override;

    // Clamped into the range; scrolls the target and calls ValueChanged.
    void SetValue(float value);
    float Value() const;
    void SetRange(float min, float max);
    void GetRange(float* min, float* max) const;
    // The visible part of the whole, 0 to 1, which sizes the thumb.
    void SetProportion(float proportion);
    float Proportion() const;
    void SetSteps(float smallStep, float largeStep);
    void GetSteps(float* smallStep, float* largeStep) const;

    void SetTarget(BView* target);
    BView* Target() const;
    orientation Orientation() const;

    // Called after the value changed; scrolls the target by default.
    virtual void ValueChanged(float newValue);

private:
    enum class Part { None,
        LessArrow,
        MoreArrow,
        Track,
        Thumb };

    float Length() const;
    BRect ThumbFrame() const;
    Part PartAt(BPoint where) const;
    float Along(BPoint point) const;

    BView* mTarget;
    orientation mOrientation;
    float mMin;
    float mMax;
    float mValue;
    float mProportion;
    float mSmallStep;
    float mLargeStep;
    Part mTracking;
    float mDragOffset;
};

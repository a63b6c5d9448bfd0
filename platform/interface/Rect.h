// A rectangle with inclusive coordinates: (0, 0, 1023, 767) covers 1024 x 768
// pixels, and Width() is right - left (1023 there). A rectangle whose right
// is less than its left, or bottom less than top, is invalid: it covers no
// pixel. A plain value type: copy it freely, from any thread.

#pragma once

#include "platform/interface/Point.h"

class BRect {
public:
    float left;
    float top;
    float right;
    float bottom;

    // An invalid rectangle, as the kit's default.
    constexpr BRect()
        : left(0)
        , top(0)
        , right(-1)
        , bottom(-1)
    {
    }
    constexpr BRect(float l, float t, float r, float b)
        : left(l)
        , top(t)
        , right(r)
        , bottom(b)
    {
    }
    constexpr BRect(BPoint leftTop, BPoint rightBottom)
        : left(leftTop.x)
        , top(leftTop.y)
        , right(rightBottom.x)
        , bottom(rightBottom.y)
    {
    }

    void Set(float l, float t, float r, float b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }

    constexpr float Width() const { return right - left; }
    constexpr float Height() const { return bottom - top; }
    // Whole pixels covered across and down, for integral coordinates.
    int IntegerWidth() const;
    int IntegerHeight() const;

    constexpr bool IsValid() const { return left <= right && top <= bottom; }

    constexpr BPoint LeftTop() const { return BPoint(left, top); }
    constexpr BPoint RightBottom() const { return BPoint(right, bottom); }
    constexpr BPoint LeftBottom() const { return BPoint(left, bottom); }
    constexpr BPoint RightTop() const { return BPoint(right, top); }

    void SetLeftTop(BPoint point)
    {
        left = point.x;
        top = point.y;
    }
    void SetRightBottom(BPoint point)
    {
        right = point.x;
        bottom = point.y;
    }

    // Moves the rectangle so that its left top corner lands on the point;
    // the size is kept.
    BRect& OffsetTo(BPoint point);
    BRect& OffsetTo(float x, float y);
    BRect& OffsetBy(BPoint delta);
    BRect& OffsetBy(float dx, float dy);
    BRect OffsetToCopy(BPoint point) const;
    BRect OffsetToCopy(float x, float y) const;
    BRect OffsetByCopy(float dx, float dy) const;
    BRect OffsetByCopy(BPoint delta) const;

    // Moves each side inward by the amount (outward when negative).
    BRect& InsetBy(float dx, float dy);
    BRect& InsetBy(BPoint delta);
    BRect InsetByCopy(float dx, float dy) const;

    constexpr bool Contains(BPoint point) const
    {
        return point.x >= left && point.x <= right && point.y >= top && point.y <= bottom;
    }
    constexpr bool Contains(BRect other) const
    {
        return other.left >= left && other.right <= right && other.top >= top && other.bottom <= bottom;
    }
    constexpr bool Intersects(BRect other) const
    {
        return IsValid() && other.IsValid() && other.left <= right && other.right >= left
            && other.top <= bottom && other.bottom >= top;
    }

    // Intersection and union; the intersection of disjoint rectangles is
    // invalid.
    constexpr BRect operator&(BRect other) const
    {
        return BRect(left > other.left ? left : other.left, top > other.top ? top : other.top,
            right < other.right ? right : other.right, bottom < other.bottom ? bottom : other.bottom);
    }
    constexpr BRect operator|(BRect other) const
    {
        return BRect(left < other.left ? left : other.left, top < other.top ? top : other.top,
            right > other.right ? right : other.right, bottom > other.bottom ? bottom : other.bottom);
    }

    constexpr bool operator==(const BRect& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    constexpr bool operator!=(const BRect& other) const { return !(*this == other); }
};

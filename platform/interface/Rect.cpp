/*
 * Moves, insets and measures rectangles in place. The BPoint and Copy forms lead to the two-float
 * OffsetTo, OffsetBy and InsetBy, which hold the arithmetic; the Copy forms change a local copy
 * and leave the receiver alone.
 */
#include "platform/interface/Rect.h"

#include <cmath>

void BPoint::ConstrainTo(BRect rect)
{
    // The near side is applied last, so it wins when the rectangle is invalid: for left 0 and
    // right -1, x becomes 0.
    x = std::fmax(rect.left, std::fmin(x, rect.right));
    y = std::fmax(rect.top, std::fmin(y, rect.bottom));
}

int BRect::IntegerWidth() const
{
    return static_cast<int>(std::ceil(right - left));
}

int BRect::IntegerHeight() const
{
    return static_cast<int>(std::ceil(bottom - top));
}

BRect& BRect::OffsetTo(BPoint point)
{
    return OffsetTo(point.x, point.y);
}

BRect& BRect::OffsetTo(float x, float y)
{
    // The far sides come first, while left and top still hold the old corner: (10, 10, 30, 20)
    // moved to (0, 0) becomes (0, 0, 20, 10).
    right = x + (right - left);
    bottom = y + (bottom - top);
    left = x;
    top = y;
    return *this;
}

BRect& BRect::OffsetBy(BPoint delta)
{
    return OffsetBy(delta.x, delta.y);
}

BRect& BRect::OffsetBy(float dx, float dy)
{
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    return *this;
}

BRect BRect::OffsetToCopy(BPoint point) const
{
    BRect copy(*this);
    return copy.OffsetTo(point);
}

BRect BRect::OffsetToCopy(float x, float y) const
{
    BRect copy(*this);
    return copy.OffsetTo(x, y);
}

BRect BRect::OffsetByCopy(float dx, float dy) const
{
    BRect copy(*this);
    return copy.OffsetBy(dx, dy);
}

BRect BRect::OffsetByCopy(BPoint delta) const
{
    BRect copy(*this);
    return copy.OffsetBy(delta);
}

BRect& BRect::InsetBy(float dx, float dy)
{
    // Sides may cross: (0, 0, 4, 4) inset by 3 gives the invalid (3, 3, 1, 1).
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
    return *this;
}

BRect& BRect::InsetBy(BPoint delta)
{
    return InsetBy(delta.x, delta.y);
}

BRect BRect::InsetByCopy(float dx, float dy) const
{
    BRect copy(*this);
    return copy.InsetBy(dx, dy);
}

// A set of pixels as a list of disjoint rectangles: the clipping, invalid
// and changed areas of windows. Rectangles are inclusive, in integer pixels.
// A plain value; not shared between threads.

#pragma once

#include "platform/interface/Rect.h"
#include "platform/kernel/SupportDefs.h"

#include <vector>

namespace zevrin {

struct IntRect {
    int32 left, top, right, bottom;

    bool IsEmpty() const { return left > right || top > bottom; }
    IntRect Intersection(const IntRect& other) const;
    bool Intersects(const IntRect& other) const { return !Intersection(other).IsEmpty(); }
    // The pixels a float rectangle covers: floor(left)..floor(right); an
    // invalid rectangle, NaN or infinities give an empty one (or one clamped
    // to kLimit).
    static IntRect Covering(BRect rect);
    BRect ToRect() const;

    static constexpr int32 kLimit = 1 << 24;
};

class Region {
public:
    Region() = default;
    explicit Region(IntRect rect);

    bool IsEmpty() const { return mRects.empty(); }
    const std::vector<IntRect>& Rects() const { return mRects; }
    IntRect Bounds() const;

    void Include(IntRect rect);
    void Include(const Region& other);
    void Exclude(IntRect rect);
    void IntersectWith(IntRect rect);
    void IntersectWith(const Region& other);
    void OffsetBy(int32 dx, int32 dy);
    void MakeEmpty() { mRects.clear(); }

    // Too many pieces cost more than they save: past this count the region
    // is replaced by its bounds (only where a larger area is harmless, the
    // invalid and changed areas).
    void Simplify(size_t maxRects);

private:
    std::vector<IntRect> mRects;
};

}

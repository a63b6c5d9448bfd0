/*
 * Does set arithmetic on lists of inclusive integer rectangles, after turning float ones into
 * clamped pixel bounds. Exclude does the central work: it splits each piece that meets the cut,
 * and Include uses it to strip a new rectangle of what the region already holds before appending
 * the rest. Empty rectangles are dropped before they reach a list, so an empty list is the one
 * form of an empty region. Excluding and intersecting build a fresh vector and swap it in, because
 * one piece can turn into none or several.
 */
#include "platform/interface/detail/Region.h"

#include <algorithm>
#include <cmath>

namespace zevrin {

IntRect IntRect::Intersection(const IntRect& other) const
{
    // Rectangles that do not meet come out inverted, which IsEmpty reports: 0..4 and 6..9 across
    // give left 6, right 4.
    return IntRect { std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
        std::min(bottom, other.bottom) };
}

namespace {

    int32 ClampedFloor(float value)
    {
        // NaN fails both range tests below and would reach the cast, whose result is then
        // undefined.
        if (std::isnan(value))
            return 0;
        double floored = std::floor(double(value));
        if (floored < -double(IntRect::kLimit))
            return -IntRect::kLimit;
        if (floored > double(IntRect::kLimit))
            return IntRect::kLimit;
        return int32(floored);
    }

}

IntRect IntRect::Covering(BRect rect)
{
    // The negated comparisons also catch NaN edges, for which every ordering test is false.
    if (!(rect.left <= rect.right) || !(rect.top <= rect.bottom))
        return IntRect { 0, 0, -1, -1 };
    return IntRect { ClampedFloor(rect.left), ClampedFloor(rect.top), ClampedFloor(rect.right),
        ClampedFloor(rect.bottom) };
}

BRect IntRect::ToRect() const
{
    return BRect(float(left), float(top), float(right), float(bottom));
}

Region::Region(IntRect rect)
{
    if (!rect.IsEmpty())
        mRects.push_back(rect);
}

IntRect Region::Bounds() const
{
    if (mRects.empty())
        return IntRect { 0, 0, -1, -1 };
    IntRect bounds = mRects[0];
    for (const IntRect& rect : mRects) {
        bounds.left = std::min(bounds.left, rect.left);
        bounds.top = std::min(bounds.top, rect.top);
        bounds.right = std::max(bounds.right, rect.right);
        bounds.bottom = std::max(bounds.bottom, rect.bottom);
    }
    return bounds;
}

void Region::Include(IntRect rect)
{
    if (rect.IsEmpty())
        return;
    // Keep the pieces disjoint: add only what the region lacks.
    Region added(rect);
    // What is left of the new rectangle shrinks with each existing piece; once nothing is left, it
    // was already covered.
    for (const IntRect& existing : mRects) {
        added.Exclude(existing);
        if (added.IsEmpty())
            return;
    }
    mRects.insert(mRects.end(), added.mRects.begin(), added.mRects.end());
}

void Region::Include(const Region& other)
{
    for (const IntRect& rect : other.mRects)
        Include(rect);
}

void Region::Exclude(IntRect cut)
{
    if (cut.IsEmpty() || mRects.empty())
        return;
    std::vector<IntRect> result;
    result.reserve(mRects.size() + 4);
    for (const IntRect& rect : mRects) {
        IntRect common = rect.Intersection(cut);
        if (common.IsEmpty()) {
            result.push_back(rect);
            continue;
        }
        // Up to four pieces around the cut: above, below, left, right.
        if (rect.top < common.top)
            result.push_back(IntRect { rect.left, rect.top, rect.right, common.top - 1 });
        if (common.bottom < rect.bottom)
            result.push_back(IntRect { rect.left, common.bottom + 1, rect.right, rect.bottom });
        if (rect.left < common.left)
            result.push_back(IntRect { rect.left, common.top, common.left - 1, common.bottom });
        if (common.right < rect.right)
            result.push_back(IntRect { common.right + 1, common.top, rect.right, common.bottom });
    }
    mRects.swap(result);
}

void Region::IntersectWith(IntRect clip)
{
    std::vector<IntRect> result;
    for (const IntRect& rect : mRects) {
        IntRect common = rect.Intersection(clip);
        if (!common.IsEmpty())
            result.push_back(common);
    }
    mRects.swap(result);
}

void Region::IntersectWith(const Region& other)
{
    std::vector<IntRect> result;
    for (const IntRect& rect : mRects) {
        // Both lists are disjoint, so the pairwise intersections are too and need no Exclude.
        for (const IntRect& clip : other.mRects) {
            IntRect common = rect.Intersection(clip);
            if (!common.IsEmpty())
                result.push_back(common);
        }
    }
    mRects.swap(result);
}

void Region::OffsetBy(int32 dx, int32 dy)
{
    for (IntRect& rect : mRects) {
        rect.left += dx;
        rect.right += dx;
        rect.top += dy;
        rect.bottom += dy;
    }
}

void Region::Simplify(size_t maxRects)
{
    if (mRects.size() > maxRects)
        mRects.assign(1, Bounds());
}

}

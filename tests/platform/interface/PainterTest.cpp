/*
 * Draws fills, lines, bitmaps and text with Painter on small surfaces and compares the pixels with
 * ones worked out here by plainer, slower means. The usual path is to build a surface, draw
 * through a Painter on it, record the pixels that should have changed with Expect, and then call
 * Check; where nothing is recorded, the surface has to stay as it was. The references share the
 * same conventions: the origin is added to a coordinate before it is turned into a pixel, while
 * clips are in surface pixels and include all four edges. Fills, lines and bitmaps take the floor
 * of a coordinate, whereas text rounds its pen to the nearest pixel.
 */
#include "platform/interface/detail/Painter.h"

#include "platform/interface/detail/Blit.h"
#include "platform/interface/detail/FontAccess.h"
#include "platform/kernel/Errors.h"
#include "platform/text/GlyphCache.h"
#include "tests/platform/interface/FencedSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace painter_test;
using zevrin::Painter;
using zevrin::PixelRect;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The three channels differ, so a drawing routine that swaps two of them gives a visibly different
// pixel.
constexpr rgb_color kColor = { 200, 100, 30, 255 };

// All four edges are inclusive, as in the painter's clips. A clip whose right is less than its
// left holds no pixel: for { 3, 3, 2, 2 } no x is both at least 3 and at most 2.
bool InClip(int32 x, int32 y, PixelRect clip)
{
    return x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
}

// The clips every drawing test runs under, for a surface of the size.
std::vector<std::pair<const char*, PixelRect>> Clips(int32 width, int32 height)
{
    // On narrow surfaces some of these change character. With width 1 the inner clip becomes { 1,
    // 1, -1, height - 2 }, which is empty, while the left half still holds column 0. The larger
    // clip and the left half start outside the surface, so a painter has to cut them to the
    // surface itself.
    return {
        { "whole surface", { 0, 0, width - 1, height - 1 } },
        { "inner", { 1, 1, width - 2, height - 2 } },
        { "larger than the surface", { -10, -10, width + 10, height + 10 } },
        { "left half", { -5, 0, (width - 1) / 2, height - 1 } },
        { "empty", { 3, 3, 2, 2 } },
    };
}

std::string Describe(float a, float b, float c, float d)
{
    return std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + ", " + std::to_string(d);
}

} // namespace

TEST(Painter, FillRectCoversFlooredPixelsClippedOnEverySurface)
{
    struct Case {
        const char* name;
        // Edges; those given as offsets from the surface's far side add
        // the width or height.
        float left, top, right, bottom;
        // Each flag moves both edges of its axis. "over the right bottom" at width 10 runs from 8
        // to 20, of which columns 8 and 9 are on the surface.
        bool fromRight, fromBottom;
    };
    // clang-format off
    const Case cases[] = {
        { "whole surface",        0,     0,     -1,    -1,    true,  true  },
        { "fractional edges",     0.5f,  1.7f,  -1.2f, 3.2f,  true,  false },
        { "over the left top",    -5,    -3,    1,     2,     false, false },
        { "over the right bottom",-2,    4,     10,    20,    true,  false },
        { "top right corner",     -1,    -9,    5,     0.5f,  true,  false },
        { "bottom left corner",   -9,    -1,    0.9f,  9,     false, true  },
        { "one pixel",            2,     2,     2,     2,     false, false },
        { "inverted",             3,     0,     1,     2,     false, false },
        { "inverted within a pixel", 1.6f, 1, 1.2f,  2,     false, false },
        { "NaN",                  kNaN,  0,     3,     3,     false, false },
        { "infinite",             -kInfinity, -kInfinity, kInfinity, kInfinity, false, false },
        { "huge",                 -1e30f, 2,    1e30f, 2,     false, false },
        { "left of the surface",  -9,    0,     -0.5f, 5,     false, false },
        { "below the surface",    0,     3,     5,     9,     false, true  },
    };
    // clang-format on
    const BPoint origins[] = { BPoint(0, 0), BPoint(3, -2) };
    for (color_space space : kSpaces) {
        // Widths from 1 to 33 go through each remainder of a row split into blocks of 2, 4, 8, 16
        // or 32 pixels, so the ends of rows are exercised as well as their middles.
        for (int32 width = 1; width <= 33 && !HasFailure(); ++width) {
            const int32 height = 7;
            for (const auto& [clipName, clip] : Clips(width, height)) {
                for (BPoint origin : origins) {
                    for (const Case& c : cases) {
                        float left = c.left + (c.fromRight ? width : 0);
                        float right = c.right + (c.fromRight ? width : 0);
                        float top = c.top + (c.fromBottom ? height : 0);
                        float bottom = c.bottom + (c.fromBottom ? height : 0);
                        SCOPED_TRACE(std::string(SpaceName(space)) + " width " + std::to_string(width) + ", clip "
                            + clipName + ", origin " + std::to_string(origin.x) + ", " + c.name + " ("
                            + Describe(left, top, right, bottom) + ")");
                        FencedSurface surface(width, height, space, uint32(width));
                        Painter painter(surface.Surface(), clip, origin);
                        painter.FillRect(BRect(left, top, right, bottom), kColor);
                        // The edges are compared before flooring. The rectangle from 1.6 to 1.2
                        // therefore counts as inverted and paints nothing, although both edges
                        // floor to column 1. A NaN edge makes the comparison false and so also
                        // expects an untouched surface.
                        if (left <= right && top <= bottom) {
                            for (int32 y = 0; y < height; ++y) {
                                for (int32 x = 0; x < width; ++x) {
                                    // Both floored edges belong to the rectangle. "over the left
                                    // top" covers columns 0 and 1 of rows 0 to 2 with origin (0,
                                    // 0), and columns 0 to 4 of row 0 with origin (3, -2).
                                    // Flooring differs from truncation below zero: an edge at -0.5
                                    // is column -1, not column 0. Infinite edges stay infinite
                                    // here and satisfy the comparisons for every pixel.
                                    if (InClip(x, y, clip) && std::floor(left + origin.x) <= x
                                        && x <= std::floor(right + origin.x) && std::floor(top + origin.y) <= y
                                        && y <= std::floor(bottom + origin.y))
                                        surface.Expect(x, y, Encode(space, ToRgb(kColor)));
                                }
                            }
                        }
                        surface.Check();
                        // The first mismatch ends the test, as the nested loops would otherwise
                        // repeat the same failure for a great many combinations.
                        if (HasFailure())
                            return;
                    }
                }
            }
        }
    }
}

// The fill colour has alpha 0, yet the fourth byte of each pixel has to be 255: FillRect neither
// blends by the colour's alpha nor stores it in 32-bit surfaces.
TEST(Painter, PaintedPixelsAreOpaque)
{
    for (color_space space : { B_RGB32, B_RGBA32 }) {
        SCOPED_TRACE(SpaceName(space));
        FencedSurface surface(4, 4, space);
        Painter painter(surface.Surface(), surface.Whole(), B_ORIGIN);
        painter.FillRect(BRect(0, 0, 3, 3), rgb_color { 1, 2, 3, 0 });
        for (int32 y = 0; y < 4; ++y)
            for (int32 x = 0; x < 4; ++x)
                EXPECT_EQ(surface.At(x, y)[3], 255) << x << ", " << y;
    }
}

namespace {

// Bresenham's error loop, from the first end to the second.
template<typename Plot>
void ReferenceLine(int64 x0, int64 y0, int64 x1, int64 y1, Plot plot)
{
    // dx is kept positive and dy negative, so error starts as their sum and the two tests in the
    // loop work for steep and shallow lines alike. When both ends are the same pixel, the loop
    // plots it once and stops before the step directions matter.
    int64 dx = std::llabs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int64 dy = -std::llabs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int64 error = dx + dy;
    for (;;) {
        plot(x0, y0);
        if (x0 == x1 && y0 == y1)
            break;
        // Both tests use the value from before either step, which lets one round move diagonally.
        // From (0, 0) to (3, 1) error starts at 2 and the pixels are (0, 0), (1, 0), (2, 1), (3,
        // 1). Ties make the direction count: (0, 0) to (2, 1) passes through (1, 1), but the same
        // line drawn backwards passes through (1, 0), so the ends must not be swapped.
        int64 twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

} // namespace

TEST(Painter, StrokeLineDrawsBresenhamStepsWithBothEnds)
{
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        bool fromRight; // x given from the right edge
        // Steps expects the pixels of ReferenceLine. Row and Nothing are for ends that cannot go
        // through it: 1e20 is beyond the range of int64 and NaN has no integer value, so
        // converting either would be undefined.
        enum { Steps,
            Nothing,
            Row } expect;
    };
    // clang-format off
    const Case cases[] = {
        { "diagonal",            0,     0,    -1,    8,     true,  Case::Steps },
        { "diagonal reversed",   -1,    8,    0,     0,     true,  Case::Steps },
        { "rising",              -1,    0,    0,     8,     true,  Case::Steps },
        { "steep, beyond top and bottom", 1, -5, 3,  14,    false, Case::Steps },
        { "shallow, beyond both sides", -10, 2, 10,  6,     true,  Case::Steps },
        { "one point",           2,     2,    2,     2,     false, Case::Steps },
        { "fractional ends",     0.9f,  0.9f, 5.2f,  7.99f, false, Case::Steps },
        { "far outside, crossing", -1000, -3, 1000,  12,    true,  Case::Steps },
        { "missing the surface", -20,   -1,   -1,    -30,   false, Case::Steps },
        { "vertical",            1,     -4,   1,     20,    false, Case::Steps },
        { "horizontal, huge",    -1e20f, 4,   1e20f, 4,     false, Case::Row   },
        { "sloped, huge",        -1e20f, 0,   1e20f, 5,     false, Case::Nothing },
        { "NaN",                 kNaN,  0,    3,     3,     false, Case::Nothing },
    };
    // clang-format on
    const int32 height = 9;
    for (int32 width = 1; width <= 33 && !HasFailure(); ++width) {
        for (const auto& [clipName, clip] : Clips(width, height)) {
            for (const Case& c : cases) {
                float x0 = c.x0 + (c.fromRight ? width : 0), x1 = c.x1 + (c.fromRight ? width : 0);
                SCOPED_TRACE(std::string("width ") + std::to_string(width) + ", clip " + clipName + ", " + c.name
                    + " (" + Describe(x0, c.y0, x1, c.y1) + ")");
                FencedSurface surface(width, height, B_RGB32, uint32(width));
                // Only x is shifted, which is why the expected rows below come from y0 and y1
                // alone.
                BPoint origin(1, 0);
                Painter painter(surface.Surface(), clip, origin);
                painter.StrokeLine(BPoint(x0, c.y0), BPoint(x1, c.y1), kColor);
                // Coordinates stay in 64 bits until they are known to lie on the surface; only
                // then are they narrowed for InClip and Expect. The reference walks the whole
                // unclipped line, so clipping must not alter which pixels the visible part uses.
                auto plot = [&](int64 x, int64 y) {
                    if (x >= 0 && x < width && y >= 0 && y < height && InClip(int32(x), int32(y), clip))
                        surface.Expect(int32(x), int32(y), Encode(B_RGB32, ToRgb(kColor)));
                };
                if (c.expect == Case::Steps) {
                    // The ends are floored after the origin is added, and the steps are then taken
                    // between whole pixels. "fractional ends" goes from (0.9, 0.9) to (5.2, 7.99),
                    // which becomes (1, 0) to (6, 7).
                    ReferenceLine(int64(std::floor(x0 + origin.x)), int64(std::floor(c.y0)),
                        int64(std::floor(x1 + origin.x)), int64(std::floor(c.y1)), plot);
                } else if (c.expect == Case::Row) {
                    // A horizontal line with huge ends crosses the entire surface, so the whole of
                    // row 4 is expected, subject to the clip in plot.
                    for (int32 x = 0; x < width; ++x)
                        plot(x, int64(c.y0));
                }
                surface.Check();
                if (HasFailure())
                    return;
            }
        }
    }
}

namespace {

// Random pixels for a bitmap, with some pixels of every kind the reference
// tells apart.
void FillRandom(BBitmap& bitmap, uint32 seed)
{
    // The same seed gives the same bytes on every run, so a failure can be repeated. Filling by
    // BitsLength also puts random values in any padding at the end of the rows, where a painter
    // that steps by the wrong row length would pick them up.
    std::mt19937 random(seed);
    uint8* bits = static_cast<uint8*>(bitmap.Bits());
    for (int32 i = 0; i < bitmap.BitsLength(); ++i)
        bits[i] = uint8(random());
}

// What the surface shows for one pixel of the bitmap: copied bytes within
// one colour space (made opaque for 32-bit ones), converted otherwise.
std::vector<uint8> ReferencePixel(color_space from, const uint8* pixel, color_space to)
{
    bool from32 = from == B_RGB32 || from == B_RGBA32;
    bool to32 = to == B_RGB32 || to == B_RGBA32;
    // This test has to come before the one for equal spaces. Otherwise drawing B_RGBA32 to
    // B_RGBA32 would expect the bitmap's own alpha byte in place of 255.
    if (from32 && to32)
        return { pixel[0], pixel[1], pixel[2], 255 };
    // Equal spaces keep their bytes without going through a colour. For B_CMAP8 this means the
    // same index is expected, even if another index stands for the same colour.
    if (from == to)
        return std::vector<uint8>(pixel, pixel + Bytes(from));
    return Encode(to, Decode(from, pixel));
}

// Draws source of the bitmap to destination and checks every pixel of the
// surface against nearest-neighbour sampling computed in floating point.
void CheckDrawBitmap(FencedSurface& surface, const BBitmap& bitmap, BRect source, BRect destination,
    PixelRect clip, BPoint origin)
{
    Painter painter(surface.Surface(), clip, origin);
    painter.DrawBitmap(bitmap, source, destination);

    // The bounds supply just the bitmap's size. Source coordinates count from its first pixel, so
    // column 0 is valid even when the bounds start at 10.
    BRect bounds = bitmap.Bounds();
    double sourceLeft = std::floor(source.left);
    double sourceTop = std::floor(source.top);
    // Rectangles include their last pixel, hence the added 1: a source from 0 to 6 is 7 pixels
    // wide.
    double sourceWidth = std::floor(source.right) - std::floor(source.left) + 1;
    double sourceHeight = std::floor(source.bottom) - std::floor(source.top) + 1;
    // The sum is done in double because a float near 1e8 can no longer hold every whole number.
    // The origin is applied to the destination and not to the source.
    double destinationLeft = std::floor(double(destination.left) + origin.x);
    double destinationTop = std::floor(double(destination.top) + origin.y);
    double destinationWidth = std::floor(double(destination.right) + origin.x) - destinationLeft + 1;
    double destinationHeight = std::floor(double(destination.bottom) + origin.y) - destinationTop + 1;
    double bitmapWidth = std::floor(bounds.right) - std::floor(bounds.left) + 1;
    double bitmapHeight = std::floor(bounds.bottom) - std::floor(bounds.top) + 1;
    // A NaN edge makes a width NaN, which fails the test for at least 1. Inverted or NaN
    // rectangles thus record no expected pixels, and Check then demands an unchanged surface.
    bool valid = source.IsValid() && destination.IsValid() && sourceWidth >= 1 && destinationWidth >= 1;
    for (int32 y = 0; y < surface.Height() && valid; ++y) {
        for (int32 x = 0; x < surface.Width(); ++x) {
            double i = x - destinationLeft, j = y - destinationTop;
            if (!InClip(x, y, clip) || i < 0 || i >= destinationWidth || j < 0 || j >= destinationHeight)
                continue;
            // Sampling is at the centre of the destination pixel. Shrinking 7 columns to 3 gives
            // 1.17, 3.5 and 5.83, so columns 1, 3 and 5 are shown. Doubling 7 columns to 14 gives
            // 0.25, 0.75, 1.25 and so on, so each column appears twice. At equal sizes the formula
            // reduces to column i.
            double column = sourceLeft + std::floor((i + 0.5) * sourceWidth / destinationWidth);
            double row = sourceTop + std::floor((j + 0.5) * sourceHeight / destinationHeight);
            // The scale comes from the full source rectangle, even where it extends past the
            // bitmap, and the pixels that fall outside are left alone. "source beyond the bitmap"
            // maps 13 columns to 26 and 9 rows to 18, so the bitmap itself lands on columns 6 to
            // 19 and rows 4 to 13 of the surface.
            if (column < 0 || column >= bitmapWidth || row < 0 || row >= bitmapHeight)
                continue;
            const uint8* pixel = static_cast<const uint8*>(bitmap.Bits()) + int64(row) * bitmap.BytesPerRow()
                + int64(column) * Bytes(bitmap.ColorSpace());
            surface.Expect(x, y, ReferencePixel(bitmap.ColorSpace(), pixel, surface.Space()));
        }
    }
    surface.Check();
}

} // namespace

TEST(Painter, DrawBitmapConvertsEveryColourSpaceIntoEveryOther)
{
    for (color_space from : kSpaces) {
        for (color_space to : kSpaces) {
            for (int32 width = 1; width <= 33; ++width) {
                SCOPED_TRACE(std::string(SpaceName(from)) + " to " + SpaceName(to) + ", width "
                    + std::to_string(width));
                BBitmap bitmap(BRect(0, 0, float(width - 1), 2), from);
                ASSERT_EQ(bitmap.InitCheck(), B_OK);
                FillRandom(bitmap, uint32(width * 31 + from));
                // The surface is larger than the drawn area by two columns on the left and right
                // and one row above and below. Those pixels are not expected to change, so a row
                // written too long shows up even without leaving the surface.
                FencedSurface surface(width + 4, 5, to);
                CheckDrawBitmap(surface, bitmap, bitmap.Bounds(), BRect(2, 1, float(width + 1), 3),
                    surface.Whole(), B_ORIGIN);
                if (HasFailure())
                    return;
            }
        }
    }
}

TEST(Painter, DrawBitmapIsClippedAtEveryEdgeAndCorner)
{
    struct Case {
        const char* name;
        float x, y; // where the bitmap's left top lands; from the far side when fromFar
        bool fromFar;
    };
    // clang-format off
    const Case cases[] = {
        { "inside",           1,  1,  false },
        { "over the left",    -3, 1,  false },
        { "over the top",     1,  -2, false },
        { "over the right",   -3, 1,  true  },
        { "over the bottom",  1,  -2, true  },
        { "top left corner",  -4, -2, false },
        { "bottom right corner", -2, -1, true },
        { "all outside",      -40, -40, false },
        { "beyond the right", 2,  0,  true  },
    };
    // clang-format on
    for (color_space space : { B_CMAP8, B_RGB15, B_RGB32 }) {
        for (int32 width = 1; width <= 33 && !HasFailure(); ++width) {
            // A bitmap whose bounds do not start at (0, 0), drawn whole and
            // in part; the source counts its pixels from 0 all the same.
            BBitmap bitmap(BRect(10, 20, float(10 + width - 1), 23), space);
            ASSERT_EQ(bitmap.InitCheck(), B_OK);
            FillRandom(bitmap, uint32(width));
            const int32 surfaceWidth = 12, surfaceHeight = 6;
            for (const auto& [clipName, clip] : Clips(surfaceWidth, surfaceHeight)) {
                for (const Case& c : cases) {
                    float x = c.x + (c.fromFar ? surfaceWidth : 0);
                    float y = c.y + (c.fromFar ? surfaceHeight : 0);
                    for (bool part : { false, true }) {
                        SCOPED_TRACE(std::string(SpaceName(space)) + " width " + std::to_string(width) + ", clip "
                            + clipName + ", " + c.name + (part ? ", part" : ""));
                        // The partial source starts one pixel in and ends at column width, one
                        // past the bitmap's last column, so its final column draws nothing. The
                        // bottom edge of 2.5 floors to row 2, making the part two rows high.
                        BRect source = part ? BRect(1, 1, float(width), 2.5f) : BRect(0, 0, float(width - 1), 3);
                        // The bottom is floored before the height is taken so that the destination
                        // has as many rows as the source and the drawing stays unscaled. The part
                        // from 1 to 2.5 gives y to y + 1.
                        BRect destination(x, y, x + source.Width(), y + std::floor(source.bottom) - source.top);
                        FencedSurface surface(surfaceWidth, surfaceHeight, B_RGB32, uint32(width));
                        // The fractional origin must not move anything: whole coordinates plus
                        // 0.25 floor back to the same pixels, on the negative side too, where -3
                        // becomes -2.75 and then -3.
                        CheckDrawBitmap(surface, bitmap, source, destination, clip, BPoint(0.25f, 0));
                        if (HasFailure())
                            return;
                    }
                }
            }
        }
    }
}

TEST(Painter, DrawBitmapScalesByNearestNeighbour)
{
    struct Case {
        const char* name;
        BRect source;
        BRect destination;
    };
    // Bitmap 0..6 x 0..4.
    // clang-format off
    const Case cases[] = {
        { "twice as large",        BRect(0, 0, 6, 4),    BRect(0, 0, 13, 9) },
        { "half as large",         BRect(0, 0, 6, 4),    BRect(1, 1, 3, 2) },
        { "odd ratio",             BRect(1, 0, 5, 4),    BRect(0, 0, 17, 2) },
        { "one pixel everywhere",  BRect(3, 2, 3, 2),    BRect(-1, -1, 30, 30) },
        { "all to one pixel",      BRect(0, 0, 6, 4),    BRect(4, 4, 4, 4) },
        { "source beyond the bitmap", BRect(-3, -2, 9, 6), BRect(0, 0, 25, 17) },
        { "source outside the bitmap", BRect(10, 10, 12, 12), BRect(0, 0, 5, 5) },
        { "destination over every edge", BRect(0, 0, 6, 4), BRect(-5, -7, 30, 20) },
        { "huge destination",      BRect(0, 0, 6, 4),    BRect(-1e8f, -1e8f, 1e8f, 1e8f) },
        { "destination beyond every surface", BRect(0, 0, 6, 4), BRect(-1e20f, 0, 1e20f, 5) },
        { "inverted destination",  BRect(0, 0, 6, 4),    BRect(5, 5, 1, 1) },
        { "NaN source",            BRect(kNaN, 0, 6, 4), BRect(0, 0, 9, 9) },
        { "infinite destination",  BRect(0, 0, 6, 4),    BRect(0, 0, kInfinity, 9) },
    };
    // clang-format on
    for (color_space space : { B_CMAP8, B_GRAY8, B_RGB24, B_RGB32 }) {
        BBitmap bitmap(BRect(0, 0, 6, 4), space);
        ASSERT_EQ(bitmap.InitCheck(), B_OK);
        FillRandom(bitmap, 7);
        for (const Case& c : cases) {
            for (const auto& [clipName, clip] : Clips(20, 14)) {
                SCOPED_TRACE(std::string(SpaceName(space)) + ", " + c.name + ", clip " + clipName);
                FencedSurface surface(20, 14, B_RGB32);
                // Edges of 1e9 or more are expected to draw nothing, a limit that CheckDrawBitmap
                // does not know: it would work out pixels for a destination from -1e20 to 1e20.
                // The destination reaching to 1e8 is below the limit and is drawn, with bitmap
                // pixel (3, 2) covering the whole surface. NaN and inverted rectangles can go to
                // the reference, which rejects them itself.
                bool drawable = std::fabs(c.destination.left) < 1e9f && std::fabs(c.destination.right) < 1e9f
                    && !std::isinf(c.destination.right);
                if (drawable) {
                    CheckDrawBitmap(surface, bitmap, c.source, c.destination, clip, B_ORIGIN);
                } else {
                    Painter painter(surface.Surface(), clip, B_ORIGIN);
                    painter.DrawBitmap(bitmap, c.source, c.destination);
                    surface.Check(); // ignored: nothing written
                }
            }
        }
    }
}

TEST(Painter, UnusableSurfacesAndBitmapsDrawNothing)
{
    FencedSurface surface(8, 4, B_RGB32);
    BBitmap bitmap(BRect(0, 0, 3, 3), B_CMAP8);
    BBitmap invalid(BRect(0, 0, -1, -1), B_CMAP8);
    ASSERT_NE(invalid.InitCheck(), B_OK);

    zevrin::PaintSurface good = surface.Surface();
    zevrin::PaintSurface noBits = good;
    noBits.bits = nullptr;
    zevrin::PaintSurface shortRows = good;
    // Eight 32-bit pixels need 32 bytes, so 31 is the longest row that is still too short.
    shortRows.rowBytes = good.width * 4 - 1;
    zevrin::PaintSurface unknownSpace = good;
    unknownSpace.space = B_GRAY1;
    zevrin::PaintSurface noWidth = good;
    noWidth.width = 0;
    // Each copy has one field spoiled. Apart from noBits they still point at the pixels of
    // surface, so the Check at the end of the test also covers anything written through them.
    for (const zevrin::PaintSurface& bad : { noBits, shortRows, unknownSpace, noWidth }) {
        Painter painter(bad, surface.Whole(), B_ORIGIN);
        painter.FillRect(BRect(0, 0, 100, 100), kColor);
        painter.StrokeLine(BPoint(0, 0), BPoint(7, 3), kColor);
        painter.DrawBitmap(bitmap, bitmap.Bounds(), bitmap.Bounds());
        // The text's advance depends on the font here, so the return value is just required not to
        // be negative.
        EXPECT_GE(painter.DrawString("Text", -1, BPoint(0, 3), kColor, *be_plain_font), 0);
    }
    Painter painter(good, surface.Whole(), B_ORIGIN);
    painter.DrawBitmap(invalid, BRect(0, 0, 3, 3), BRect(0, 0, 3, 3));
    // A NaN in x alone has to stop both fills and bitmaps, although y is usable.
    Painter nanOrigin(good, surface.Whole(), BPoint(kNaN, 0));
    nanOrigin.FillRect(BRect(0, 0, 3, 3), kColor);
    nanOrigin.DrawBitmap(bitmap, bitmap.Bounds(), bitmap.Bounds());
    surface.Check();
}

TEST(Painter, Cmap8To32KernelsMatchTheColourMap)
{
    // The step of 97 is odd, so 256 successive entries are all different and neighbours differ
    // too, which exposes pixels written in the wrong order. The rows below read no further than
    // entry 42.
    std::vector<uint8> indices(300);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = uint8(i * 97 + 13);
    using Kernel = void (*)(const uint8*, uint8*, int32);
    const std::pair<const char*, Kernel> kernels[] = {
        { "scalar", zevrin::blit::CopyRow8To32Scalar },
        { "pairs", zevrin::blit::CopyRow8To32 },
    };
    for (const auto& [name, kernel] : kernels) {
        // The offset moves the start of the source through four successive byte addresses, so the
        // kernels cannot count on an aligned source. Counts start at 0, where nothing may be
        // written.
        for (int32 offset = 0; offset < 4; ++offset) {
            for (int32 count = 0; count <= 40; ++count) {
                SCOPED_TRACE(std::string(name) + ", offset " + std::to_string(offset) + ", count "
                    + std::to_string(count));
                // There is room for one extra pixel on either side of the row. Writing starts 4
                // bytes in, and the sentinels before and after show whether a kernel wrote outside
                // its count.
                std::vector<uint8> out(size_t(count + 2) * 4, kSentinel);
                kernel(indices.data() + offset, out.data() + 4, count);
                for (int32 i = 0; i < count; ++i) {
                    rgb_color color = system_colors()->color_list[indices[size_t(offset + i)]];
                    const uint8* pixel = out.data() + 4 + 4 * i;
                    ASSERT_EQ(pixel[0], color.blue);
                    ASSERT_EQ(pixel[1], color.green);
                    ASSERT_EQ(pixel[2], color.red);
                    ASSERT_EQ(pixel[3], 255);
                }
                for (int32 i = 0; i < 4; ++i) {
                    ASSERT_EQ(out[size_t(i)], kSentinel);
                    ASSERT_EQ(out[out.size() - 1 - size_t(i)], kSentinel);
                }
            }
        }
    }
    // The whole map, in one long row.
    std::vector<uint8> all(256);
    for (int32 i = 0; i < 256; ++i)
        all[size_t(i)] = uint8(i);
    std::vector<uint32> words(256);
    zevrin::blit::CopyRow8To32(all.data(), reinterpret_cast<uint8*>(words.data()), 256);
    for (int32 i = 0; i < 256; ++i) {
        rgb_color color = system_colors()->color_list[i];
        // Reading the four bytes as one word puts blue in the lowest byte on a little-endian
        // machine. Red 200, green 100 and blue 30 give 0xFFC8641E.
        EXPECT_EQ(words[size_t(i)], 0xFF000000u | uint32(color.red) << 16 | uint32(color.green) << 8 | color.blue)
            << "index " << i;
    }
}

namespace {

// Draws ASCII text the way the painter is documented to: glyphs from the
// font's strike at the pen rounded to the nearest pixel, each coverage
// blending the colour over the old pixel, rounded to nearest.
void ReferenceText(FencedSurface& surface, const char* text, BPoint baseline, rgb_color color, const BFont& font,
    PixelRect clip, BPoint origin)
{
    std::shared_ptr<zevrin::text::Strike> strike = zevrin::FontAccess::StrikeFor(font);
    // A failed assertion leaves this function only; the calling test goes on to its own Check.
    ASSERT_TRUE(strike);
    // The pen keeps its fraction from glyph to glyph and is rounded afresh for each one. Starting
    // at 2.4 with advances of 6.5, glyphs are placed from columns 2, 9 and 15. Rounding the pen
    // itself would let the error build up along the text.
    double pen = double(baseline.x) + origin.x;
    int64 base = int64(std::floor(double(baseline.y) + origin.y + 0.5));
    for (const char* c = text; *c != 0; ++c) {
        // Each byte is taken as one character, so this holds for ASCII only. The cast keeps a byte
        // from becoming negative where char is signed.
        const zevrin::text::GlyphImage& glyph = strike->GlyphFor(uint8(*c));
        int64 left = int64(std::floor(pen + 0.5)) + glyph.left;
        // glyph.top counts rows upwards from the baseline while y grows downwards. With the
        // baseline at 14 and a top of 9, the first row of the image is row 5.
        int64 top = base - glyph.top;
        for (int32 j = 0; j < glyph.height; ++j) {
            for (int32 i = 0; i < glyph.width; ++i) {
                int64 x = left + i, y = top + j;
                int a = glyph.coverage[size_t(j) * size_t(glyph.width) + size_t(i)];
                // Coverage 0 leaves the old bytes exactly as they are, instead of sending them
                // through Decode and Encode, which need not return the same bytes.
                if (a == 0 || x < 0 || y < 0 || x >= surface.Width() || y >= surface.Height()
                    || !InClip(int32(x), int32(y), clip))
                    continue;
                // This is division by 255 rounded to nearest, done in whole numbers. Colour 200
                // over 0 with coverage 127 is 25400 / 255, about 99.6: (50800 + 255) / 510 gives
                // 100. Coverage 255 gives exactly the new colour and coverage 0 exactly the old.
                auto blend = [a](int over, int under) { return (2 * (over * a + under * (255 - a)) + 255) / 510; };
                color_space space = surface.Space();
                // The old pixel is read from the expected picture, because the callers have
                // already drawn the text on the real one. It also lets a glyph that overlaps the
                // previous one blend over that glyph's result.
                const uint8* old = surface.Expected(int32(x), int32(y));
                // On grey surfaces the colour becomes a level first and the levels are blended.
                // Blending the channels and converting afterwards could round to a different
                // value.
                if (space == B_GRAY8) {
                    int level = Encode(B_GRAY8, ToRgb(color))[0];
                    surface.Expect(int32(x), int32(y), { uint8(blend(level, old[0])) });
                } else {
                    Rgb under = Decode(space, old);
                    Rgb mixed = { blend(color.red, under.red), blend(color.green, under.green),
                        blend(color.blue, under.blue) };
                    surface.Expect(int32(x), int32(y), Encode(space, mixed));
                }
            }
        }
        // The advance is added outside the pixel loops, so glyphs that are empty or wholly clipped
        // still move the pen.
        pen += glyph.advance;
    }
}

} // namespace

TEST(Painter, DrawStringBlendsGlyphCoverageOnEverySurface)
{
    // Without a font the text would draw nothing and advance by nothing, and the comparisons could
    // pass without testing anything.
    ASSERT_GT(be_plain_font->StringWidth("x"), 0) << "no font found on this machine";
    for (color_space space : kSpaces) {
        SCOPED_TRACE(SpaceName(space));
        FencedSurface surface(60, 20, space);
        Painter painter(surface.Surface(), surface.Whole(), B_ORIGIN);
        // The baseline is at a fraction of a pixel so that rounding of the pen matters from the
        // first glyph.
        float advance = painter.DrawString("Wave, gj", -1, BPoint(2.4f, 14), kColor, *be_plain_font);
        EXPECT_FLOAT_EQ(advance, be_plain_font->StringWidth("Wave, gj"));
        ReferenceText(surface, "Wave, gj", BPoint(2.4f, 14), kColor, *be_plain_font, surface.Whole(), B_ORIGIN);
        surface.Check();
    }
}

TEST(Painter, DrawStringIsClippedAtEveryEdge)
{
    struct Case {
        const char* name;
        BPoint baseline;
        PixelRect clip;
    };
    const int32 width = 40, height = 16;
    // clang-format off
    const Case cases[] = {
        { "clip through the left of the text",  BPoint(2, 12),   { 5, 0, width - 1, height - 1 } },
        { "clip through the right of the text", BPoint(2, 12),   { 0, 0, 14, height - 1 } },
        { "clip through the top of the text",   BPoint(2, 12),   { 0, 7, width - 1, height - 1 } },
        { "clip through the baseline",          BPoint(2, 12),   { 0, 0, width - 1, 10 } },
        { "clip corner",                        BPoint(2, 12),   { 6, 6, 16, 12 } },
        { "over the surface's left",            BPoint(-9, 12),  { -50, -50, 50, 50 } },
        { "over the surface's right",           BPoint(30, 12),  { -50, -50, 50, 50 } },
        { "over the surface's top",             BPoint(2, 4),    { -50, -50, 50, 50 } },
        { "over the surface's bottom",          BPoint(2, 18),   { -50, -50, 50, 50 } },
        { "far outside",                        BPoint(-1e6f, 1e6f), { -50, -50, 50, 50 } },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FencedSurface surface(width, height, B_RGB32);
        // The origin moves the text but not the clip: a baseline at x 2 puts the pen at column 3,
        // while the clip's edges stay where they are given.
        Painter painter(surface.Surface(), c.clip, BPoint(1, 0));
        painter.DrawString("Mjgq|W", -1, c.baseline, kColor, *be_plain_font);
        ReferenceText(surface, "Mjgq|W", c.baseline, kColor, *be_plain_font, c.clip, BPoint(1, 0));
        surface.Check();
    }
}

TEST(Painter, DrawStringPlacesGlyphsOnTheBaselineWithinTheAscent)
{
    font_height height;
    be_plain_font->GetHeight(&height);
    ASSERT_GT(height.ascent, 0) << "no font found on this machine";
    const rgb_color white = { 255, 255, 255, 255 }, black = { 0, 0, 0, 255 };
    for (const char* text : { "H", "Hxg", "Tq|" }) {
        SCOPED_TRACE(text);
        FencedSurface surface(50, 40, B_RGB32);
        Painter painter(surface.Surface(), surface.Whole(), B_ORIGIN);
        painter.FillRect(BRect(0, 0, 49, 39), white);
        float advance = painter.DrawString(text, -1, BPoint(10, 25), black, *be_plain_font);
        // The starting values lie outside the 50 by 40 surface, so the first inked pixel replaces
        // all four. If no ink is found, partial stays false and the test fails there.
        int32 inkTop = 99, inkBottom = -1, inkLeft = 99, inkRight = -1;
        bool partial = false;
        for (int32 y = 0; y < 40; ++y) {
            for (int32 x = 0; x < 50; ++x) {
                // Black over white lowers all channels alike, so one of them is enough: 255 is
                // untouched paper, 0 is full coverage and anything between is a partly covered
                // pixel.
                uint8 level = surface.At(x, y)[1];
                if (level == 255)
                    continue;
                partial = partial || level != 0;
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
        }
        EXPECT_TRUE(partial) << "anti-aliased edges have levels between the colours";
        EXPECT_GE(inkTop, 25 - std::ceil(height.ascent));
        EXPECT_LT(inkBottom, 25 + std::ceil(height.descent));
        // One pixel of room is left on each side, since a glyph may reach slightly past its pen
        // position and the pen is rounded.
        EXPECT_GE(inkLeft, 9);
        EXPECT_LE(inkRight, 10 + advance + 1);
        if (std::string(text) == "H") {
            // The baseline at 25 is the boundary above row 25, so the lowest row of a letter
            // standing on it is row 24.
            EXPECT_EQ(inkBottom, 24) << "a capital stands on the baseline";
            // The bound is 17.8, so the top has to be in row 17 or higher, making the letter at
            // least 8 rows tall. It assumes the plain font has size 12.
            EXPECT_LE(inkTop, 25 - 12 * 0.6) << "a 12-pixel capital is most of the size tall";
        }
    }
}

TEST(Painter, DrawStringTakesInvalidUtf8AsReplacementCharacters)
{
    FencedSurface invalid(60, 16, B_RGB32), replaced(60, 16, B_RGB32);
    Painter invalidPainter(invalid.Surface(), invalid.Whole(), B_ORIGIN);
    Painter replacedPainter(replaced.Surface(), replaced.Whole(), B_ORIGIN);
    // The literal is split because a hexadecimal escape takes all the hex digits that follow it,
    // and the letters a and b would become part of it. The text holds two stray bytes, two letters
    // and a three-byte sequence cut off after its second byte.
    const char bad[] = "\xff\x80"
                       "ab\xe2\x82";
    // The bytes ef bf bd are U+FFFD. Two of them stand at each end, so every invalid byte counts
    // as a replacement of its own, including both bytes of the unfinished sequence.
    const char good[] = "\xef\xbf\xbd\xef\xbf\xbd"
                        "ab\xef\xbf\xbd\xef\xbf\xbd";
    float invalidAdvance = invalidPainter.DrawString(bad, -1, BPoint(1, 12), kColor, *be_plain_font);
    float replacedAdvance = replacedPainter.DrawString(good, -1, BPoint(1, 12), kColor, *be_plain_font);
    // Two advances of 0 would be equal as well, so this makes sure that something was measured.
    EXPECT_GT(invalidAdvance, 0);
    EXPECT_FLOAT_EQ(invalidAdvance, replacedAdvance);
    EXPECT_EQ(invalid.Pixels(), replaced.Pixels());
    EXPECT_TRUE(invalid.FenceIntact());

    // A length stops the text early, and so does a NUL within it.
    FencedSurface part(60, 16, B_RGB32), whole(60, 16, B_RGB32);
    Painter partPainter(part.Surface(), part.Whole(), B_ORIGIN);
    Painter wholePainter(whole.Surface(), whole.Whole(), B_ORIGIN);
    // The NUL at index 3 ends the first text although the length allows 7 bytes, and the length of
    // 3 ends the second before its d. Both must therefore draw and measure abc.
    EXPECT_FLOAT_EQ(partPainter.DrawString("abc\0def", 7, BPoint(1, 12), kColor, *be_plain_font),
        wholePainter.DrawString("abcdef", 3, BPoint(1, 12), kColor, *be_plain_font));
    EXPECT_EQ(part.Pixels(), whole.Pixels());
}

TEST(Painter, DrawStringAtUnusablePointsDrawsNothingButAdvances)
{
    // The advance does not depend on where the text would land, so it must match StringWidth even
    // when the position is NaN, infinite or far too large to convert to a pixel.
    for (BPoint point : { BPoint(kNaN, 10), BPoint(10, kInfinity), BPoint(-1e30f, 1e30f) }) {
        FencedSurface surface(30, 16, B_RGB32);
        Painter painter(surface.Surface(), surface.Whole(), B_ORIGIN);
        EXPECT_FLOAT_EQ(painter.DrawString("Text", -1, point, kColor, *be_plain_font),
            be_plain_font->StringWidth("Text"));
        surface.Check();
    }
    FencedSurface surface(30, 16, B_RGB32);
    Painter painter(surface.Surface(), surface.Whole(), B_ORIGIN);
    // Null text and a font of size 0 differ from unusable points: they have no advance either, so
    // the result is exactly 0.
    EXPECT_EQ(painter.DrawString(nullptr, -1, BPoint(1, 12), kColor, *be_plain_font), 0);
    BFont empty;
    empty.SetSize(0);
    EXPECT_EQ(painter.DrawString("Text", -1, BPoint(1, 12), kColor, empty), 0);
    surface.Check();
}

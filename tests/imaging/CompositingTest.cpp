/*
 * Compares Mr_DrawImage with a slow pixel-by-pixel model and with values worked out by hand, and
 * compares each vectorised kernel set with the plain one. ExpectSameAsReference fills two
 * destination canvases from one seed, draws into one with the real function and into the other
 * with ReferenceDraw, then compares the whole buffers. Canvas gives destinations a sentinel frame
 * that reveals stray writes, and ends sources exactly at their last pixel. Fixed seeds make every
 * run use the same data.
 */
#include "imaging/Compositing.h"
#include "imaging/AlphaTables.h"
#include "imaging/detail/CompositingKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr unsigned char kSentinel = 0xA5;

// What a canvas is for, which decides its layout.
enum class Use {
    // kBorder sentinel rows above and below, kBorder sentinel pixels left
    // and right and two bytes of row padding, none of which the record
    // covers: writes outside the record show in the sentinels.
    Destination,
    // Three bytes of row padding and nothing before the first pixel or
    // after the last, so that reads past either end fail under ASan; a
    // quarter each of alpha 0 and 255 at depth 4.
    Source,
};

// Holds a buffer together with a record that points into it. Copying a canvas would leave the
// copy's record aimed at the original's buffer, so canvases are passed by reference.
class Canvas {
public:
    static constexpr int32 kBorder = 2;

    // Height must be at least 1 for a source, since its size is computed from height - 1. The
    // stride is settled in the initialiser list because both layouts below depend on it.
    Canvas(int32 width, int32 height, int32 pixelBytes, uint32 seed, Use use = Use::Destination)
        : mPixelBytes(pixelBytes)
        , mStride(use == Use::Source ? width * pixelBytes + 3 : (width + 2 * kBorder) * pixelBytes + 2)
    {
        if (use == Use::Source) {
            // The last row gets no padding. A 4 by 5 source at depth 4 has a stride of 19 and
            // takes 4 * 19 + 16 = 92 bytes, so its last pixel ends the buffer.
            mBytes.assign(static_cast<size_t>(height - 1) * mStride + width * pixelBytes, kSentinel);
            mRecord = { mBytes.data(), width, height, pixelBytes, mStride, nullptr };
        } else {
            mBytes.assign(static_cast<size_t>(height + 2 * kBorder) * mStride, kSentinel);
            // The first pixel lies two rows down and two pixels in. For 21 by 9 at depth 4 the
            // stride is 25 * 4 + 2 = 102, which puts it at byte 2 * 102 + 8 = 212.
            mRecord = { mBytes.data() + kBorder * mStride + kBorder * pixelBytes, width, height, pixelBytes, mStride, nullptr };
        }
        // The sequence of mt19937 is fixed by the C++ standard, so equal seeds and sizes give
        // equal pixels.
        std::mt19937 random(seed);
        for (int32 row = 0; row < height; row++) {
            unsigned char* pixels = Row(row);
            for (int32 i = 0; i < width * pixelBytes; i++)
                pixels[i] = static_cast<unsigned char>(random());
            // Purely random alpha would hit 0 or 255 about once in 128 pixels. Blending treats
            // both values specially, so they are made common here.
            if (pixelBytes == 4 && use == Use::Source) {
                for (int32 column = 0; column < width; column++) {
                    const uint32 pick = random() % 4;
                    if (pick == 0)
                        pixels[column * 4 + 3] = 0;
                    else if (pick == 1)
                        pixels[column * 4 + 3] = 255;
                }
            }
        }
    }

    Mt_image* Record() { return &mRecord; }
    // Counts from the record's first pixel, so row 0 is the first image row and not the border
    // above it.
    unsigned char* Row(int32 row) { return mRecord.bits + static_cast<ptrdiff_t>(row) * mStride; }
    const std::vector<unsigned char>& Bytes() const { return mBytes; }

    // True when no byte outside the record's pixels differs from the
    // sentinel.
    bool FramesUntouched() const
    {
        const unsigned char* first = mRecord.bits;
        for (size_t i = 0; i < mBytes.size(); i++) {
            // Positions are measured from the first pixel. The left border of a later row then
            // appears as the tail of the row before it: at 21 pixels and depth 4, row 1's border
            // is bytes 94 to 101 of row 0, beyond the 84 pixel bytes and so outside.
            const ptrdiff_t offset = static_cast<ptrdiff_t>(i) - (first - mBytes.data());
            // Division rounds toward zero, so an offset of -1 would land in row 0 and pass as a
            // pixel. Negative offsets are sent to row -1 instead.
            const ptrdiff_t row = offset >= 0 ? offset / mStride : -1;
            const ptrdiff_t byte = offset >= 0 ? offset % mStride : -1;
            const bool inside = row >= 0 && row < mRecord.height && byte < mRecord.width * mPixelBytes;
            if (!inside && mBytes[i] != kSentinel)
                return false;
        }
        return true;
    }

private:
    int32 mPixelBytes;
    int32 mStride;
    std::vector<unsigned char> mBytes;
    Mt_image mRecord;
};

// The reference: compositing exactly as documented, pixel by pixel, with
// positions in 64-bit arithmetic and the smooth passes using the in-image
// repeat-row markers.
int Product(int a, int v)
{
    // Rounded down, as in the alpha table. Sums of two products therefore depend on rounding each
    // one separately.
    return a * v / 255;
}

// Works in stages: refuse, clip, then copy or blend at equal size, pick the nearest pixel when
// scaling, or enlarge smoothly in two passes. Blending and alpha accumulation take effect only at
// equal size and depth 4. Source dimensions and row lengths are not checked, so it must be given
// well-formed images.
void ReferenceDraw(const Mt_image* src, Mt_image* dst, int64_t x, int64_t y, int64_t width, int64_t height, bool blend, bool accumulateAlpha, bool smooth)
{
    if (src->pixelBytes != dst->pixelBytes || src->bits == nullptr || dst->bits == nullptr)
        return;
    if (x >= dst->width || y >= dst->height || width <= 0 || height <= 0)
        return;
    const int pixelBytes = dst->pixelBytes;
    if (pixelBytes != 1 && pixelBytes != 2 && pixelBytes != 4)
        return;
    // Width alone decides this. An image drawn at its own width or wider stays smooth even if it
    // gets shorter.
    if (smooth && width < src->width)
        smooth = false;
    // The visible part is half open and may be empty. Drawing 13 columns at x = -5 into 21 columns
    // gives left 0 and right 8. In 64 bits, x + width cannot overflow.
    const int64_t left = std::max<int64_t>(0, x), right = std::min<int64_t>(dst->width, x + width);
    const int64_t top = std::max<int64_t>(0, y), bottom = std::min<int64_t>(dst->height, y + height);
    if (left >= right || top >= bottom)
        return;
    auto at = [](const Mt_image* image, int64_t column, int64_t row) { return image->bits + row * image->rowBytes + column * image->pixelBytes; };

    // Equal size comes first, so a smooth request without scaling is a plain copy or blend.
    if (width == src->width && height == src->height) {
        for (int64_t row = top; row < bottom; row++) {
            for (int64_t column = left; column < right; column++) {
                const unsigned char* s = at(src, column - x, row - y);
                unsigned char* d = at(dst, column, row);
                // A straight copy takes the source's alpha byte along, and accumulateAlpha has no
                // say in it.
                if (pixelBytes != 4 || !blend) {
                    std::memcpy(d, s, pixelBytes);
                    continue;
                }
                const int a = s[3];
                // Opaque pixels replace the three colour bytes but not the destination's alpha.
                // Clear pixels fall through both branches and change nothing.
                if (a == 255) {
                    std::memcpy(d, s, 3);
                } else if (a != 0) {
                    // With alpha 128, source 200 over destination 100 gives 100 + 49 = 149.
                    for (int c = 0; c < 3; c++)
                        d[c] = static_cast<unsigned char>(Product(a, s[c]) + Product(255 - a, d[c]));
                }
                // Applies to opaque pixels too, and stops at 255 rather than wrapping: 200 + 100
                // stores 255.
                if (accumulateAlpha && a > 0)
                    d[3] = static_cast<unsigned char>(std::min(255, d[3] + a));
            }
        }
        return;
    }

    // A 16.16 fixed-point step, cut to a whole number: 5 rows drawn as 10 give 0.5 * 65536 =
    // 32768. Cutting down and not rounding up keeps the last position inside the source.
    const int32_t verticalStep = static_cast<int32_t>(static_cast<double>(src->height) / static_cast<double>(height) * 65536);
    if (pixelBytes != 4 || !smooth) {
        const int32_t horizontalStep = static_cast<int32_t>(static_cast<double>(src->width) / static_cast<double>(width) * 65536);
        for (int64_t row = top; row < bottom; row++) {
            // Positions count from y, the unclipped top, and not from the first visible row. A
            // partly hidden image thus shows the same pixels it would show in full. The product is
            // 64 bits wide because row - y can be close to two thousand million.
            const int64_t sourceRow = ((row - y) * verticalStep) >> 16;
            for (int64_t column = left; column < right; column++)
                std::memcpy(at(dst, column, row), at(src, ((column - x) * horizontalStep) >> 16, sourceRow), pixelBytes);
        }
        return;
    }

    // Uses width - 1 so that a pixel with a fraction always has a right neighbour to mix with. Two
    // columns drawn as four give a step of 16384, and so fractions of 0, 64, 128 and 192. A single
    // source column gives step 0.
    const int32_t horizontalStep = static_cast<int32_t>(static_cast<double>(src->width - 1) / static_cast<double>(width) * 65536);
    // A row repeats when it falls on the same source row as the one above. The first visible row
    // never counts as a repeat, even if clipping cut into a group, since no row above it could be
    // used for mixing.
    auto isRepeat = [&](int64_t row) { return row > top && (((row - y) * verticalStep) >> 16) == (((row - 1 - y) * verticalStep) >> 16); };
    for (int64_t row = top; row < bottom; row++) {
        if (isRepeat(row)) {
            // Marks the row through its first visible pixel, whose alpha becomes 0. The rest of
            // the row still holds old data until the second pass fills it.
            std::memset(at(dst, left, row), 0, 4);
            continue;
        }
        const int64_t sourceRow = ((row - y) * verticalStep) >> 16;
        for (int64_t column = left; column < right; column++) {
            const int64_t fx = (column - x) * horizontalStep;
            const int64_t sx = fx >> 16;
            // The top eight bits of the fraction serve as the weight of the right neighbour, from
            // 0 to 255.
            const int f = static_cast<int>((fx >> 8) & 255);
            const unsigned char* s0 = at(src, sx, sourceRow);
            unsigned char* d = at(dst, column, row);
            // With weight 0 the neighbour is not read at all. That matters for a source one column
            // wide, where it would lie beyond the row's end. The left pixel then passes unchanged,
            // as 255 * v / 255 is v.
            for (int c = 0; c < 3; c++)
                d[c] = static_cast<unsigned char>(Product(255 - f, s0[c]) + (f != 0 ? Product(f, s0[4 + c]) : 0));
            // Marks a key row for the search below, and stays in the finished image.
            d[3] = 255;
        }
    }
    // The second pass fills the repeat rows from the key rows around them. It goes downward, so
    // upper is always the latest key row passed.
    int64_t upper = top, lower = top;
    for (int64_t row = top; row < bottom; row++) {
        if (!isRepeat(row)) {
            upper = row;
            // If no key row follows, lower stays equal to upper and the remaining rows mix that
            // row with itself.
            lower = row;
            for (int64_t below = row + 1; below < bottom; below++) {
                // Rows below have not been reached by this pass, so their first alpha still tells
                // key rows (255) from repeats (0).
                if (at(dst, left, below)[3] != 0) {
                    lower = below;
                    break;
                }
            }
            continue;
        }
        // The weight comes from the row's own source position: with a step of 32768, the row after
        // a key row at 0 has weight 128, half way down.
        const int f = static_cast<int>((((row - y) * verticalStep) >> 8) & 255);
        for (int64_t column = left; column < right; column++) {
            const unsigned char* u = at(dst, column, upper);
            const unsigned char* l = at(dst, column, lower);
            unsigned char* d = at(dst, column, row);
            // Mixing a row with itself is not always the identity. At weight 128 the value 100
            // becomes 49 + 50 = 99, because both products are rounded down.
            for (int c = 0; c < 3; c++)
                d[c] = static_cast<unsigned char>(Product(255 - f, u[c]) + Product(f, l[c]));
            // Repeat rows keep alpha 0 in the finished image, so the comparison expects it from
            // Mr_DrawImage as well.
            d[3] = 0;
        }
    }
}

struct DrawCall {
    int32 x, y, width, height;
    bool blend, accumulateAlpha, smooth;
};

std::string Describe(const DrawCall& call, int32 depth)
{
    return "depth " + std::to_string(depth) + " at (" + std::to_string(call.x) + ", " + std::to_string(call.y) + ") size " + std::to_string(call.width) + "x" + std::to_string(call.height) + (call.blend ? " blend" : "") + (call.accumulateAlpha ? " accumulate" : "") + (call.smooth ? " smooth" : "");
}

// Draws with Mr_DrawImage and with the reference into two identical
// canvases and compares them byte for byte, frames and padding included.
void ExpectSameAsReference(Canvas& source, int32 dstWidth, int32 dstHeight, const DrawCall& call, uint32 seed)
{
    const int32 depth = source.Record()->pixelBytes;
    // Same size, depth and seed, so both start out equal. Blending reads the old destination, and
    // any initial difference would spread into the result.
    Canvas actual(dstWidth, dstHeight, depth, seed);
    Canvas expected(dstWidth, dstHeight, depth, seed);
    Mr_DrawImage(source.Record(), actual.Record(), call.x, call.y, call.width, call.height, call.blend, call.accumulateAlpha, call.smooth);
    ReferenceDraw(source.Record(), expected.Record(), call.x, call.y, call.width, call.height, call.blend, call.accumulateAlpha, call.smooth);
    // Tested first, so that a write outside the image is reported as such and not as a wrong
    // pixel.
    ASSERT_TRUE(actual.FramesUntouched()) << Describe(call, depth);
    ASSERT_TRUE(expected.Bytes() == actual.Bytes()) << Describe(call, depth) << " seed " << seed;
}

} // namespace

// Runs 18 modes, 33 source widths and 13 placements, 7722 draws altogether, into a destination
// small enough for clipping to occur on every side.
TEST(DrawImage, MatchesReferenceAtEveryWidthAndPlacement)
{
    struct Case {
        const char* name;
        // Sizes are rounded down: a source 7 wide at 23 sixteenths is drawn 161 / 16 = 10 wide.
        int32 depth;
        // Drawn size as a multiple of the source size, in sixteenths.
        int32 widthSixteenths, heightSixteenths;
        bool blend, accumulateAlpha, smooth;
    };
    // clang-format off
    const Case cases[] = {
        // name                       depth  w16  h16  blend  accum  smooth
        { "copy depth 1",                 1,  16,  16, false, false, false },
        { "copy depth 2",                 2,  16,  16, false, false, false },
        { "copy depth 4",                 4,  16,  16, false, false, false },
        { "blend ignored at depth 1",     1,  16,  16, true,  true,  false },
        { "blend",                        4,  16,  16, true,  false, false },
        { "blend accumulating alpha",     4,  16,  16, true,  true,  false },
        { "accumulate without blend",     4,  16,  16, false, true,  false },
        { "nearest 2x depth 1",           1,  32,  32, false, false, false },
        { "nearest 2x depth 2",           2,  32,  32, false, false, false },
        { "nearest 2x depth 4 blend",     4,  32,  32, true,  true,  false },
        { "nearest shrink depth 4",       4,   9,  11, false, false, false },
        { "nearest odd depth 2",          2,  23,  13, false, false, false },
        { "smooth ignored at depth 1",    1,  32,  32, false, false, true  },
        { "smooth 2x",                    4,  32,  32, false, false, true  },
        { "smooth 3x wide",               4,  48,  21, false, false, true  },
        { "smooth same width taller",     4,  16,  40, false, false, true  },
        { "smooth enlarge, shrink rows",  4,  37,   7, false, false, true  },
        { "smooth dropped when narrower", 4,  11,  32, false, false, true  },
    };
    // clang-format on
    constexpr int32 kDstWidth = 21, kDstHeight = 9, kSrcHeight = 5;
    uint32 seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32 srcWidth = 1; srcWidth <= 33; srcWidth++) {
            // The seed moves on for every canvas pair and source, so no two draws share their
            // random data.
            Canvas source(srcWidth, kSrcHeight, c.depth, seed++, Use::Source);
            // A source one column wide at 9 sixteenths would come out 0 wide and draw nothing, so
            // 1 is the least.
            const int32 width = std::max(1, srcWidth * c.widthSixteenths / 16);
            const int32 height = std::max(1, kSrcHeight * c.heightSixteenths / 16);
            // The entries with -width + 1 and kDstWidth - 1 leave a single column and row visible.
            // The last four lie just past one edge each, where nothing may be drawn.
            const int32 placements[][2] = {
                { 0, 0 },
                { 3, 2 },
                { -width / 2 - 1, -1 },
                { kDstWidth - width / 2, kDstHeight - 2 },
                { -width + 1, -height + 1 },
                { kDstWidth - 1, kDstHeight - 1 },
                { kDstWidth - width, -height / 2 },
                { -width / 2, kDstHeight - height + 1 },
                { (kDstWidth - width) / 2, (kDstHeight - height) / 2 },
                { -width, 0 },
                { 0, -height },
                { kDstWidth, 0 },
                { 0, kDstHeight },
            };
            for (const auto& placement : placements) {
                ExpectSameAsReference(source, kDstWidth, kDstHeight, { placement[0], placement[1], width, height, c.blend, c.accumulateAlpha, c.smooth }, seed++);
                // Ends the test at the first mismatch instead of repeating the failure for
                // thousands of further draws.
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

TEST(DrawImage, LargeImagesMatchReference)
{
    // Long rows reach the vectorised kernels' main loops, not only their
    // tails, with random alpha and weights.
    struct Case {
        const char* name;
        int32 srcWidth, srcHeight;
        DrawCall call;
    };
    const Case cases[] = {
        { "blend", 301, 7, { -5, -1, 301, 7, true, false, false } },
        { "blend accumulate", 301, 7, { 3, 2, 301, 7, true, true, false } },
        { "nearest 2x", 150, 5, { -7, -3, 300, 10, false, false, false } },
        { "nearest 3/7", 290, 9, { 1, 0, 124, 4, false, false, false } },
        { "smooth 2x", 150, 5, { -7, -3, 300, 10, false, false, true } },
        { "smooth 5/3", 170, 6, { 2, 1, 283, 10, false, false, true } },
    };
    uint32 seed = 777;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case puts 301 columns at -5, so columns 0 to 295 of 297 are drawn and the last
        // one must keep its value. The second starts at 3 and is cut off on the right.
        Canvas source(c.srcWidth, c.srcHeight, 4, seed++, Use::Source);
        ExpectSameAsReference(source, 297, 12, c.call, seed++);
    }
}

// Source pixels hold 100 plus their index and the target holds 7, so every target byte tells where
// it came from. At (-2, -2) the first target pixel shows source row 2, column 2, which is index
// 10.
TEST(DrawImage, ClipsDepthOneSourceAtCornersAndEdges)
{
    struct Case {
        const char* name;
        int32 x, y;
        // For each destination pixel, the source pixel it holds (row * 4 +
        // column), or -1 where it keeps its own value.
        int expected[16];
    };
    // clang-format off
    const Case cases[] = {
        { "top left", -2, -2, { 10, 11, -1, -1,
                                14, 15, -1, -1,
                                -1, -1, -1, -1,
                                -1, -1, -1, -1 } },
        { "bottom right", 3, 3, { -1, -1, -1, -1,
                                  -1, -1, -1, -1,
                                  -1, -1, -1, -1,
                                  -1, -1, -1,  0 } },
        { "past the right edge", 4, 0, { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 } },
        { "past the left edge", -4, 0, { -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 } },
    };
    // clang-format on
    unsigned char source[16];
    for (int i = 0; i < 16; i++)
        source[i] = static_cast<unsigned char>(100 + i);
    Mt_image src = { source, 4, 4, 1, 4, nullptr };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char target[16];
        std::memset(target, 7, sizeof target);
        Mt_image dst = { target, 4, 4, 1, 4, nullptr };
        Mr_DrawImage(&src, &dst, c.x, c.y, 4, 4, false, false, false);
        for (int i = 0; i < 16; i++)
            EXPECT_EQ(target[i], c.expected[i] < 0 ? 7 : 100 + c.expected[i]) << "pixel " << i;
    }
}

// Blending leaves the destination's alpha alone unless accumulation is on, while a copy replaces
// it even with 0. In the half mix, blue is 255 * 128 / 255 + 0 = 128 and green is 0 + 255 * 127 /
// 255 = 127.
TEST(DrawImage, BlendsAndAccumulatesAlphaExactly)
{
    struct Case {
        const char* name;
        bool blend, accumulateAlpha;
        unsigned char src[4], dst[4], expected[4]; // blue, green, red, alpha
    };
    // clang-format off
    const Case cases[] = {
        { "opaque replaces colour",    true,  false, { 1, 2, 3, 255 }, { 9, 9, 9, 40 },   { 1, 2, 3, 40 } },
        { "transparent keeps all",     true,  false, { 1, 2, 3, 0 },   { 9, 9, 9, 40 },   { 9, 9, 9, 40 } },
        { "copy takes alpha",          false, false, { 1, 2, 3, 0 },   { 9, 9, 9, 40 },   { 1, 2, 3, 0 } },
        { "half mix by table",         true,  false, { 255, 0, 200, 128 }, { 0, 255, 100, 9 }, { 128, 127, 149, 9 } },
        { "accumulate caps at 255",    true,  true,  { 0, 0, 0, 100 }, { 0, 0, 0, 200 },  { 0, 0, 0, 255 } },
        { "accumulate adds",           true,  true,  { 0, 0, 0, 100 }, { 0, 0, 0, 50 },   { 0, 0, 0, 150 } },
        { "accumulate alpha 0 keeps",  true,  true,  { 5, 5, 5, 0 },   { 1, 1, 1, 50 },   { 1, 1, 1, 50 } },
        { "accumulate opaque is 255",  true,  true,  { 5, 5, 5, 255 }, { 1, 1, 1, 1 },    { 5, 5, 5, 255 } },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char source[4], target[4];
        std::memcpy(source, c.src, 4);
        std::memcpy(target, c.dst, 4);
        Mt_image src = { source, 1, 1, 4, 4, nullptr };
        Mt_image dst = { target, 1, 1, 4, 4, nullptr };
        Mr_DrawImage(&src, &dst, 0, 0, 1, 1, c.blend, c.accumulateAlpha, false);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(target[i], c.expected[i]) << "byte " << i;
    }
}

// Each column takes the source column its position falls in, rounded down. Three columns drawn as
// four step by 0.75, so positions 0, 0.75, 1.5 and 2.25 pick 0, 0, 1 and 2.
TEST(DrawImage, NearestScalingPicksDocumentedColumns)
{
    struct Case {
        const char* name;
        int32 srcWidth, width;
        int expected[4];
    };
    const Case cases[] = {
        { "2 to 4", 2, 4, { 0, 0, 1, 1 } },
        { "4 to 2", 4, 2, { 0, 2, -1, -1 } },
        { "3 to 4", 3, 4, { 0, 0, 1, 2 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer has four values even when the record is two or three wide, so a pick beyond
        // the record's width shows as a 12 or 13.
        unsigned char source[4] = { 10, 11, 12, 13 };
        unsigned char target[4] = { 1, 1, 1, 1 };
        Mt_image src = { source, c.srcWidth, 1, 1, 4, nullptr };
        Mt_image dst = { target, 4, 1, 1, 4, nullptr };
        Mr_DrawImage(&src, &dst, 0, 0, c.width, 1, false, false, false);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(target[i], c.expected[i] < 0 ? 1 : 10 + c.expected[i]) << "column " << i;
    }
}

TEST(DrawImage, SmoothEnlargementHasKeyAndRepeatRows)
{
    // 2x2 to 4x4: vertical step 32768, so rows 0 and 2 start source rows 0
    // and 1; horizontal step (2 - 1) / 4 gives weights 0, 64, 128, 192.
    // clang-format off
    unsigned char source[16] = {
        0,   0,   0,   9,   200, 100, 40,  9,
        100, 255, 60,  9,   20,  50,  250, 9,
    };
    // clang-format on
    Mt_image src = { source, 2, 2, 4, 8, nullptr };
    unsigned char target[4 * 16];
    // A filler that differs from both alpha marks, so an alpha byte left unwritten would fail the
    // checks at the end.
    std::memset(target, 3, sizeof target);
    Mt_image dst = { target, 4, 4, 4, 16, nullptr };
    Mr_DrawImage(&src, &dst, 0, 0, 4, 4, false, false, true);

    // Each product is divided before the sum, matching the two separate roundings of the drawing
    // code.
    auto mixed = [](int f, int a, int b) { return (255 - f) * a / 255 + f * b / 255; };
    const int weights[4] = { 0, 64, 128, 192 };
    int keyRows[2][4][3];
    for (int sourceRow = 0; sourceRow < 2; sourceRow++) {
        for (int column = 0; column < 4; column++) {
            for (int c = 0; c < 3; c++) {
                const int left = source[sourceRow * 8 + c], right = source[sourceRow * 8 + 4 + c];
                keyRows[sourceRow][column][c] = weights[column] == 0 ? left : mixed(weights[column], left, right);
            }
        }
    }
    for (int column = 0; column < 4; column++) {
        SCOPED_TRACE(column);
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(target[0 * 16 + column * 4 + c], keyRows[0][column][c]);
            EXPECT_EQ(target[2 * 16 + column * 4 + c], keyRows[1][column][c]);
            // Row 1 lies half way (weight 128) between rows 0 and 2; row 3
            // has no key row below and mixes row 2 with itself.
            EXPECT_EQ(target[1 * 16 + column * 4 + c], mixed(128, keyRows[0][column][c], keyRows[1][column][c]));
            EXPECT_EQ(target[3 * 16 + column * 4 + c], mixed(128, keyRows[1][column][c], keyRows[1][column][c]));
        }
        // Alpha does not come from the source, whose pixels all carry 9. Rows with a source row of
        // their own end at 255 and interpolated rows at 0.
        EXPECT_EQ(target[0 * 16 + column * 4 + 3], 255);
        EXPECT_EQ(target[1 * 16 + column * 4 + 3], 0);
        EXPECT_EQ(target[2 * 16 + column * 4 + 3], 255);
        EXPECT_EQ(target[3 * 16 + column * 4 + 3], 0);
    }
}

TEST(DrawImage, SmoothNarrowingIsNearest)
{
    // Nine columns become five while six rows become fourteen, so the draw narrows and grows at
    // once. The narrower width alone must turn smoothing off.
    Canvas source(9, 6, 4, 5, Use::Source);
    // Both destinations use seed 6, so the two buffers can be compared as a whole.
    Canvas smooth(12, 10, 4, 6), nearest(12, 10, 4, 6);
    Mr_DrawImage(source.Record(), smooth.Record(), -1, 1, 5, 14, false, false, true);
    Mr_DrawImage(source.Record(), nearest.Record(), -1, 1, 5, 14, false, false, false);
    EXPECT_TRUE(smooth.Bytes() == nearest.Bytes());
}

// Each case breaks one condition, or places the image where nothing is visible, and the target
// must keep every byte.
TEST(DrawImage, DrawsNothingForUnsuitableInput)
{
    struct Case {
        const char* name;
        int32 srcDepth, srcWidth, srcHeight, srcRowBytes;
        bool srcNull;
        int32 dstDepth, dstWidth, dstHeight, dstRowBytes;
        bool dstNull;
        DrawCall call;
    };
    // Such values overflow 32-bit sums if added carelessly: INT32_MAX + 4 does not fit. INT32_MIN
    // + INT32_MAX is -1, so even the huge width starting far left ends before column 0.
    constexpr int32 kBig = INT32_MAX, kSmall = INT32_MIN;
    // clang-format off
    const Case cases[] = {
        { "depth 2 into depth 4",     2, 4, 4, 8,  false, 4, 8, 6, 32, false, { 0, 0, 4, 4, false, false, false } },
        { "depth 3",                  3, 4, 4, 12, false, 3, 8, 6, 24, false, { 0, 0, 4, 4, false, false, false } },
        { "null source bits",         4, 4, 4, 16, true,  4, 8, 6, 32, false, { 0, 0, 4, 4, true, false, false } },
        { "null destination bits",    4, 4, 4, 16, false, 4, 8, 6, 32, true,  { 0, 0, 4, 4, true, false, false } },
        { "zero source width",        4, 0, 4, 16, false, 4, 8, 6, 32, false, { 0, 0, 0, 4, false, false, false } },
        { "zero source, drawn scaled",4, 0, 0, 16, false, 4, 8, 6, 32, false, { 0, 0, 4, 4, false, false, false } },
        { "negative destination",     4, 4, 4, 16, false, 4, -8, 6, 32, false,{ 0, 0, 4, 4, false, false, false } },
        { "source rows overlap",      4, 4, 4, 8,  false, 4, 8, 6, 32, false, { 0, 0, 4, 4, false, false, false } },
        { "destination rows overlap", 1, 4, 4, 4,  false, 1, 8, 6, 4,  false, { 0, 0, 8, 8, false, false, false } },
        { "zero drawn width",         4, 4, 4, 16, false, 4, 8, 6, 32, false, { 0, 0, 0, 4, false, false, false } },
        { "negative drawn height",    4, 4, 4, 16, false, 4, 8, 6, 32, false, { 0, 0, 4, -4, false, false, false } },
        { "at the right edge",        4, 4, 4, 16, false, 4, 8, 6, 32, false, { 8, 0, 4, 4, false, false, false } },
        { "at the bottom edge",       4, 4, 4, 16, false, 4, 8, 6, 32, false, { 0, 6, 4, 4, false, false, false } },
        { "huge position",            4, 4, 4, 16, false, 4, 8, 6, 32, false, { kBig, kBig, 4, 4, true, true, false } },
        { "far left, unscaled",       4, 4, 4, 16, false, 4, 8, 6, 32, false, { kSmall, 0, 4, 4, true, false, false } },
        { "far left, huge width",     4, 4, 4, 16, false, 4, 8, 6, 32, false, { kSmall, kSmall, kBig, kBig, false, false, true } },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Source and target hold different constant bytes, so a single copied byte is enough to
        // fail the comparison.
        std::vector<unsigned char> source(256, 0x11), target(256, 0x22);
        const std::vector<unsigned char> before = target;
        // The record's dimensions come from the case and need not fit the 256-byte buffer; they
        // must be refused before a pixel is read.
        Mt_image src = { c.srcNull ? nullptr : source.data(), c.srcWidth, c.srcHeight, c.srcDepth, c.srcRowBytes, nullptr };
        Mt_image dst = { c.dstNull ? nullptr : target.data(), c.dstWidth, c.dstHeight, c.dstDepth, c.dstRowBytes, nullptr };
        Mr_DrawImage(&src, &dst, c.call.x, c.call.y, c.call.width, c.call.height, c.call.blend, c.call.accumulateAlpha, c.call.smooth);
        EXPECT_TRUE(target == before);
    }
    Mt_image image = { nullptr, 1, 1, 1, 1, nullptr };
    // A missing record on either side must simply return.
    Mr_DrawImage(nullptr, &image, 0, 0, 1, 1, false, false, false);
    Mr_DrawImage(&image, nullptr, 0, 0, 1, 1, false, false, false);
}

// The first draw spans about two thousand million hidden columns before the visible ones. Its
// horizontal step, 7 / 2147483647 * 65536, is cut to 0, so each column shows source column 0. The
// fourth ends at -1 and draws nothing, and the last leaves just the corner pixel visible.
TEST(DrawImage, ExtremePositionsAndSizesStayInside)
{
    // Sizes and positions near the 32-bit limits clip like any others.
    const DrawCall calls[] = {
        { -2000000000, -3, INT32_MAX, 9, false, false, false },
        { -5, -2000000000, 13, INT32_MAX, false, false, true },
        { 4, 3, INT32_MAX, INT32_MAX, false, false, true },
        { INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, false, false, false },
        { 20, 8, 7, 5, true, true, false },
    };
    Canvas source(7, 5, 4, 91, Use::Source);
    uint32 seed = 4000;
    for (const DrawCall& call : calls)
        ExpectSameAsReference(source, 21, 9, call, seed++);
}

// A signed 32-bit position with 16 fraction bits ends at column 32767, since 40000 * 65536 is more
// than 2147483647. A scaled draw from such a source must therefore change nothing.
TEST(DrawImage, WideSourcesAreNotScaled)
{
    // 16.16 positions cannot address 40000 columns; an unscaled copy can.
    std::vector<unsigned char> source(40000, 0x44);
    Mt_image src = { source.data(), 40000, 1, 1, 40000, nullptr };
    Canvas scaled(30, 2, 1, 3), copied(30, 2, 1, 3);
    const std::vector<unsigned char> before = scaled.Bytes();
    Mr_DrawImage(&src, scaled.Record(), 0, 0, 30, 2, false, false, false);
    EXPECT_TRUE(scaled.Bytes() == before);
    // Columns 100 to 129 of the source land in the 30 visible columns, with no fixed-point
    // positions involved.
    Mr_DrawImage(&src, copied.Record(), -100, 0, 40000, 1, false, false, false);
    for (int32 column = 0; column < 30; column++)
        EXPECT_EQ(copied.Row(0)[column], 0x44);
    EXPECT_TRUE(copied.FramesUntouched());
}

TEST(CompositingKernels, VectorisedKernelsMatchPlainOnes)
{
    using imaging_detail::CompositingKernels;
    // Serves as the reference for every other set, so each result has to agree with it byte for
    // byte.
    const CompositingKernels& plain = imaging_detail::PlainCompositingKernels();
    std::mt19937 random(2024);
    SCOPED_TRACE("seed 2024");
    // The array has no separate length; an entry with a null name ends it.
    for (const CompositingKernels* set = imaging_detail::AvailableCompositingKernels(); set->name != nullptr; set++) {
        SCOPED_TRACE(set->name);
        // Starts with an empty row and goes past 64, so every remainder occurs for block sizes up
        // to 64 pixels.
        for (int32 count = 0; count <= 67; count++) {
            SCOPED_TRACE(count);
            const size_t bytes = static_cast<size_t>(count) * 4;
            // Each buffer is at least one pixel longer than the row. In dst this tail is random
            // and part of the comparison, so a write past the end is noticed; in src it supplies
            // the right neighbour of the last column.
            std::vector<unsigned char> src(bytes + 8), upper(bytes + 4), lower(bytes + 4), dst(bytes + 4);
            for (auto* buffer : { &src, &upper, &lower, &dst }) {
                for (unsigned char& byte : *buffer)
                    byte = static_cast<unsigned char>(random());
            }
            for (int32 i = 0; i < count; i++) {
                const uint32 pick = random() % 4;
                if (pick < 2)
                    src[i * 4 + 3] = pick == 0 ? 0 : 255;
            }
            // A run of fully opaque and fully clear pixels for fast paths.
            for (int32 i = 0; i < count / 2; i++)
                src[i * 4 + 3] = count % 3 == 0 ? 0 : 255;
            const int32 sourceColumns = count + 1;
            std::vector<int32> offsets(count);
            std::vector<uint8> weights(count);
            for (int32 i = 0; i < count; i++) {
                // Byte offsets of whole pixels. The highest is (count - 1) * 4, so reading one
                // pixel further stays in src. With count 0 the loop does not run, and the division
                // by zero it would bring does not arise.
                offsets[i] = static_cast<int32>(random() % (sourceColumns - 1)) * 4;
                // About a third of the weights are forced to 0, where the left pixel has to come
                // through unmixed.
                weights[i] = static_cast<uint8>(random() % 3 == 0 ? 0 : random());
            }
            const int32 weight = static_cast<int32>(random() % 256);
            for (bool accumulate : { false, true }) {
                // Both start again from dst for each setting, because blending depends on what the
                // destination already holds.
                std::vector<unsigned char> expected = dst, actual = dst;
                plain.blendRow32To32(src.data(), expected.data(), count, accumulate);
                set->blendRow32To32(src.data(), actual.data(), count, accumulate);
                ASSERT_TRUE(expected == actual) << "blend, accumulate " << accumulate;
            }
            // These two buffers pass through the four remaining kernels in turn. Each assertion
            // proves them equal again, so the next kernel starts from the same contents.
            std::vector<unsigned char> expected = dst, actual = dst;
            // Two rows of copied bytes, the second starting one byte after
            // the first row's end: the gap byte must stay.
            const size_t copied = (dst.size() - 1) / 2;
            // With count 1, dst has 8 bytes and copied is 3: the rows fill bytes 0 to 2 and 4 to
            // 6, leaving 3 and 7 untouched. The source rows start 3 bytes apart, so they may
            // overlap, which does no harm when reading.
            plain.copyRows(src.data(), 3, expected.data(), static_cast<intptr_t>(copied) + 1, copied, 2);
            set->copyRows(src.data(), 3, actual.data(), static_cast<intptr_t>(copied) + 1, copied, 2);
            ASSERT_TRUE(expected == actual) << "copy of " << copied << " bytes";
            plain.scaleRow32To32(src.data(), expected.data(), offsets.data(), count);
            set->scaleRow32To32(src.data(), actual.data(), offsets.data(), count);
            ASSERT_TRUE(expected == actual) << "nearest";
            plain.smoothRow32To32(src.data(), expected.data(), offsets.data(), weights.data(), count);
            set->smoothRow32To32(src.data(), actual.data(), offsets.data(), weights.data(), count);
            ASSERT_TRUE(expected == actual) << "smooth key row";
            // One weight applies to the whole row here, unlike the smooth kernel above, which
            // takes one per pixel.
            plain.mixRows32To32(upper.data(), lower.data(), expected.data(), weight, count);
            set->mixRows32To32(upper.data(), lower.data(), actual.data(), weight, count);
            ASSERT_TRUE(expected == actual) << "mixed rows, weight " << weight;
        }
    }
}

/*
 * Draws filled rectangles, lines, scaled bitmaps and text into a pixel surface. The constructor
 * cuts the clip to the surface once, and the drawing calls rely on that to keep their writes
 * inside the pixel memory. Each call adds the origin to its coordinates, turns them into whole
 * pixels, cuts the result to the clip and leaves the pixel format to the blit functions. A surface
 * that fails the constructor's checks, or a clip with nothing left, sets mEmpty: nothing is
 * painted then, though DrawString still returns the text's width.
 */
#include "platform/interface/detail/Painter.h"

#include "platform/interface/detail/Blit.h"
#include "platform/interface/detail/FontAccess.h"
#include "platform/text/GlyphCache.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zevrin {

namespace {

    inline uint32 ColorWord(rgb_color color)
    {
        // The alpha byte is set to 255 whatever color.alpha holds: red 255, green 128, blue 0
        // gives 0xFFFF8000.
        return 0xFF000000u | uint32(color.red) << 16 | uint32(color.green) << 8 | color.blue;
    }

    inline bool InRange(double value)
    {
        // NaN fails both comparisons and so counts as out of range. Callers test this before
        // converting to int64.
        return value >= -Painter::kMaxCoordinate && value <= Painter::kMaxCoordinate;
    }

    // The pixels floor(low)..floor(high) within [clipLow, clipHigh]. False when
    // none is, or when the span is empty or NaN. Infinite ends are clamped.
    bool PixelSpan(double low, double high, int32 clipLow, int32 clipHigh, int32& first, int32& last)
    {
        if (!(low <= high))
            return false;
        low = std::floor(low);
        high = std::floor(high);
        // The comparisons stay in double because converting a value outside int32 is undefined;
        // only ends already known to lie within the clip are converted. With a clip of 0 to 99,
        // the span -3.2 to 4.7 floors to -4 and 4 and yields pixels 0 to 4.
        if (high < clipLow || low > clipHigh)
            return false;
        first = low < clipLow ? clipLow : int32(low);
        last = high > clipHigh ? clipHigh : int32(high);
        return first <= last;
    }

} // namespace

Painter::Painter(const PaintSurface& surface, PixelRect clip, BPoint origin)
    : mSurface(surface)
    , mClip(clip)
    , mEmpty(true)
    , mOriginX(origin.x)
    , mOriginY(origin.y)
{
    int32 bytes = blit::PixelBytes(surface.space);
    // Returning here leaves mEmpty true, so the drawing calls never touch the bits. The row size
    // is compared in 64 bits so that a large width cannot overflow, and a negative rowBytes is
    // refused too.
    if (surface.bits == nullptr || bytes == 0 || surface.width <= 0 || surface.height <= 0
        || int64(surface.rowBytes) < int64(surface.width) * bytes)
        return;
    // Clip edges are inclusive, hence width - 1 and height - 1 below. A clip wholly outside the
    // surface ends up with left above right, or top above bottom, and counts as empty.
    mClip.left = std::max(clip.left, int32(0));
    mClip.top = std::max(clip.top, int32(0));
    mClip.right = std::min(clip.right, surface.width - 1);
    mClip.bottom = std::min(clip.bottom, surface.height - 1);
    mEmpty = mClip.left > mClip.right || mClip.top > mClip.bottom;
}

void Painter::FillRect(BRect rect, rgb_color color)
{
    // Both edges belong to the rectangle: 0 to 9 with an origin of 5 covers the ten pixels 5 to
    // 14. Widening to double before adding avoids rounding in float.
    FillSurfaceRect(double(rect.left) + mOriginX, double(rect.top) + mOriginY, double(rect.right) + mOriginX,
        double(rect.bottom) + mOriginY, color);
}

void Painter::FillSurfaceRect(double left, double top, double right, double bottom, rgb_color color)
{
    if (mEmpty)
        return;
    int32 firstX, lastX, firstY, lastY;
    if (!PixelSpan(left, right, mClip.left, mClip.right, firstX, lastX)
        || !PixelSpan(top, bottom, mClip.top, mClip.bottom, firstY, lastY))
        return;
    // The colour is put into the surface's format once, then repeated along each row.
    uint8 pixel[4] = {};
    blit::WritePixel(mSurface.space, pixel, ColorWord(color));
    int32 bytes = blit::PixelBytes(mSurface.space);
    for (int32 y = firstY; y <= lastY; ++y) {
        uint8* row = mSurface.bits + int64(y) * mSurface.rowBytes + int64(firstX) * bytes;
        blit::FillRow(mSurface.space, row, lastX - firstX + 1, pixel);
    }
}

void Painter::StrokeLine(BPoint from, BPoint to, rgb_color color)
{
    if (mEmpty)
        return;
    double x0 = std::floor(double(from.x) + mOriginX);
    double y0 = std::floor(double(from.y) + mOriginY);
    double x1 = std::floor(double(to.x) + mOriginX);
    double y1 = std::floor(double(to.y) + mOriginY);
    // NaN must be caught before the span cases: std::min and std::max could both return the other,
    // valid end and paint a stray pixel. Infinite ends may pass, since PixelSpan clamps them.
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1))
        return;

    // Horizontal and vertical lines are spans: clamping their far ends
    // changes nothing, so they work at any distance.
    if (y0 == y1) {
        // A line whose ends fall in one pixel also goes this way and paints that pixel. Sloped
        // lines below therefore have a major span of at least 1, which the division by 2 * major
        // needs.
        FillSurfaceRect(std::min(x0, x1), y0, std::max(x0, x1), y0, color);
        return;
    }
    if (x0 == x1) {
        FillSurfaceRect(x0, std::min(y0, y1), x0, std::max(y0, y1), color);
        return;
    }
    // A sloped line with an end out of range is dropped whole, since moving that end would change
    // its slope.
    if (!InRange(x0) || !InRange(y0) || !InRange(x1) || !InRange(y1))
        return;

    uint8 pixel[4] = {};
    blit::WritePixel(mSurface.space, pixel, ColorWord(color));
    int32 bytes = blit::PixelBytes(mSurface.space);
    auto plot = [&](int64 x, int64 y) {
        // The loop below limits only the major coordinate to the clip, so the minor one still has
        // to be tested for each pixel.
        if (x < mClip.left || x > mClip.right || y < mClip.top || y > mClip.bottom)
            return;
        std::copy(pixel, pixel + bytes, mSurface.bits + y * mSurface.rowBytes + x * bytes);
    };

    // Step k along the major axis moves the minor one by
    // round_half_up(k * minor / major): the pixels Bresenham's error loop
    // visits from `from`, computed directly so that only the steps inside
    // the clip are taken. Products stay below 2^62 with both coordinates
    // within kMaxCoordinate.
    int64 startX = int64(x0), startY = int64(y0), endX = int64(x1), endY = int64(y1);
    int64 spanX = std::llabs(endX - startX), spanY = std::llabs(endY - startY);
    int64 stepX = endX > startX ? 1 : -1, stepY = endY > startY ? 1 : -1;
    bool xMajor = spanX >= spanY;
    int64 major = xMajor ? spanX : spanY;
    int64 minor = xMajor ? spanY : spanX;
    int64 majorStart = xMajor ? startX : startY;
    int64 majorStep = xMajor ? stepX : stepY;
    int64 clipLow = xMajor ? mClip.left : mClip.top;
    int64 clipHigh = xMajor ? mClip.right : mClip.bottom;

    // The steps k in [0, major] whose major coordinate lies in the clip.
    int64 kLow, kHigh;
    if (majorStep > 0) {
        kLow = clipLow - majorStart;
        kHigh = clipHigh - majorStart;
    } else {
        // Going backwards, the high clip edge is met first. From 20 downwards with a clip of 0 to
        // 9, kLow is 11 and kHigh is 20. A line that misses the clip gets kLow above kHigh and the
        // loop does not run.
        kLow = majorStart - clipHigh;
        kHigh = majorStart - clipLow;
    }
    kLow = std::max<int64>(kLow, 0);
    kHigh = std::min<int64>(kHigh, major);
    for (int64 k = kLow; k <= kHigh; ++k) {
        // From (0,0) to (5,2), major is 5 and minor 2, so k from 0 to 5 gives offsets 0, 0, 1, 1,
        // 2, 2.
        int64 offset = (2 * k * minor + major) / (2 * major);
        if (xMajor)
            plot(startX + stepX * k, startY + stepY * offset);
        else
            plot(startX + stepX * offset, startY + stepY * k);
    }
}

void Painter::DrawBitmap(const BBitmap& bitmap, BRect source, BRect destination)
{
    if (mEmpty || !bitmap.IsValid() || !source.IsValid() || !destination.IsValid())
        return;
    blit::RowConverter convert = blit::FindRowConverter(bitmap.ColorSpace(), mSurface.space);
    if (convert == nullptr)
        return;
    const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
    int32 sourceBytes = blit::PixelBytes(bitmap.ColorSpace());
    int32 destinationBytes = blit::PixelBytes(mSurface.space);
    int64 rowBytes = bitmap.BytesPerRow();
    BRect bounds = bitmap.Bounds();
    int64 bitmapWidth = int64(std::floor(double(bounds.right)) - std::floor(double(bounds.left))) + 1;
    int64 bitmapHeight = int64(std::floor(double(bounds.bottom)) - std::floor(double(bounds.top))) + 1;
    // The rows and the whole buffer must be as large as the bounds claim, because the reads below
    // are limited by bitmapWidth and bitmapHeight alone.
    if (rowBytes < bitmapWidth * sourceBytes || int64(bitmap.BitsLength()) < rowBytes * bitmapHeight)
        return;

    // Everything in whole pixels: the source among the bitmap's pixels, the
    // destination on the surface.
    double edges[8] = {
        std::floor(double(source.left)),
        std::floor(double(source.right)),
        std::floor(double(source.top)),
        std::floor(double(source.bottom)),
        std::floor(double(destination.left) + mOriginX),
        std::floor(double(destination.right) + mOriginX),
        std::floor(double(destination.top) + mOriginY),
        std::floor(double(destination.bottom) + mOriginY),
    };
    for (double edge : edges) {
        if (!InRange(edge))
            return; // NaN too
    }
    // Past this point each width and height is at least 1, so sourceOf never divides by zero.
    if (edges[0] > edges[1] || edges[2] > edges[3] || edges[4] > edges[5] || edges[6] > edges[7])
        return;
    int64 sourceLeft = int64(edges[0]), sourceTop = int64(edges[2]);
    int64 sourceWidth = int64(edges[1]) - sourceLeft + 1, sourceHeight = int64(edges[3]) - sourceTop + 1;
    int64 destinationLeft = int64(edges[4]), destinationTop = int64(edges[6]);
    int64 destinationWidth = int64(edges[5]) - destinationLeft + 1;
    int64 destinationHeight = int64(edges[7]) - destinationTop + 1;

    // Destination pixel i takes source pixel floor((i + 1/2) * sourceSize /
    // destinationSize): the one under its centre, i itself when the sizes
    // agree. The map only grows with i, so the pixels whose source lies in
    // the bitmap form one run, found by trimming both ends.
    auto sourceOf = [](int64 i, int64 start, int64 sourceSize, int64 destinationSize) {
        // Start is added after the division, so a source beginning left of or above the bitmap
        // still rounds down. Four pixels stretched to eight give 0, 0, 1, 1, 2, 2, 3, 3; four
        // shrunk to two give 1 and 3.
        return start + ((2 * i + 1) * sourceSize) / (2 * destinationSize);
    };
    auto run = [&](int64 clipLow, int64 clipHigh, int64 start, int64 destinationStart, int64 sourceSize,
                   int64 destinationSize, int64 limit, int64& first, int64& last) {
        // The range is first cut to the clip, then to indexes whose source is at least 0 and below
        // limit. For source -2 to 5 drawn unscaled from a bitmap 4 wide, an open clip gives first
        // 2 and last 5.
        first = std::max(clipLow, destinationStart) - destinationStart;
        last = std::min(clipHigh, destinationStart + destinationSize - 1) - destinationStart;
        if (first > last)
            return false;
        // Binary searches keep a huge, mostly-outside rectangle cheap.
        int64 low = first, high = last + 1;
        while (low < high) {
            int64 middle = low + (high - low) / 2;
            if (sourceOf(middle, start, sourceSize, destinationSize) < 0)
                low = middle + 1;
            else
                high = middle;
        }
        // If no index reaches the bitmap, low is last + 1 here; the second search is then empty
        // and the final test returns false.
        first = low;
        low = first;
        high = last + 1;
        while (low < high) {
            int64 middle = low + (high - low) / 2;
            if (sourceOf(middle, start, sourceSize, destinationSize) < limit)
                low = middle + 1;
            else
                high = middle;
        }
        last = low - 1;
        return first <= last;
    };
    int64 firstColumn, lastColumn, firstRow, lastRow;
    if (!run(mClip.left, mClip.right, sourceLeft, destinationLeft, sourceWidth, destinationWidth, bitmapWidth,
            firstColumn, lastColumn)
        || !run(mClip.top, mClip.bottom, sourceTop, destinationTop, sourceHeight, destinationHeight, bitmapHeight,
            firstRow, lastRow))
        return;

    int32 count = int32(lastColumn - firstColumn + 1);
    uint8* destinationBase = mSurface.bits + (destinationLeft + firstColumn) * destinationBytes;
    // With equal widths the source pixels of a row are adjacent, so convert can read them straight
    // from the bitmap. Rows still go through sourceOf, which allows a different height.
    if (sourceWidth == destinationWidth) {
        int64 column = sourceLeft + firstColumn;
        for (int64 i = firstRow; i <= lastRow; ++i) {
            int64 row = sourceOf(i, sourceTop, sourceHeight, destinationHeight);
            const uint8* from = bits + row * rowBytes + column * sourceBytes;
            convert(from, destinationBase + (destinationTop + i) * mSurface.rowBytes, count);
        }
        return;
    }

    // Scaled across: gather each row's source pixels, then convert them.
    std::vector<int64> columns(static_cast<size_t>(count));
    // The byte offsets are the same for each row, so they are worked out once.
    for (int32 j = 0; j < count; ++j)
        columns[size_t(j)] = sourceOf(firstColumn + j, sourceLeft, sourceWidth, destinationWidth) * sourceBytes;
    std::vector<uint8> gathered(size_t(count) * size_t(sourceBytes));
    // No row has index -1, as run leaves only rows from 0 up, so the first pass always gathers.
    // When the height is enlarged, repeated source rows reuse the gathered pixels.
    int64 previousRow = -1;
    for (int64 i = firstRow; i <= lastRow; ++i) {
        int64 row = sourceOf(i, sourceTop, sourceHeight, destinationHeight);
        if (row != previousRow) {
            const uint8* from = bits + row * rowBytes;
            for (int32 j = 0; j < count; ++j)
                std::copy(from + columns[size_t(j)], from + columns[size_t(j)] + sourceBytes,
                    gathered.data() + size_t(j) * size_t(sourceBytes));
            previousRow = row;
        }
        convert(gathered.data(), destinationBase + (destinationTop + i) * mSurface.rowBytes, count);
    }
}

float Painter::DrawString(const char* utf8, int32 length, BPoint baseline, rgb_color color, const BFont& font)
{
    if (utf8 == nullptr)
        return 0;
    std::shared_ptr<text::Strike> strike = FontAccess::StrikeFor(font);
    if (!strike)
        return 0;
    const char* end = text::TextEnd(utf8, length);

    // The pen starts at the baseline point rounded to the nearest pixel
    // corner; each glyph lands at the pen rounded the same way, so glyphs
    // keep their fractional advances without blurring.
    double penX = double(baseline.x) + mOriginX;
    double baseY = std::floor(double(baseline.y) + mOriginY + 0.5);
    // A pen out of range or an empty clip turns painting off but not the loop, so the returned
    // advance still covers the text.
    bool drawing = !mEmpty && InRange(penX) && InRange(baseY);
    uint32 word = ColorWord(color);
    int32 bytes = blit::PixelBytes(mSurface.space);

    double advance = 0;
    const char* cursor = utf8;
    while (cursor < end) {
        const text::GlyphImage& glyph = strike->GlyphFor(text::DecodeUtf8(cursor, end));
        if (drawing && glyph.width > 0) {
            // Rounding the running sum, not each advance, keeps errors from piling up: from 10.25
            // with advances of 7.5, glyphs start at 10, 18 and 25. The glyph's own left offset is
            // added afterwards.
            int64 left = int64(std::floor(penX + advance + 0.5)) + glyph.left;
            // glyph.top counts upwards from the baseline while rows grow downwards, so a baseline
            // at 20 and a top of 9 start the glyph at row 11.
            int64 top = int64(baseY) - glyph.top;
            int64 firstX = std::max<int64>(left, mClip.left);
            int64 lastX = std::min<int64>(left + glyph.width - 1, mClip.right);
            int64 firstY = std::max<int64>(top, mClip.top);
            int64 lastY = std::min<int64>(top + glyph.height - 1, mClip.bottom);
            for (int64 y = firstY; y <= lastY && firstX <= lastX; ++y) {
                // Coverage holds one byte per pixel in rows of glyph.width. The offsets skip what
                // the clip cut away: a glyph starting at column -3 with the clip at 0 is read from
                // its column 3.
                const uint8* coverage = glyph.coverage.data() + (y - top) * glyph.width + (firstX - left);
                uint8* row = mSurface.bits + y * mSurface.rowBytes + firstX * bytes;
                blit::BlendRow(mSurface.space, row, coverage, int32(lastX - firstX + 1), word);
            }
        }
        advance += glyph.advance;
    }
    return float(advance);
}

} // namespace zevrin

// Mr_DrawImage: precondition checks, clipping and the row loops. The pixel
// work is done by the row kernels of detail/CompositingKernels.h.
//
// Clipping runs in 64-bit arithmetic so that positions and sizes anywhere
// in the 32-bit range clip correctly. The 16.16 steps are integer
// quotients: for sources below 32768 pixels they equal the truncated
// floating-point quotient exactly, and every position stays below 2^31.

#include "imaging/Compositing.h"

#include "imaging/AlphaTables.h"
#include "imaging/detail/CompositingKernels.h"
#include "imaging/detail/CompositingRecord.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

using imaging_detail::CompositingKernels;
using imaging_detail::RowAt;

namespace {

// Scaled drawing keeps 16.16 positions in 32-bit integers.
constexpr int32 kMaxScaledSource = 32767;

// The part of the destination that the drawn rectangle covers.
struct ClippedArea {
    int32 left;
    int32 top;
    int32 right; // one past the last column
    int32 bottom; // one past the last row
};

bool ClipToDestination(const Mt_image* dst, int32 x, int32 y, int32 width, int32 height, ClippedArea& area)
{
    const int64 left = std::max<int64>(0, x);
    const int64 top = std::max<int64>(0, y);
    const int64 right = std::min<int64>(dst->width, static_cast<int64>(x) + width);
    const int64 bottom = std::min<int64>(dst->height, static_cast<int64>(y) + height);
    if (left >= right || top >= bottom)
        return false;
    area = { static_cast<int32>(left), static_cast<int32>(top), static_cast<int32>(right), static_cast<int32>(bottom) };
    return true;
}

void DrawUnscaled(const Mt_image* src, const Mt_image* dst, int32 x, int32 y, const ClippedArea& area, bool blend, bool accumulateAlpha)
{
    const int32 pixelBytes = dst->pixelBytes;
    const int32 count = area.right - area.left;
    const intptr_t srcOffset = static_cast<intptr_t>(area.left - x) * pixelBytes;
    const intptr_t dstOffset = static_cast<intptr_t>(area.left) * pixelBytes;
    if (blend) {
        const CompositingKernels& kernels = imaging_detail::ActiveCompositingKernels();
        for (int32 row = area.top; row < area.bottom; row++)
            kernels.blendRow32To32(RowAt(src, row - y) + srcOffset, RowAt(dst, row) + dstOffset, count, accumulateAlpha);
        return;
    }
    imaging_detail::ActiveCompositingKernels().copyRows(RowAt(src, area.top - y) + srcOffset, src->rowBytes, RowAt(dst, area.top) + dstOffset, dst->rowBytes, static_cast<size_t>(count) * pixelBytes, area.bottom - area.top);
}

// 16.16 stepping of one axis: source position of destination index i.
struct Stepping {
    int64 origin; // x or y
    int64 step;

    int32 Position(int32 index) const { return static_cast<int32>((index - origin) * step); }
    int32 Source(int32 index) const { return Position(index) >> 16; }
    int32 Weight(int32 index) const { return (Position(index) >> 8) & 255; }
};

int64 StepOf(int32 sourceSize, int32 drawnSize)
{
    return static_cast<int64>(sourceSize) * 65536 / drawnSize;
}

void ScaleRowNarrow(const uint8* srcRow, uint8* dst, const int32* columnOffsets, int32 count, int32 pixelBytes)
{
    if (pixelBytes == 1) {
        for (int32 i = 0; i < count; i++)
            dst[i] = srcRow[columnOffsets[i]];
        return;
    }
    for (int32 i = 0; i < count; i++)
        std::memcpy(dst + 2 * i, srcRow + columnOffsets[i], 2);
}

void DrawNearest(const Mt_image* src, const Mt_image* dst, const Stepping& columns, const Stepping& rows, const ClippedArea& area)
{
    const int32 pixelBytes = dst->pixelBytes;
    const int32 count = area.right - area.left;
    std::vector<int32> columnOffsets(count);
    for (int32 i = 0; i < count; i++) {
        const int32 sourceColumn = columns.Source(area.left + i);
        assert(sourceColumn >= 0 && sourceColumn < src->width && "source column outside the image");
        columnOffsets[i] = sourceColumn * pixelBytes;
    }
    const CompositingKernels& kernels = imaging_detail::ActiveCompositingKernels();
    const intptr_t dstOffset = static_cast<intptr_t>(area.left) * pixelBytes;
    int32 previousSource = -1;
    for (int32 row = area.top; row < area.bottom; row++) {
        uint8* dstRow = RowAt(dst, row) + dstOffset;
        const int32 sourceRow = rows.Source(row);
        assert(sourceRow >= 0 && sourceRow < src->height && "source row outside the image");
        if (sourceRow == previousSource) {
            // Enlarging repeats a source row: the row above already holds it.
            std::memcpy(dstRow, dstRow - dst->rowBytes, static_cast<size_t>(count) * pixelBytes);
            continue;
        }
        previousSource = sourceRow;
        if (pixelBytes == 4)
            kernels.scaleRow32To32(RowAt(src, sourceRow), dstRow, columnOffsets.data(), count);
        else
            ScaleRowNarrow(RowAt(src, sourceRow), dstRow, columnOffsets.data(), count, pixelBytes);
    }
}

// The two smoothing passes fused: each key row is interpolated across, and
// the repeat rows between it (U) and the next key row (L, or U itself at the
// bottom) are mixed from the two. The rows come out as the two passes leave
// them, with the key rows found by their source row instead of by markers.
void DrawSmooth(const Mt_image* src, const Mt_image* dst, const Stepping& rows, int32 x, int32 width, const ClippedArea& area)
{
    const int32 count = area.right - area.left;
    const Stepping columns { x, StepOf(src->width - 1, width) };
    std::vector<int32> columnOffsets(count);
    std::vector<uint8> weights(count);
    for (int32 i = 0; i < count; i++) {
        const int32 sourceColumn = columns.Source(area.left + i);
        weights[i] = static_cast<uint8>(columns.Weight(area.left + i));
        assert(sourceColumn >= 0 && (sourceColumn < src->width - 1 || (sourceColumn == src->width - 1 && weights[i] == 0)) && "smoothing reads outside the source row");
        columnOffsets[i] = sourceColumn * 4;
    }
    // A one-pixel-wide source has no right-hand neighbour, which the
    // vectorised key-row kernels would read.
    const CompositingKernels& kernels = imaging_detail::ActiveCompositingKernels();
    const auto smoothRow = src->width > 1 ? kernels.smoothRow32To32 : imaging_detail::PlainCompositingKernels().smoothRow32To32;
    const intptr_t dstOffset = static_cast<intptr_t>(area.left) * 4;
    auto keyRow = [&](int32 row) {
        uint8* dstRow = RowAt(dst, row) + dstOffset;
        smoothRow(RowAt(src, rows.Source(row)), dstRow, columnOffsets.data(), weights.data(), count);
        return dstRow;
    };

    int32 upper = area.top;
    uint8* upperRow = keyRow(upper);
    for (;;) {
        int32 next = upper + 1;
        while (next < area.bottom && rows.Source(next) == rows.Source(next - 1))
            next++;
        const uint8* lowerRow = next < area.bottom ? keyRow(next) : upperRow;
        for (int32 row = upper + 1; row < next; row++)
            kernels.mixRows32To32(upperRow, lowerRow, RowAt(dst, row) + dstOffset, rows.Weight(row), count);
        if (next >= area.bottom)
            break;
        upper = next;
        upperRow = RowAt(dst, upper) + dstOffset;
    }
}

} // namespace

void Mr_DrawImage(Mt_image* src, Mt_image* dst, int32 x, int32 y, int32 width, int32 height, bool blend, bool accumulateAlpha, bool smooth)
{
    if (src == nullptr || dst == nullptr)
        return;
    if (src->pixelBytes != dst->pixelBytes)
        return;
    if (src->bits == nullptr || dst->bits == nullptr)
        return;
    if (x >= dst->width || y >= dst->height)
        return;
    if (!imaging_detail::IsUsableRecord(src) || !imaging_detail::IsUsableRecord(dst))
        return;
    if (width <= 0 || height <= 0)
        return;
    if (smooth && width < src->width)
        smooth = false;
    if (blend || smooth)
        Mi_InitAlphaTables();

    ClippedArea area;
    if (!ClipToDestination(dst, x, y, width, height, area))
        return;

    const bool deep = dst->pixelBytes == 4;
    if (width == src->width && height == src->height) {
        DrawUnscaled(src, dst, x, y, area, deep && blend, deep && blend && accumulateAlpha);
        return;
    }
    if (src->width > kMaxScaledSource || src->height > kMaxScaledSource)
        return;
    const Stepping rows { y, StepOf(src->height, height) };
    if (deep && smooth) {
        DrawSmooth(src, dst, rows, x, width, area);
        return;
    }
    DrawNearest(src, dst, Stepping { x, StepOf(src->width, width) }, rows, area);
}

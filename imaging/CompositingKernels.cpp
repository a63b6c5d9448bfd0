// The plain row kernels of Mr_DrawImage and the choice of the active set.
// The plain forms are written for clarity: they are the reference that the
// vectorised forms in CompositingSimd.cpp are held to.

#include "imaging/detail/CompositingKernels.h"

#include "imaging/AlphaTables.h"
#include "imaging/detail/CompositingSimd.h"

#include <algorithm>
#include <cstring>

namespace imaging_detail {
namespace {

    // The strides are separate from bytes, so the padding after a row's last pixel is neither read
    // nor written. Source and destination rows must not overlap, as memcpy requires.
    void CopyRowsPlain(const uint8* src, intptr_t srcRowBytes, uint8* dst, intptr_t dstRowBytes, size_t bytes, int32 rows)
    {
        for (int32 row = 0; row < rows; row++, src += srcRowBytes, dst += dstRowBytes)
            std::memcpy(dst, src, bytes);
    }

    // Each colour becomes T[alpha][src] + T[255 - alpha][dst]. The two weights add up to 255, so
    // the sum cannot pass 255: alpha 128 with src 200 over dst 100 gives 100 + 49 = 149.
    void BlendRow32To32Plain(const uint8* src, uint8* dst, int32 count, bool accumulateAlpha)
    {
        const uint8* table = Mi_AlphaTable();
        for (int32 i = 0; i < count; i++, src += 4, dst += 4) {
            const int alpha = src[3];
            if (alpha == 0)
                continue;
            // T[255][v] is v and T[0][v] is 0, so this shortcut gives the same bytes as the table
            // path.
            if (alpha == 255) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            } else {
                const uint8* weighted = table + alpha * 256;
                const uint8* kept = table + (255 - alpha) * 256;
                for (int c = 0; c < 3; c++)
                    dst[c] = static_cast<uint8>(weighted[src[c]] + kept[dst[c]]);
            }
            if (accumulateAlpha)
                dst[3] = static_cast<uint8>(std::min(255, dst[3] + alpha));
        }
    }

    // columnOffsets counts bytes, not pixels: the caller has already multiplied each source column
    // by 4.
    void ScaleRow32To32Plain(const uint8* srcRow, uint8* dst, const int32* columnOffsets, int32 count)
    {
        for (int32 i = 0; i < count; i++, dst += 4) {
            const uint8* pixel = srcRow + columnOffsets[i];
            dst[0] = pixel[0];
            dst[1] = pixel[1];
            dst[2] = pixel[2];
            dst[3] = pixel[3];
        }
    }

    void SmoothRow32To32Plain(const uint8* srcRow, uint8* dst, const int32* columnOffsets, const uint8* weights, int32 count)
    {
        const uint8* table = Mi_AlphaTable();
        for (int32 i = 0; i < count; i++, dst += 4) {
            const uint8* left = srcRow + columnOffsets[i];
            const int weight = weights[i];
            // Weight 0 must not touch the right neighbour, which for the last source column would
            // lie past the row's last pixel.
            if (weight == 0) {
                dst[0] = left[0];
                dst[1] = left[1];
                dst[2] = left[2];
            } else {
                const uint8* right = left + 4;
                const uint8* leftWeight = table + (255 - weight) * 256;
                const uint8* rightWeight = table + weight * 256;
                for (int c = 0; c < 3; c++)
                    dst[c] = static_cast<uint8>(leftWeight[left[c]] + rightWeight[right[c]]);
            }
            dst[3] = 255;
        }
    }

    // The weight belongs to the lower row. Each product is floored by itself, so mixing a row with
    // itself is not a plain copy: value 10 at weight 128 gives 4 + 5 = 9.
    void MixRows32To32Plain(const uint8* upper, const uint8* lower, uint8* dst, int32 weight, int32 count)
    {
        const uint8* table = Mi_AlphaTable();
        const uint8* upperWeight = table + (255 - weight) * 256;
        const uint8* lowerWeight = table + weight * 256;
        for (int32 i = 0; i < count; i++, upper += 4, lower += 4, dst += 4) {
            for (int c = 0; c < 3; c++)
                dst[c] = static_cast<uint8>(upperWeight[upper[c]] + lowerWeight[lower[c]]);
            dst[3] = 0;
        }
    }

    const CompositingKernels kPlainKernels = {
        "plain",
        CopyRowsPlain,
        BlendRow32To32Plain,
        ScaleRow32To32Plain,
        SmoothRow32To32Plain,
        MixRows32To32Plain,
    };

    // Holds the plain set, up to two vector sets from SimdCompositingKernels and the nameless end
    // marker; one more vector set would need a larger array.
    struct KernelSets {
        CompositingKernels sets[4];
        const CompositingKernels* active;
    };

    KernelSets FindKernelSets()
    {
        KernelSets found {};
        int count = 0;
        // Plain goes in first, so there is a set to choose even when the vector list is empty.
        found.sets[count++] = kPlainKernels;
        for (const CompositingKernels* simd = SimdCompositingKernels(); simd != nullptr && simd->name != nullptr; simd++)
            found.sets[count++] = *simd;
        found.sets[count] = CompositingKernels {};
        found.active = &found.sets[count - 1];
        return found;
    }

    const KernelSets& Sets()
    {
        // Chosen once; the function-local static makes the first use safe from
        // any thread.
        static const KernelSets sSets = FindKernelSets();
        return sSets;
    }

} // namespace

// Row tails of the vector kernels come here and not to the active set, which would hand the same
// short row back to them without end.
const CompositingKernels& PlainCompositingKernels()
{
    return kPlainKernels;
}

const CompositingKernels& ActiveCompositingKernels()
{
    return *Sets().active;
}

// The list ends at the first record whose name is null.
const CompositingKernels* AvailableCompositingKernels()
{
    return Sets().sets;
}

} // namespace imaging_detail

// Internal to the imaging library: the per-row kernels of Mr_DrawImage and
// the run-time choice between their plain and vectorised forms.
//
// Every kernel set gives bit-identical results; the vectorised ones only
// reach them faster. The active set is chosen once, from what the processor
// offers, and read-only afterwards, so any thread may use it. Kernels trust
// their arguments: the caller has clipped every row and column.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <cstddef>
#include <cstdint>

namespace imaging_detail {

struct CompositingKernels {
    // Shown in benchmarks and test names: "plain", "sse2", "avx2".
    const char* name;
    // Copies `bytes` bytes from each of `rows` source rows to as many
    // destination rows, the rows srcRowBytes and dstRowBytes apart (not
    // overlapping). Tiles draw
    // thousands of short rows per frame, where a call per row costs about
    // as much as the copy itself, so the row loop is the kernel's.
    void (*copyRows)(const uint8* src, intptr_t srcRowBytes, uint8* dst, intptr_t dstRowBytes, size_t bytes, int32 rows);
    // 32-bit composite of count source pixels over count destination
    // pixels: colour = T[a][src] + T[255 - a][dst], destination alpha kept,
    // or with accumulateAlpha raised by a and capped at 255.
    void (*blendRow32To32)(const uint8* src, uint8* dst, int32 count, bool accumulateAlpha);
    // Nearest-pixel row at depth 4: dst[i] = the pixel at byte offset
    // columnOffsets[i] of srcRow.
    void (*scaleRow32To32)(const uint8* srcRow, uint8* dst, const int32* columnOffsets, int32 count);
    // Horizontal interpolation of a smooth key row: pixel i mixes the
    // pixels at columnOffsets[i] and columnOffsets[i] + 4 by weights[i]
    // (T[255 - f][left] + T[f][right]); alpha becomes 255. The vectorised
    // forms read the right pixel even where the weight is 0, so the caller
    // gives a one-pixel-wide source, which has no right pixel, to the plain
    // form only; for wider sources every right pixel lies in the row.
    void (*smoothRow32To32)(const uint8* srcRow, uint8* dst, const int32* columnOffsets, const uint8* weights, int32 count);
    // Vertical interpolation of a filled-in smooth row: T[255 - f][upper] +
    // T[f][lower] per colour byte, alpha 0.
    void (*mixRows32To32)(const uint8* upper, const uint8* lower, uint8* dst, int32 weight, int32 count);
};

// The plain kernels, the reference the others must match.
const CompositingKernels& PlainCompositingKernels();

// The fastest set this processor runs.
const CompositingKernels& ActiveCompositingKernels();

// Every set this processor runs, plain first, ending with a null name; for
// tests that hold the vectorised kernels to the plain ones.
const CompositingKernels* AvailableCompositingKernels();

} // namespace imaging_detail

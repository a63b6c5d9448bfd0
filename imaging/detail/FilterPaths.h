// The filter's inner loops, chosen once per process by what the processor
// offers. Mr_FilterImage uses the best one; the tests run every path the
// machine can run against a plain reference, so a path that the dispatcher
// would not pick here is still checked.
//
// Internal to the imaging library and its tests.

#pragma once

#include "imaging/Filters.h"

namespace detail {

// Which loop filters the interior pixels. Every path gives the same pixels;
// the border pixels always take the plain tested loop.
enum class FilterPath {
    // Integer multiply-adds one tap and channel at a time.
    Plain,
    // Four pixels at a time with 16-bit multiply-adds of two taps (SSE2).
    Sse2,
    // Eight pixels at a time, the same multiply-adds in 256 bits (AVX2).
    Avx2,
};

// Whether this processor can run the path.
bool FilterPathAvailable(FilterPath path);

// The fastest available path.
FilterPath BestFilterPath();

// Mr_FilterImage with the interior loop forced to `path`; a path that the
// processor lacks falls back to Plain.
void FilterImageWithPath(FilterPath path, const Mt_image* src, Mt_image* dst, const Mt_filterKernel* kernel, bool filterColor, bool filterAlpha);

} // namespace detail

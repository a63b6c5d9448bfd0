// Internal to the imaging library: the vectorised kernel sets of
// Mr_DrawImage that this processor runs, fastest last, ending with a set
// whose name is null. Empty (only the end marker) on processors without
// them. Callable from any thread.

#pragma once

#include "imaging/detail/CompositingKernels.h"

namespace imaging_detail {

const CompositingKernels* SimdCompositingKernels();

} // namespace imaging_detail

// Vectorised row kernels of Mr_DrawImage.

#include "imaging/detail/CompositingSimd.h"

namespace imaging_detail {

const CompositingKernels* SimdCompositingKernels()
{
    static const CompositingKernels sNone[] = { {} };
    return sNone;
}

} // namespace imaging_detail

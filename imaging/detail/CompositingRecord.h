// Internal to the imaging library: the checks that decide whether an
// Mt_image record can be read or written at all. Callable from any thread.

#pragma once

#include "imaging/ImageRecord.h"

#include <cstdint>

namespace imaging_detail {

// True when the record describes pixels that can be touched: a buffer, a
// positive size, a known depth code and rows at least one row of pixels
// apart. A record that breaks these invariants is left alone rather than
// trusted, since its rowBytes or sizes could lead outside its buffer.
inline bool IsUsableRecord(const Mt_image* image)
{
    if (image == nullptr || image->bits == nullptr)
        return false;
    if (image->width <= 0 || image->height <= 0)
        return false;
    if (image->pixelBytes != 1 && image->pixelBytes != 2 && image->pixelBytes != 4)
        return false;
    return static_cast<int64_t>(image->rowBytes) >= static_cast<int64_t>(image->width) * image->pixelBytes;
}

inline unsigned char* RowAt(const Mt_image* image, int32_t row)
{
    return image->bits + static_cast<intptr_t>(row) * image->rowBytes;
}

} // namespace imaging_detail

// The reduction kernels behind Mr_Reduce32To16 and Mr_Reduce32To8. Internal
// to the imaging library. Callers have checked the records: depths, equal
// sizes, rows at least as long as their pixels.

#pragma once

#include "imaging/ImageRecord.h"
#include "imaging/detail/Kernel.h"

#include <cstdint>

// A palette's colours as separate components, 256 entries each.
struct DitherPalette {
    alignas(64) int32_t red[256];
    alignas(64) int32_t green[256];
    alignas(64) int32_t blue[256];
};

// The 15-bit colour code of a 32-bit pixel word (alpha ignored).
inline uint32_t ColorCode(uint32_t pixel)
{
    return (pixel >> 9 & 0x7c00) | (pixel >> 6 & 0x3e0) | (pixel >> 3 & 0x1f);
}

inline const uint8_t* SourceRow(const Mt_image& image, int32_t y)
{
    return image.bits + int64_t(y) * image.rowBytes;
}

inline uint8_t* DestinationRow(const Mt_image& image, int32_t y)
{
    return image.bits + int64_t(y) * image.rowBytes;
}

// ditherTable is null for the plain conversion.
void ReduceTo16Portable(const Mt_image& src, const Mt_image& dst, const unsigned char* ditherTable);
void ReduceTo16Fast(const Mt_image& src, const Mt_image& dst, const unsigned char* ditherTable);

void ReduceTo8Portable(const Mt_image& src, const Mt_image& dst, const unsigned char* inverseMap);
void ReduceTo8Fast(const Mt_image& src, const Mt_image& dst, const unsigned char* inverseMap);

void ReduceTo8DitherPortable(const Mt_image& src, const Mt_image& dst, const unsigned char* inverseMap,
    const DitherPalette& colors, const unsigned char* ditherTable);
// kernel is Sse2 or Avx2.
void ReduceTo8DitherFast(const Mt_image& src, const Mt_image& dst, const unsigned char* inverseMap,
    const DitherPalette& colors, const unsigned char* ditherTable, Kernel kernel);

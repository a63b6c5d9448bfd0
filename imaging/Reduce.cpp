// Colour reduction from 32-bit images to 5-5-5 and to palette indices, and
// the dither table the two share.

#include "imaging/Reduce.h"

#include "imaging/detail/Reduce.h"
#include "imaging/detail/ReduceKernels.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

unsigned char sDitherTable[kDitherTableSize];

bool Describes(const Mt_image* image, int32 pixelBytes)
{
    return image != nullptr && image->bits != nullptr && image->width >= 1 && image->height >= 1
        && image->pixelBytes == pixelBytes && int64_t(image->rowBytes) >= int64_t(image->width) * pixelBytes;
}

bool SameSize(const Mt_image* src, const Mt_image* dst)
{
    return src->width == dst->width && src->height == dst->height;
}

} // namespace

const unsigned char* Mi_DitherTable()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The top three bits of a 31-bit random number: rand() runs from 0
        // to 2^31 - 1 here. The generator's state at this moment decides the
        // values, so whoever seeds it first (the noise tables) fixes them.
        for (unsigned char& entry : sDitherTable) {
            uint64_t value = uint64_t(std::rand()) * 8 >> 31;
            entry = static_cast<unsigned char>(value > 7 ? 7 : value);
        }
    });
    return sDitherTable;
}

void Mi_Reduce32To16(bool dither, Mt_image* src, Mt_image* dst, Kernel kernel)
{
    if (!Describes(src, 4) || !Describes(dst, 2) || !SameSize(src, dst))
        return;
    // The table is made at the first reduction, dithered or not, so the
    // random generator is drawn from at the same moment either way.
    const unsigned char* table = Mi_DitherTable();
    if (!dither)
        table = nullptr;
    if (Mi_ResolveKernel(kernel) != Kernel::Portable)
        ReduceTo16Fast(*src, *dst, table);
    else
        ReduceTo16Portable(*src, *dst, table);
}

void Mi_Reduce32To8(bool dither, Mt_image* src, Mt_image* dst, Mt_palette* palette, Kernel kernel)
{
    if (!Describes(src, 4) || !Describes(dst, 1) || !SameSize(src, dst) || palette == nullptr
        || palette->inverseMap == nullptr)
        return;
    // Made at the first reduction, dithered or not, as for 16 bits.
    const unsigned char* table = Mi_DitherTable();
    if (!dither) {
        if (Mi_ResolveKernel(kernel) != Kernel::Portable)
            ReduceTo8Fast(*src, *dst, palette->inverseMap);
        else
            ReduceTo8Portable(*src, *dst, palette->inverseMap);
        return;
    }
    // Error diffusion needs the colours behind the indices. Indices past
    // the palette's count have no colour; they count as black, so a short
    // palette is never read past its end.
    if (palette->colors == nullptr || palette->count < 1)
        return;
    DitherPalette colors;
    int32 count = palette->count < 256 ? palette->count : 256;
    for (int32 i = 0; i < 256; ++i) {
        uint32 word = i < count ? palette->colors[i] : 0;
        colors.red[i] = int32(word >> 16 & 0xff);
        colors.green[i] = int32(word >> 8 & 0xff);
        colors.blue[i] = int32(word & 0xff);
    }
    kernel = Mi_ResolveKernel(kernel);
    if (kernel != Kernel::Portable)
        ReduceTo8DitherFast(*src, *dst, palette->inverseMap, colors, table, kernel);
    else
        ReduceTo8DitherPortable(*src, *dst, palette->inverseMap, colors, table);
}

void Mr_Reduce32To16(bool dither, Mt_image* src, Mt_image* dst)
{
    Mi_Reduce32To16(dither, src, dst, Kernel::Best);
}

void Mr_Reduce32To8(bool dither, Mt_image* src, Mt_image* dst, Mt_palette* palette)
{
    Mi_Reduce32To8(dither, src, dst, palette, Kernel::Best);
}

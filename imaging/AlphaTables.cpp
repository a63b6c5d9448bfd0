// The alpha product table, tint and alpha inversion.
//
// The table is built behind std::call_once rather than refilled on every
// Mi_InitAlphaTables call: a refill while other threads read it would be a
// data race, even though it writes the same values.

#include "imaging/AlphaTables.h"

#include "imaging/detail/CompositingRecord.h"

#include <mutex>

namespace {

alignas(64) unsigned char sAlphaTable[256 * 256];
std::once_flag sAlphaTableBuilt;

void BuildAlphaTable()
{
    // Integer division: a double-precision a / 255 * v comes out one too
    // low for a dozen entries (147 * 85 / 255 is exactly 49).
    for (int a = 0; a < 256; a++) {
        for (int v = 0; v < 256; v++)
            sAlphaTable[a * 256 + v] = static_cast<unsigned char>(a * v / 255);
    }
}

} // namespace

void Mi_InitAlphaTables()
{
    std::call_once(sAlphaTableBuilt, BuildAlphaTable);
}

const unsigned char* Mi_AlphaTable()
{
    Mi_InitAlphaTables();
    return sAlphaTable;
}

void Mr_TintImage(Mt_image* image, unsigned char red, unsigned char green, unsigned char blue, unsigned char amount)
{
    if (!imaging_detail::IsUsableRecord(image) || image->pixelBytes != 4 || amount == 0)
        return;
    const unsigned char* table = Mi_AlphaTable();
    const unsigned char* weighted = table + amount * 256;
    const uint32 tintRed = weighted[red];
    const uint32 tintGreen = weighted[green];
    const uint32 tintBlue = weighted[blue];
    const unsigned char* keep = table + (255 - amount) * 256;
    for (int32 row = 0; row < image->height; row++) {
        unsigned char* pixel = imaging_detail::RowAt(image, row);
        // Bytes in memory are blue, green, red, alpha; alpha is kept.
        for (int32 column = 0; column < image->width; column++, pixel += 4) {
            pixel[0] = static_cast<unsigned char>(tintBlue + keep[pixel[0]]);
            pixel[1] = static_cast<unsigned char>(tintGreen + keep[pixel[1]]);
            pixel[2] = static_cast<unsigned char>(tintRed + keep[pixel[2]]);
        }
    }
}

void Mr_InvertAlpha(Mt_image* image)
{
    if (!imaging_detail::IsUsableRecord(image) || image->pixelBytes != 4)
        return;
    for (int32 row = 0; row < image->height; row++) {
        unsigned char* pixel = imaging_detail::RowAt(image, row);
        for (int32 column = 0; column < image->width; column++)
            pixel[column * 4 + 3] = static_cast<unsigned char>(~pixel[column * 4 + 3]);
    }
}

/*
 * Converts between a TranslatorBitmap and the header in front of the 'bits' pixel rows. The writer
 * stores the fields as given, without checking them, while the reader checks them and fills the
 * caller's struct only after the last check has passed. Both go through bytewise helpers, so
 * neither the host's byte order nor the buffer's alignment matters.
 */
#include "platform/translation/TranslatorFormats.h"

#include "platform/interface/Bitmap.h"
#include "platform/kernel/Errors.h"

namespace {

constexpr uint8 kMagic[4] = { 'b', 'i', 't', 's' };

// The lowest byte goes first: 0x01020304 is stored as 04 03 02 01.
void PutLittle32(uint8* bytes, uint32 value)
{
    bytes[0] = uint8(value);
    bytes[1] = uint8(value >> 8);
    bytes[2] = uint8(value >> 16);
    bytes[3] = uint8(value >> 24);
}

// Each byte is widened before its shift; left as uint8 it would be promoted to int, and a top byte
// of 0x80 or more would be shifted into the sign bit.
uint32 GetLittle32(const uint8* bytes)
{
    return uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 | uint32(bytes[3]) << 24;
}

} // namespace

bool IsTranslatorBitmap(const uint8* bytes, size_t length)
{
    return length >= 4 && bytes[0] == kMagic[0] && bytes[1] == kMagic[1] && bytes[2] == kMagic[2]
        && bytes[3] == kMagic[3];
}

void WriteTranslatorBitmapHeader(const TranslatorBitmap& bitmap, uint8* header)
{
    for (int i = 0; i < 4; i++)
        header[i] = kMagic[i];
    PutLittle32(header + 4, uint32(kTranslatorBitmapHeaderSize));
    PutLittle32(header + 8, bitmap.width);
    PutLittle32(header + 12, bitmap.height);
    PutLittle32(header + 16, bitmap.bytesPerRow);
    PutLittle32(header + 20, uint32(bitmap.colors));
    PutLittle32(header + 24, bitmap.dataSize);
    PutLittle32(header + 28, 0);
}

status_t ReadTranslatorBitmapHeader(const uint8* header, size_t length, TranslatorBitmap* bitmap)
{
    if (header == nullptr || bitmap == nullptr || length < kTranslatorBitmapHeaderSize)
        return B_BAD_VALUE;
    if (!IsTranslatorBitmap(header, length))
        return B_NO_TRANSLATOR;
    if (GetLittle32(header + 4) != kTranslatorBitmapHeaderSize)
        return B_ILLEGAL_DATA;
    TranslatorBitmap read;
    read.width = GetLittle32(header + 8);
    read.height = GetLittle32(header + 12);
    read.bytesPerRow = GetLittle32(header + 16);
    read.colors = color_space(GetLittle32(header + 20));
    read.dataSize = GetLittle32(header + 24);

    uint32 maxSide = uint32(BBitmap::kMaxDimension);
    if (read.width < 1 || read.height < 1 || read.width > maxSide || read.height > maxSide)
        return B_ILLEGAL_DATA;
    int32 pixelBytes = bytes_per_pixel(read.colors);
    if (pixelBytes <= 0)
        return B_ILLEGAL_DATA;
    // The sides are at most 15 bits, so these products fit in 64 bits.
    if (uint64(read.bytesPerRow) < uint64(read.width) * uint64(pixelBytes))
        return B_ILLEGAL_DATA;
    // Multiplied in 64 bits so that a large product cannot wrap round and match the stored field:
    // 200000 bytes a row times 30000 rows is 6000000000, which no 32-bit dataSize can equal.
    uint64 dataSize = uint64(read.bytesPerRow) * uint64(read.height);
    if (dataSize != read.dataSize || dataSize > BBitmap::kMaxBytes)
        return B_ILLEGAL_DATA;
    *bitmap = read;
    return B_OK;
}

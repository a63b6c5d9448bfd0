// The layout of the 'bits' stream (B_TRANSLATOR_BITMAP): a header of 32
// bytes, then the bitmap's rows, top row first, each bytesPerRow long.
//
//   offset  size  field
//        0     4  magic: the bytes 'b' 'i' 't' 's'
//        4     4  header size in bytes: 32
//        8     4  width in pixels, 1 to 32767
//       12     4  height in pixels, 1 to 32767
//       16     4  bytes per row, at least width * bytes per pixel
//       20     4  colour space (a color_space value)
//       24     4  size of the pixel data, bytesPerRow * height
//       28     4  reserved, 0
//
// Every field after the magic is a little-endian unsigned 32-bit integer.
// The layout is the kit's own: a fixed little-endian header lets a reader
// check every field before it allocates anything, and the pixel rows are
// exactly a bitmap's memory, so a stream over a bitmap needs no copy. The
// header size doubles as the layout's version: a reader refuses a header
// of another size rather than guess at fields it does not know.
//
// Plain functions over bytes; any thread may call them.

#pragma once

#include "platform/interface/GraphicsDefs.h"
#include "platform/kernel/SupportDefs.h"

inline constexpr size_t kTranslatorBitmapHeaderSize = 32;

struct TranslatorBitmap {
    uint32 width;
    uint32 height;
    uint32 bytesPerRow;
    color_space colors;
    uint32 dataSize;
};

// Writes the header of a bitmap to header (kTranslatorBitmapHeaderSize
// bytes).
void WriteTranslatorBitmapHeader(const TranslatorBitmap& bitmap, uint8* header);

// Reads and checks a header: the magic, the header size, sizes in range, a
// colour space the platform lays out in whole bytes, bytes per row enough
// for the width, and a data size that matches and that a bitmap may take.
// B_BAD_VALUE for a short buffer, B_NO_TRANSLATOR without the magic,
// B_ILLEGAL_DATA for any other fault.
status_t ReadTranslatorBitmapHeader(const uint8* header, size_t length, TranslatorBitmap* bitmap);

// Whether bytes begin with the 'bits' magic.
bool IsTranslatorBitmap(const uint8* bytes, size_t length);

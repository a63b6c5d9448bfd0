// The image formats the translators read, as the translation kit sees
// them: how to recognise each from its first bytes and how to find the
// picture's size in its header, before any decoder runs. Nothing here
// decodes pixels or knows about SDL; SdlImageCodec.cpp does that.
//
// Internal to the translation kit. Plain functions; any thread may call
// them.

#pragma once

#include "platform/kernel/SupportDefs.h"

class BPositionIO;

namespace ImageFormats {

// The largest image read: each side at most kMaxSide pixels and at most
// kMaxPixels pixels in all (8192 x 8192, 256 MiB as 32-bit pixels). While
// an image is read, the decoder's surface, its 32-bit copy and the bitmap
// each take up to that much, and two of them live at once: about half a
// gigabyte at the limit, which an ordinary machine holds. 2^28 pixels, the
// next step up, would need two gigabytes for one texture.
inline constexpr uint32 kMaxSide = 32767;
inline constexpr uint64 kMaxPixels = uint64(1) << 26;

// How many leading bytes Sniff looks at.
inline constexpr size_t kSniffLength = 64;

enum class Family {
    Png,
    Jpeg,
    Gif,
    Bmp,
    Tga,
    Tiff,
    WebP,
    Pnm,
    Qoi,
    Pcx,
};

// Reads a source at offsets from where the image starts, through a small
// window, so that header walks that step a byte at a time cost no system
// call per byte. Every read is exact: a short read is a failure, as for a
// truncated header.
class Reader {
public:
    Reader(BPositionIO* source, off_t start);
    bool Read(uint64 offset, void* buffer, size_t size);
    bool ReadByte(uint64 offset, uint8* value);

private:
    static constexpr size_t kWindowSize = 4096;

    BPositionIO* mSource;
    off_t mStart;
    uint8 mWindow[kWindowSize];
    uint64 mWindowOffset;
    size_t mWindowLength;
};

// How strongly the first bytes say that they begin an image of the family:
// 0 for not at all, higher for longer or stricter magic. A format with no
// magic of its own (TGA) scores lowest, so it is chosen only when nothing
// else matches.
int Sniff(Family family, const uint8* bytes, size_t length);

// The picture's width and height as the header declares them, after a
// check of the other header fields that a decoder sizes its buffers by.
// B_ILLEGAL_DATA for a header that cannot be read or is malformed.
status_t ReadSize(Family family, Reader& reader, uint32* width, uint32* height);

// ReadSize, then the limits above: B_ILLEGAL_DATA for a size of 0 or one
// beyond them.
status_t CheckSize(Family family, Reader& reader, uint32* width, uint32* height);

// Whether an image of length bytes holds all of its structure where that
// can be seen without decoding and where the decoder would not see itself
// that it is cut short: every PNG chunk up to IEND; the QOI end marker;
// every TIFF strip or tile of the first page; the whole RIFF chunk of a
// WebP; at least the bytes a TGA, PNM or PCX image of its size needs.
// B_ILLEGAL_DATA otherwise. B_OK for the other families, whose
// decoders are watched for reads past the end instead.
status_t CheckComplete(Family family, Reader& reader, uint64 length);

} // namespace ImageFormats

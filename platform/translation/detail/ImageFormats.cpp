#include "platform/translation/detail/ImageFormats.h"

#include "platform/app/DataIO.h"
#include "platform/kernel/Errors.h"

#include <cstring>
#include <span>

namespace {

using ImageFormats::Family;
using ImageFormats::Reader;

// Header walks give up after this many steps (segments, blocks, entries,
// bytes of comment): far more than any real file has before its size, few
// enough to end at once on a hostile one.
constexpr int kMaxSteps = 1 << 20;

uint16 Little16(const uint8* bytes)
{
    return uint16(bytes[0] | bytes[1] << 8);
}

uint32 Little24(const uint8* bytes)
{
    return uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16;
}

uint32 Little32(const uint8* bytes)
{
    return Little24(bytes) | uint32(bytes[3]) << 24;
}

uint16 Big16(const uint8* bytes)
{
    return uint16(bytes[0] << 8 | bytes[1]);
}

uint32 Big32(const uint8* bytes)
{
    return uint32(bytes[0]) << 24 | uint32(bytes[1]) << 16 | uint32(bytes[2]) << 8 | uint32(bytes[3]);
}

bool StartsWith(const uint8* bytes, size_t length, const char* magic, size_t magicLength)
{
    return length >= magicLength && std::memcmp(bytes, magic, magicLength) == 0;
}

bool IsPnmSpace(uint8 c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// clang-format off
constexpr uint8 kPngMagic[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
// clang-format on

int SniffTga(const uint8* bytes, size_t length)
{
    if (length < 18)
        return 0;
    uint8 colorMapType = bytes[1];
    uint8 imageType = bytes[2];
    uint8 depth = bytes[16];
    bool mapped = imageType == 1 || imageType == 9;
    bool direct = imageType == 2 || imageType == 3 || imageType == 10 || imageType == 11;
    if (colorMapType > 1 || (!mapped && !direct) || (mapped && colorMapType != 1))
        return 0;
    if (mapped) {
        uint8 entryBits = bytes[7];
        if (entryBits != 15 && entryBits != 16 && entryBits != 24 && entryBits != 32)
            return 0;
    }
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return 0;
    // The top two descriptor bits (interleaving) are unused by every writer.
    if ((bytes[17] & 0xc0) != 0 || Little16(bytes + 12) == 0 || Little16(bytes + 14) == 0)
        return 0;
    return 10;
}

bool IsJpegFrameMarker(uint8 marker)
{
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

status_t JpegSize(Reader& reader, uint32* width, uint32* height)
{
    uint64 offset = 2;
    for (int step = 0; step < kMaxSteps; step++) {
        uint8 byte;
        if (!reader.ReadByte(offset, &byte) || byte != 0xff)
            return B_ILLEGAL_DATA;
        // Any number of fill bytes may stand before a marker.
        uint8 marker = 0xff;
        while (marker == 0xff) {
            offset++;
            if (!reader.ReadByte(offset, &marker) || ++step >= kMaxSteps)
                return B_ILLEGAL_DATA;
        }
        offset++;
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue;
        if (marker == 0xd9 || marker == 0xda)
            return B_ILLEGAL_DATA;
        uint8 length[2];
        if (!reader.Read(offset, length, 2) || Big16(length) < 2)
            return B_ILLEGAL_DATA;
        if (IsJpegFrameMarker(marker)) {
            uint8 frame[5];
            if (Big16(length) < 2 + sizeof(frame) || !reader.Read(offset + 2, frame, sizeof(frame)))
                return B_ILLEGAL_DATA;
            *height = Big16(frame + 1);
            *width = Big16(frame + 3);
            return B_OK;
        }
        offset += Big16(length);
    }
    return B_ILLEGAL_DATA;
}

// Whether the LZW codes of a GIF frame, in data sub-blocks from offset,
// only name table entries that exist, up to the frame's last pixel, and
// begin (and begin again after each clear code) with a pixel value. Codes
// that name entries not made yet let SDL2_image's decoder build cycles in
// its table and run its string stack over the state beside it, which it
// later frees as a pointer. Streams that stop early are left to the
// decoder, which fills the frame; so are the bytes after its last pixel.
bool GifCodesAreSound(Reader& reader, uint64 offset, uint8 minimum, uint64 pixels)
{
    constexpr uint32 kTableSize = 1 << 12;
    const uint32 clear = 1u << minimum;
    const uint32 end = clear + 1;
    static thread_local uint32 sLength[kTableSize];
    for (uint32 code = 0; code < clear; code++)
        sLength[code] = 1;
    uint32 codeSize = minimum + 1;
    uint32 next = clear + 2;
    uint32 previous = kTableSize;
    uint64 made = 0;
    uint32 bits = 0;
    uint32 held = 0;
    uint8 block[255];
    uint8 blockLength = 0;
    while (made < pixels && reader.ReadByte(offset, &blockLength) && blockLength != 0) {
        if (!reader.Read(offset + 1, block, blockLength))
            return true;
        offset += 1 + blockLength;
        for (uint8 byte : std::span<const uint8>(block, blockLength)) {
            // Fewer than 12 bits wait here between bytes, so a byte always
            // fits; once the frame is full nothing more is read.
            if (made >= pixels)
                return true;
            bits |= uint32(byte) << held;
            held += 8;
            while (held >= codeSize && made < pixels) {
                uint32 code = bits & ((1u << codeSize) - 1);
                bits >>= codeSize;
                held -= codeSize;
                if (code == clear) {
                    codeSize = minimum + 1;
                    next = clear + 2;
                    previous = kTableSize;
                    continue;
                }
                if (previous == kTableSize) {
                    // The decoder takes the first code after a clear as a
                    // pixel without looking at it, the end code included,
                    // and builds its next entries on it.
                    if (code >= clear)
                        return false;
                    made += 1;
                    previous = code;
                    continue;
                }
                if (code == end)
                    return true;
                if (code > next || (code == next && next >= kTableSize))
                    return false;
                uint32 length = code == next ? sLength[previous] + 1 : sLength[code];
                made += length;
                if (next < kTableSize) {
                    sLength[next] = sLength[previous] + 1;
                    next++;
                    if (next >= (1u << codeSize) && codeSize < 12)
                        codeSize++;
                }
                previous = code;
            }
        }
    }
    return true;
}

status_t GifSize(Reader& reader, uint32* width, uint32* height)
{
    uint8 screen[7];
    if (!reader.Read(6, screen, sizeof(screen)))
        return B_ILLEGAL_DATA;
    uint64 offset = 13;
    if (screen[4] & 0x80)
        offset += 3u * (2u << (screen[4] & 7));
    for (int step = 0; step < kMaxSteps; step++) {
        uint8 introducer;
        if (!reader.ReadByte(offset, &introducer))
            return B_ILLEGAL_DATA;
        if (introducer == 0x2c) {
            // Left, top, width, height, flags: the decoder sizes its image
            // by the frame, not by the logical screen.
            uint8 descriptor[9];
            if (!reader.Read(offset + 1, descriptor, sizeof(descriptor)))
                return B_ILLEGAL_DATA;
            // The pixels start with the LZW minimum code size, after the
            // frame's own colour table. The format gives 2 to 8 (bilevel
            // images use 2). SDL2_image's decoder takes any size up to 12
            // and, given 0 or 1, its tables go wrong and it frees a wild
            // pointer; a code table of 12 bits has no room left for codes
            // of a 12-bit start either. Sizes 9 to 11 are left to the
            // decoder, which keeps its table for them.
            uint64 pixels = offset + 10;
            if (descriptor[8] & 0x80)
                pixels += 3u * (2u << (descriptor[8] & 7));
            uint8 codeSize;
            if (!reader.ReadByte(pixels, &codeSize) || codeSize < 2 || codeSize > 11)
                return B_ILLEGAL_DATA;
            *width = Little16(descriptor + 4);
            *height = Little16(descriptor + 6);
            if (!GifCodesAreSound(reader, pixels + 1, codeSize, uint64(*width) * *height))
                return B_ILLEGAL_DATA;
            return B_OK;
        }
        if (introducer != 0x21)
            return B_ILLEGAL_DATA;
        // An extension: its label, then data sub-blocks up to an empty one.
        offset += 2;
        uint8 blockLength = 1;
        while (blockLength != 0) {
            if (!reader.ReadByte(offset, &blockLength) || ++step >= kMaxSteps)
                return B_ILLEGAL_DATA;
            offset += 1 + blockLength;
        }
    }
    return B_ILLEGAL_DATA;
}

status_t BmpSize(Reader& reader, uint32* width, uint32* height)
{
    uint8 header[12];
    if (!reader.Read(14, header, sizeof(header)))
        return B_ILLEGAL_DATA;
    uint32 infoSize = Little32(header);
    if (infoSize == 12) {
        *width = Little16(header + 4);
        *height = Little16(header + 6);
        return B_OK;
    }
    if (infoSize < 16)
        return B_ILLEGAL_DATA;
    int32 signedWidth = int32(Little32(header + 4));
    int32 signedHeight = int32(Little32(header + 8));
    // A negative height marks rows stored top to bottom.
    if (signedWidth <= 0 || signedHeight == 0 || signedHeight == INT32_MIN)
        return B_ILLEGAL_DATA;
    *width = uint32(signedWidth);
    *height = uint32(signedHeight < 0 ? -signedHeight : signedHeight);
    return B_OK;
}

// The first directory of a TIFF file in either byte order.
struct TiffDirectory {
    bool little = true;
    uint64 offset = 0;
    uint32 entries = 0;

    uint16 Get16(const uint8* bytes) const { return little ? Little16(bytes) : Big16(bytes); }
    uint32 Get32(const uint8* bytes) const { return little ? Little32(bytes) : Big32(bytes); }
    // Entry i: tag, type, count, then the value or the offset of the values.
    bool ReadEntry(Reader& reader, uint32 i, uint8* entry) const
    {
        return reader.Read(offset + 2 + 12 * uint64(i), entry, 12);
    }
};

bool OpenTiffDirectory(Reader& reader, TiffDirectory* directory)
{
    uint8 header[8];
    if (!reader.Read(0, header, sizeof(header)))
        return false;
    directory->little = header[0] == 'I';
    directory->offset = directory->Get32(header + 4);
    uint8 count[2];
    if (!reader.Read(directory->offset, count, sizeof(count)))
        return false;
    directory->entries = directory->Get16(count);
    return true;
}

status_t TiffSize(Reader& reader, uint32* width, uint32* height)
{
    TiffDirectory directory;
    if (!OpenTiffDirectory(reader, &directory))
        return B_ILLEGAL_DATA;
    bool haveWidth = false;
    bool haveHeight = false;
    for (uint32 i = 0; i < directory.entries && !(haveWidth && haveHeight); i++) {
        uint8 entry[12];
        if (!directory.ReadEntry(reader, i, entry))
            return B_ILLEGAL_DATA;
        uint16 tag = directory.Get16(entry);
        uint16 type = directory.Get16(entry + 2);
        if (tag != 256 && tag != 257)
            continue;
        uint32 value;
        if (type == 3)
            value = directory.Get16(entry + 8);
        else if (type == 4)
            value = directory.Get32(entry + 8);
        else
            return B_ILLEGAL_DATA;
        if (tag == 256) {
            *width = value;
            haveWidth = true;
        } else {
            *height = value;
            haveHeight = true;
        }
    }
    return haveWidth && haveHeight ? B_OK : B_ILLEGAL_DATA;
}

status_t PcxSize(Reader& reader, uint32* width, uint32* height)
{
    uint8 header[68];
    if (!reader.Read(0, header, sizeof(header)))
        return B_ILLEGAL_DATA;
    uint16 left = Little16(header + 4), top = Little16(header + 6);
    uint16 right = Little16(header + 8), bottom = Little16(header + 10);
    if (right < left || bottom < top)
        return B_ILLEGAL_DATA;
    *width = uint32(right - left) + 1;
    *height = uint32(bottom - top) + 1;
    // The decoder sizes its line buffer by planes times bytes per line, the
    // latter read as a signed 16-bit number; each line must hold the width.
    uint32 bitsPerPixel = header[3];
    uint32 planes = header[65];
    uint32 bytesPerLine = Little16(header + 66);
    if (planes < 1 || planes > 4 || bytesPerLine > 0x7fff || uint64(bytesPerLine) * 8 < uint64(*width) * bitsPerPixel)
        return B_ILLEGAL_DATA;
    return B_OK;
}

status_t WebPSize(Reader& reader, uint32* width, uint32* height)
{
    uint8 chunk[18];
    if (!reader.Read(12, chunk, sizeof(chunk)))
        return B_ILLEGAL_DATA;
    const uint8* data = chunk + 8;
    if (std::memcmp(chunk, "VP8 ", 4) == 0) {
        // A key frame: 3 bytes of frame tag, the start code, then the sizes
        // with two bits of scaling above each.
        if (data[3] != 0x9d || data[4] != 0x01 || data[5] != 0x2a)
            return B_ILLEGAL_DATA;
        *width = Little16(data + 6) & 0x3fff;
        *height = Little16(data + 8) & 0x3fff;
        return B_OK;
    }
    if (std::memcmp(chunk, "VP8L", 4) == 0) {
        if (data[0] != 0x2f)
            return B_ILLEGAL_DATA;
        uint32 bits = Little32(data + 1);
        *width = (bits & 0x3fff) + 1;
        *height = ((bits >> 14) & 0x3fff) + 1;
        return B_OK;
    }
    if (std::memcmp(chunk, "VP8X", 4) == 0) {
        *width = Little24(data + 4) + 1;
        *height = Little24(data + 7) + 1;
        return B_OK;
    }
    return B_ILLEGAL_DATA;
}

// The first count numbers of a PNM header (width, height and, but for
// bitmaps, the largest sample value), after the two bytes of magic.
bool ReadPnmNumbers(Reader& reader, uint32* values, int count)
{
    uint64 offset = 2;
    int steps = 0;
    for (int i = 0; i < count; i++) {
        uint8 c;
        // Whitespace and comments, which run to the end of their line.
        for (;;) {
            if (!reader.ReadByte(offset, &c) || ++steps >= kMaxSteps)
                return false;
            if (c == '#') {
                while (c != '\n' && c != '\r') {
                    offset++;
                    if (!reader.ReadByte(offset, &c) || ++steps >= kMaxSteps)
                        return false;
                }
            } else if (!IsPnmSpace(c)) {
                break;
            }
            offset++;
        }
        if (c < '0' || c > '9')
            return false;
        uint64 number = 0;
        while (c >= '0' && c <= '9') {
            number = number * 10 + uint64(c - '0');
            if (number > 0xffffffffu)
                return false;
            offset++;
            if (!reader.ReadByte(offset, &c))
                return false;
        }
        values[i] = uint32(number);
    }
    return true;
}

status_t PnmSize(Reader& reader, uint32* width, uint32* height)
{
    uint32 values[2];
    if (!ReadPnmNumbers(reader, values, 2))
        return B_ILLEGAL_DATA;
    *width = values[0];
    *height = values[1];
    return B_OK;
}

// The fewest bytes the pixels of a PNM image take: plain (ASCII) samples
// at least a digit and a separator each (a plain bitmap only the digit),
// raw ones their exact size.
bool PnmPixelBytes(Reader& reader, uint64 pixels, uint32 width, uint32 height, uint64* bytes)
{
    uint8 kind;
    if (!reader.ReadByte(1, &kind))
        return false;
    if (kind == '1' || kind == '4') {
        *bytes = kind == '1' ? pixels : uint64((width + 7) / 8) * height;
        return true;
    }
    uint32 values[3];
    if (!ReadPnmNumbers(reader, values, 3) || values[2] == 0 || values[2] > 65535)
        return false;
    uint64 samples = pixels * (kind == '3' || kind == '6' ? 3 : 1);
    if (kind == '2' || kind == '3')
        *bytes = samples * 2 - 1;
    else
        *bytes = samples * (values[2] > 255 ? 2 : 1);
    return true;
}

// The fewest bytes a TGA image of its header takes: header, identifier,
// colour map, then the pixels, raw or as run-length packets of at most 128
// pixels (a count byte and one pixel each).
bool TgaLength(Reader& reader, uint64 pixels, uint64* bytes)
{
    uint8 header[18];
    if (!reader.Read(0, header, sizeof(header)))
        return false;
    uint64 mapBytes = header[1] == 1 ? uint64(Little16(header + 5)) * ((header[7] + 7u) / 8u) : 0;
    uint64 pixelBytes = (header[16] + 7u) / 8u;
    bool runLength = header[2] >= 9;
    uint64 data = runLength ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
    *bytes = sizeof(header) + header[0] + mapBytes + data;
    return true;
}

// The fewest bytes a PCX image takes: the header, then every line of every
// plane, run-length coded in pairs that cover at most 63 bytes.
bool PcxLength(Reader& reader, uint32 height, uint64* bytes)
{
    uint8 header[68];
    if (!reader.Read(0, header, sizeof(header)))
        return false;
    uint64 lineBytes = uint64(header[65]) * Little16(header + 66) * height;
    *bytes = 128 + (lineBytes + 62) / 63 * 2;
    return true;
}

// A TIFF field of SHORT or LONG values: where its values lie and how many.
struct TiffArray {
    bool found = false;
    uint16 type = 0;
    uint32 count = 0;
    uint64 offset = 0; // of the first value, in the file
};

// Whether every strip (or tile) of the first directory lies inside the
// file: libtiff reads a cut-off strip as a short one without complaint.
status_t TiffStripsInside(Reader& reader, uint64 length)
{
    TiffDirectory directory;
    if (!OpenTiffDirectory(reader, &directory))
        return B_ILLEGAL_DATA;
    TiffArray offsets, counts;
    for (uint32 i = 0; i < directory.entries; i++) {
        uint8 entry[12];
        if (!directory.ReadEntry(reader, i, entry))
            return B_ILLEGAL_DATA;
        uint16 tag = directory.Get16(entry);
        TiffArray* array = tag == 273 || tag == 324 ? &offsets : tag == 279 || tag == 325 ? &counts
                                                                                          : nullptr;
        if (array == nullptr)
            continue;
        array->found = true;
        array->type = directory.Get16(entry + 2);
        array->count = directory.Get32(entry + 4);
        if (array->type != 3 && array->type != 4)
            return B_ILLEGAL_DATA;
        uint64 bytes = uint64(array->count) * (array->type == 3 ? 2 : 4);
        uint64 entryOffset = directory.offset + 2 + 12 * uint64(i);
        array->offset = bytes <= 4 ? entryOffset + 8 : directory.Get32(entry + 8);
    }
    if (!offsets.found || !counts.found || offsets.count != counts.count || offsets.count == 0
        || offsets.count > uint32(kMaxSteps))
        return B_ILLEGAL_DATA;
    auto value = [&](const TiffArray& array, uint32 index, uint64* out) {
        uint8 bytes[4];
        size_t size = array.type == 3 ? 2 : 4;
        if (!reader.Read(array.offset + index * size, bytes, size))
            return false;
        *out = size == 2 ? directory.Get16(bytes) : directory.Get32(bytes);
        return true;
    };
    for (uint32 i = 0; i < offsets.count; i++) {
        uint64 start = 0, size = 0;
        if (!value(offsets, i, &start) || !value(counts, i, &size) || start + size > length)
            return B_ILLEGAL_DATA;
    }
    return B_OK;
}

} // namespace

namespace ImageFormats {

Reader::Reader(BPositionIO* source, off_t start)
    : mSource(source)
    , mStart(start)
    , mWindowOffset(0)
    , mWindowLength(0)
{
}

bool Reader::Read(uint64 offset, void* buffer, size_t size)
{
    if (size > kWindowSize || offset > uint64(INT64_MAX - mStart) - kWindowSize)
        return false;
    if (offset < mWindowOffset || offset + size > mWindowOffset + mWindowLength) {
        ssize_t got = mSource->ReadAt(mStart + off_t(offset), mWindow, kWindowSize);
        if (got < 0)
            return false;
        mWindowOffset = offset;
        mWindowLength = size_t(got);
        if (size > mWindowLength)
            return false;
    }
    std::memcpy(buffer, mWindow + (offset - mWindowOffset), size);
    return true;
}

bool Reader::ReadByte(uint64 offset, uint8* value)
{
    return Read(offset, value, 1);
}

int Sniff(Family family, const uint8* bytes, size_t length)
{
    switch (family) {
    case Family::Png:
        return length >= 8 && std::memcmp(bytes, kPngMagic, 8) == 0 ? 100 : 0;
    case Family::Qoi:
        return StartsWith(bytes, length, "qoif", 4) ? 95 : 0;
    case Family::WebP:
        return length >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WEBP", 4) == 0 ? 90 : 0;
    case Family::Gif:
        return StartsWith(bytes, length, "GIF87a", 6) || StartsWith(bytes, length, "GIF89a", 6) ? 85 : 0;
    case Family::Tiff:
        return StartsWith(bytes, length, "II*\0", 4) || StartsWith(bytes, length, "MM\0*", 4) ? 80 : 0;
    case Family::Jpeg:
        return length >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff ? 70 : 0;
    case Family::Bmp: {
        if (length < 18 || bytes[0] != 'B' || bytes[1] != 'M')
            return 0;
        uint32 infoSize = Little32(bytes + 14);
        bool known = infoSize == 12 || infoSize == 16 || infoSize == 40 || infoSize == 52 || infoSize == 56
            || infoSize == 64 || infoSize == 108 || infoSize == 124;
        return known ? 50 : 0;
    }
    case Family::Pnm:
        return length >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' && IsPnmSpace(bytes[2]) ? 40 : 0;
    case Family::Pcx: {
        if (length < 12 || bytes[0] != 0x0a || bytes[2] != 1)
            return 0;
        bool version = bytes[1] == 0 || (bytes[1] >= 2 && bytes[1] <= 5);
        bool depth = bytes[3] == 1 || bytes[3] == 2 || bytes[3] == 4 || bytes[3] == 8;
        return version && depth ? 20 : 0;
    }
    case Family::Tga:
        return SniffTga(bytes, length);
    }
    return 0;
}

status_t ReadSize(Family family, Reader& reader, uint32* width, uint32* height)
{
    uint8 bytes[12];
    switch (family) {
    case Family::Png:
        // The first chunk is IHDR: length 13, the type, then the sizes.
        if (!reader.Read(8, bytes, 12) || std::memcmp(bytes + 4, "IHDR", 4) != 0 || !reader.Read(16, bytes, 8))
            return B_ILLEGAL_DATA;
        *width = Big32(bytes);
        *height = Big32(bytes + 4);
        return B_OK;
    case Family::Qoi:
        if (!reader.Read(4, bytes, 8))
            return B_ILLEGAL_DATA;
        *width = Big32(bytes);
        *height = Big32(bytes + 4);
        return B_OK;
    case Family::Tga:
        if (!reader.Read(12, bytes, 4))
            return B_ILLEGAL_DATA;
        *width = Little16(bytes);
        *height = Little16(bytes + 2);
        return B_OK;
    case Family::Pcx:
        return PcxSize(reader, width, height);
    case Family::Jpeg:
        return JpegSize(reader, width, height);
    case Family::Gif:
        return GifSize(reader, width, height);
    case Family::Bmp:
        return BmpSize(reader, width, height);
    case Family::Tiff:
        return TiffSize(reader, width, height);
    case Family::WebP:
        return WebPSize(reader, width, height);
    case Family::Pnm:
        return PnmSize(reader, width, height);
    }
    return B_ILLEGAL_DATA;
}

status_t CheckSize(Family family, Reader& reader, uint32* width, uint32* height)
{
    uint32 w = 0, h = 0;
    status_t status = ReadSize(family, reader, &w, &h);
    if (status != B_OK)
        return status;
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || uint64(w) * h > kMaxPixels)
        return B_ILLEGAL_DATA;
    *width = w;
    *height = h;
    return B_OK;
}

status_t CheckComplete(Family family, Reader& reader, uint64 length)
{
    if (family == Family::Png) {
        uint64 offset = sizeof(kPngMagic);
        for (int step = 0; step < kMaxSteps; step++) {
            uint8 chunk[8];
            if (!reader.Read(offset, chunk, sizeof(chunk)))
                return B_ILLEGAL_DATA;
            // Length, type, data, CRC.
            uint64 end = offset + 12 + Big32(chunk);
            if (Big32(chunk) > 0x7fffffffu || end > length)
                return B_ILLEGAL_DATA;
            if (std::memcmp(chunk + 4, "IEND", 4) == 0)
                return B_OK;
            offset = end;
        }
        return B_ILLEGAL_DATA;
    }
    if (family == Family::Qoi) {
        // clang-format off
        static constexpr uint8 kEnd[8] = { 0, 0, 0, 0, 0, 0, 0, 1 };
        // clang-format on
        uint8 tail[8];
        if (length < 14 + sizeof(tail) || !reader.Read(length - sizeof(tail), tail, sizeof(tail)))
            return B_ILLEGAL_DATA;
        return std::memcmp(tail, kEnd, sizeof(kEnd)) == 0 ? B_OK : B_ILLEGAL_DATA;
    }
    if (family == Family::Tiff)
        return TiffStripsInside(reader, length);
    if (family == Family::Tga || family == Family::Pnm || family == Family::Pcx) {
        // These decoders go on reading a byte or a pixel at a time past the
        // end of a short file; one too short for its pixels is cut off.
        uint32 width = 0, height = 0;
        if (ReadSize(family, reader, &width, &height) != B_OK)
            return B_ILLEGAL_DATA;
        uint64 pixels = uint64(width) * height;
        uint64 needed = 0;
        bool known = family == Family::Tga ? TgaLength(reader, pixels, &needed)
            : family == Family::Pnm        ? PnmPixelBytes(reader, pixels, width, height, &needed)
                                           : PcxLength(reader, height, &needed);
        return known && needed <= length ? B_OK : B_ILLEGAL_DATA;
    }
    if (family == Family::WebP) {
        // The RIFF size counts everything after its own eight bytes.
        uint8 size[4];
        if (!reader.Read(4, size, sizeof(size)) || uint64(Little32(size)) + 8 > length)
            return B_ILLEGAL_DATA;
    }
    return B_OK;
}

} // namespace ImageFormats

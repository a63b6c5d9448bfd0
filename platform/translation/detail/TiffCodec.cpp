// TIFF through libtiff, over our streams by libtiff's client procedures.
//
// Reading goes through libtiff's RGBA interface, which handles every
// photometric interpretation, depth, plane layout and tiling. That
// interface multiplies the colours of an image with unassociated alpha by
// the alpha, as a compositor wants them; this kit keeps colours as stored,
// as every other format's reader does, so such an image is presented to
// it as having associated alpha, which it passes through untouched. The
// directory is changed in memory only: nothing is written to the source.
//
// libtiff's messages are swallowed per handle (they would go to standard
// error), and each handle may allocate at most the size of the largest
// image the kit reads, so a hostile strip size fails cleanly.

#include "platform/translation/detail/ImageCodec.h"

#include "platform/app/DataIO.h"
#include "platform/kernel/Errors.h"

// libtiff's old integer names (uint32 and the like) would clash with the
// kit's own.
#define TIFF_DISABLE_DEPRECATED 1
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Rows per strip aim at this many bytes of samples, the size libtiff
// itself picks by default.
constexpr size_t kStripBytes = 8192;

// What the client procedures work on. Offsets libtiff sees start at the
// stream's position when it was opened.
struct TiffStream {
    BPositionIO* stream;
    off_t start;
    uint64 position = 0;
    uint64 end = 0;
    bool failed = false;
};

TiffStream* StreamOf(thandle_t handle)
{
    return static_cast<TiffStream*>(handle);
}

tmsize_t TiffRead(thandle_t handle, void* buffer, tmsize_t size)
{
    TiffStream* s = StreamOf(handle);
    if (size <= 0)
        return 0;
    ssize_t got = s->stream->ReadAt(s->start + off_t(s->position), buffer, size_t(size));
    if (got < 0)
        return -1;
    s->position += uint64(got);
    return tmsize_t(got);
}

tmsize_t TiffWrite(thandle_t handle, void* buffer, tmsize_t size)
{
    TiffStream* s = StreamOf(handle);
    if (size <= 0)
        return 0;
    ssize_t written = s->stream->WriteAt(s->start + off_t(s->position), buffer, size_t(size));
    if (written != ssize_t(size)) {
        s->failed = true;
        return -1;
    }
    s->position += uint64(written);
    s->end = std::max(s->end, s->position);
    return tmsize_t(written);
}

toff_t TiffSize(thandle_t handle)
{
    TiffStream* s = StreamOf(handle);
    off_t size = 0;
    if (s->stream->GetSize(&size) != B_OK || size < s->start)
        return 0;
    return toff_t(std::max<uint64>(uint64(size - s->start), s->end));
}

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence)
{
    TiffStream* s = StreamOf(handle);
    uint64 base = 0;
    if (whence == SEEK_CUR)
        base = s->position;
    else if (whence == SEEK_END)
        base = TiffSize(handle);
    else if (whence != SEEK_SET)
        return toff_t(-1);
    // Offsets are unsigned: a step back arrives as a huge number.
    uint64 target = base + offset;
    if (target > uint64(INT64_MAX / 2))
        return toff_t(-1);
    s->position = target;
    return toff_t(target);
}

int TiffClose(thandle_t)
{
    // The stream belongs to the caller.
    return 0;
}

int TiffMap(thandle_t, tdata_t*, toff_t*)
{
    return 0;
}

void TiffUnmap(thandle_t, tdata_t, toff_t)
{
}

int SwallowMessage(TIFF*, void*, const char*, const char*, va_list)
{
    // Handled: libtiff passes it to no global handler.
    return 1;
}

struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

struct TiffDeleter {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffPointer = std::unique_ptr<TIFF, TiffDeleter>;

TiffPointer Open(TiffStream* stream, const char* mode)
{
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (options == nullptr)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), SwallowMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), SwallowMessage, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(ImageFormats::kMaxPixels * 4));
    return TiffPointer(TIFFClientOpenExt("stream", mode, stream, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
        TiffMap, TiffUnmap, options.get()));
}

// Presents unassociated alpha as associated, so that the RGBA reader hands
// out the stored colours (see the top of the file).
bool TakeColoursAsStored(TIFF* tiff)
{
    uint16 count = 0;
    uint16* kinds = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) != 1 || count == 0 || kinds == nullptr)
        return true;
    std::vector<uint16> changed(kinds, kinds + count);
    bool any = false;
    for (uint16& kind : changed) {
        if (kind == EXTRASAMPLE_UNASSALPHA) {
            kind = EXTRASAMPLE_ASSOCALPHA;
            any = true;
        }
    }
    return !any || TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, count, changed.data()) == 1;
}

} // namespace

namespace TiffCodec {

status_t Decode(BPositionIO* source, off_t start, uint32 width, uint32 height, BPositionIO* destination)
{
    TiffStream stream { source, start };
    TiffPointer tiff = Open(&stream, "rm");
    if (tiff == nullptr)
        return B_ILLEGAL_DATA;
    uint32 tagWidth = 0, tagHeight = 0;
    if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &tagWidth) != 1
        || TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &tagHeight) != 1 || tagWidth != width || tagHeight != height)
        return B_ILLEGAL_DATA;
    char message[1024];
    if (TIFFRGBAImageOK(tiff.get(), message) != 1 || !TakeColoursAsStored(tiff.get()))
        return B_ILLEGAL_DATA;

    // The size was checked against the kit's limits before this call.
    std::vector<uint32> raster;
    try {
        raster.resize(size_t(width) * height);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    if (TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 1) != 1)
        return B_ILLEGAL_DATA;
    tiff.reset();

    // libtiff packs red in the low byte; B_RGB32 wants blue there. The
    // pixels are turned around in place, one word at a time.
    for (uint32& pixel : raster) {
        uint32 red = TIFFGetR(pixel), green = TIFFGetG(pixel), blue = TIFFGetB(pixel), alpha = TIFFGetA(pixel);
        uint8 bytes[4] = { uint8(blue), uint8(green), uint8(red), uint8(alpha) };
        std::memcpy(&pixel, bytes, 4);
    }
    return ImageCodec::WriteBitmap(destination, reinterpret_cast<const uint8*>(raster.data()), width, height,
        size_t(width) * 4);
}

status_t Encode(const ImageCodec::Pixels32& pixels, BPositionIO* destination)
{
    off_t start = destination->Position();
    if (start < 0)
        return status_t(start);
    TiffStream stream { destination, start };
    TiffPointer tiff = Open(&stream, "w");
    if (tiff == nullptr)
        return B_NO_MEMORY;
    uint16 samples = pixels.alpha ? 4 : 3;
    size_t rowBytes = size_t(pixels.width) * samples;
    uint32 rowsPerStrip = uint32(std::max<size_t>(1, kStripBytes / rowBytes));
    TIFF* t = tiff.get();
    bool set = TIFFSetField(t, TIFFTAG_IMAGEWIDTH, pixels.width) == 1
        && TIFFSetField(t, TIFFTAG_IMAGELENGTH, pixels.height) == 1
        && TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16(8)) == 1
        && TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples) == 1
        && TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16(PHOTOMETRIC_RGB)) == 1
        && TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16(PLANARCONFIG_CONTIG)) == 1
        && TIFFSetField(t, TIFFTAG_ORIENTATION, uint16(ORIENTATION_TOPLEFT)) == 1
        && TIFFSetField(t, TIFFTAG_COMPRESSION, uint16(COMPRESSION_ADOBE_DEFLATE)) == 1
        && TIFFSetField(t, TIFFTAG_PREDICTOR, uint16(PREDICTOR_HORIZONTAL)) == 1
        && TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip) == 1;
    if (set && pixels.alpha) {
        uint16 kind = EXTRASAMPLE_UNASSALPHA;
        set = TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16(1), &kind) == 1;
    }
    if (!set)
        return B_ERROR;

    std::vector<uint8> row(rowBytes);
    const uint8* in = pixels.bits;
    for (uint32 y = 0; y < pixels.height; y++, in += pixels.bytesPerRow) {
        uint8* out = row.data();
        for (uint32 x = 0; x < pixels.width; x++, out += samples) {
            out[0] = in[x * 4 + 2];
            out[1] = in[x * 4 + 1];
            out[2] = in[x * 4 + 0];
            if (pixels.alpha)
                out[3] = in[x * 4 + 3];
        }
        if (TIFFWriteScanline(t, row.data(), y, 0) != 1)
            return stream.failed ? B_IO_ERROR : B_ERROR;
    }
    // Closing writes the last strip and the directory.
    bool flushed = TIFFFlush(t) == 1;
    tiff.reset();
    if (stream.failed)
        return B_IO_ERROR;
    if (!flushed)
        return B_ERROR;
    // Leave the destination after what was written, as a sequential write
    // would.
    destination->Seek(start + off_t(stream.end), SEEK_SET);
    return B_OK;
}

} // namespace TiffCodec

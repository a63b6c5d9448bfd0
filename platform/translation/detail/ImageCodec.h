// The image codec of the translators, in the kit's terms: decode an image
// file into a 'bits' stream of a B_RGB32 bitmap, and encode a 'bits'
// stream as a PNG, JPEG, BMP, TIFF or WebP file. SdlImageCodec.cpp holds
// the entry points and does most of the work over SDL2_image, without
// touching SDL's video or audio: it needs no display and no application
// object. TIFF goes through libtiff both ways (TiffCodec.cpp), and WebP is
// written with libwebp (WebPCodec.cpp): SDL2_image writes neither, and its
// TIFF reader multiplies the colours of unassociated alpha.
//
// Internal to the translation kit. Any thread may call these; the calls
// into SDL2_image are made one at a time under a lock of the codec's own,
// since its lazy set-up is not thread-safe. libtiff and libwebp keep no
// shared state between calls, so their encoders and decoders run unlocked.

#pragma once

#include "platform/kernel/SupportDefs.h"
#include "platform/translation/TranslatorFormats.h"
#include "platform/translation/detail/ImageFormats.h"

#include <vector>

class BPositionIO;

namespace ImageCodec {

// Decodes the image of the family that begins at source's position and
// writes it to destination as a 'bits' stream: a B_RGB32 bitmap whose
// alpha is the file's where it has one and 255 elsewhere, the colours as
// the file stores them. The size in the header is checked against the
// limits of ImageFormats before anything is decoded. B_ILLEGAL_DATA for a
// malformed, truncated or oversized image, the destination's error when
// writing fails.
status_t Decode(ImageFormats::Family family, BPositionIO* source, BPositionIO* destination);

enum class Encoding {
    Png,
    Jpeg,
    Bmp,
    Tiff,
    WebP,
};

// Reads the 'bits' stream at source's position and writes it encoded to
// destination. A 32-bit bitmap's fourth byte is its alpha (B_RGB32 as
// B_RGBA32, which blending reads), and a format that can hold alpha (PNG,
// BMP, TIFF, WebP) keeps it, so that an image read and written again is
// the same image. Only a bitmap whose alpha is 0 everywhere, one never
// given any, is written opaque: it would otherwise save invisible. B_RGBA15
// follows the same rule with its alpha bit. B_ILLEGAL_DATA for a bad or
// short stream, or an image too large for the format.
status_t Encode(Encoding encoding, BPositionIO* source, BPositionIO* destination);

// Pixels for the encoders of libtiff and libwebp: rows of 32-bit pixels in
// B_RGB32's byte order (blue, green, red, alpha), top row first. alpha
// says whether the fourth byte is to be written; when it is not, the
// image is opaque whatever the byte holds.
struct Pixels32 {
    const uint8* bits;
    uint32 width;
    uint32 height;
    size_t bytesPerRow;
    bool alpha;
};

// Writes a B_RGB32 'bits' stream of the rows to destination at its
// position: the header, then each row's width * 4 bytes.
status_t WriteBitmap(BPositionIO* destination, const uint8* rows, uint32 width, uint32 height, size_t pitch);

// Writes all of buffer at the stream's position, moving it on.
status_t WriteAll(BPositionIO* stream, const void* buffer, size_t size);

// Reads the 'bits' stream at source's position: its header into *layout,
// then every row into *rows. B_ILLEGAL_DATA for a bad header or a stream
// that does not hold all the rows (checked before the buffer is made).
status_t ReadBitmap(BPositionIO* source, TranslatorBitmap* layout, std::vector<uint8>* rows);

// Whether any pixel of a bitmap of a space with alpha (B_RGB32, B_RGBA32,
// B_RGBA15) has alpha other than 0.
bool HasAlpha(const TranslatorBitmap& layout, const std::vector<uint8>& rows);

} // namespace ImageCodec

namespace TiffCodec {

// The first page of the TIFF at source's position as a 'bits' stream, as
// ImageCodec::Decode; width and height are those the header gave.
status_t Decode(BPositionIO* source, off_t start, uint32 width, uint32 height, BPositionIO* destination);

// RGB or RGBA with unassociated alpha, 8 bits a sample, deflate with the
// horizontal predictor, one strip of about 8 KiB after another.
status_t Encode(const ImageCodec::Pixels32& pixels, BPositionIO* destination);

} // namespace TiffCodec

namespace WebPCodec {

// Lossless, the RGB under transparent pixels kept exactly. Either side at
// most 16383 pixels (the format's limit): B_ILLEGAL_DATA beyond.
status_t Encode(const ImageCodec::Pixels32& pixels, BPositionIO* destination);

} // namespace WebPCodec

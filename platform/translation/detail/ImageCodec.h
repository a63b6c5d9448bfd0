// The image codec of the translators, in the kit's terms: decode an image
// file into a 'bits' stream of a B_RGB32 bitmap, and encode a 'bits'
// stream as a PNG, JPEG or BMP file. SdlImageCodec.cpp does both over
// SDL2_image without touching SDL's video or audio: it needs no display
// and no application object.
//
// Internal to the translation kit. Any thread may call these; the calls
// into SDL2_image are made one at a time under a lock of the codec's own,
// since its lazy set-up is not thread-safe.

#pragma once

#include "platform/kernel/SupportDefs.h"
#include "platform/translation/detail/ImageFormats.h"

class BPositionIO;

namespace ImageCodec {

// Decodes the image of the family that begins at source's position and
// writes it to destination as a 'bits' stream: a B_RGB32 bitmap whose
// alpha is the file's where it has one and 255 elsewhere. The size in the
// header is checked against the limits of ImageFormats before anything is
// decoded. B_ILLEGAL_DATA for a malformed, truncated or oversized image,
// the destination's error when writing fails.
status_t Decode(ImageFormats::Family family, BPositionIO* source, BPositionIO* destination);

enum class Encoding {
    Png,
    Jpeg,
    Bmp,
};

// Reads the 'bits' stream at source's position and writes it encoded to
// destination. B_RGB32 is written opaque (its alpha is not shown, so it is
// not kept); B_RGBA32 and B_RGBA15 keep their alpha where the format can.
// B_ILLEGAL_DATA for a bad or short stream.
status_t Encode(Encoding encoding, BPositionIO* source, BPositionIO* destination);

} // namespace ImageCodec

// WebP writing through libwebp's advanced interface, lossless, its output
// handed to our stream as libwebp produces it. The settings are those of
// libwebp's one-call lossless encoder (the default preset at quality 70)
// with one difference: the colours under fully transparent pixels are kept
// exactly rather than cleared for a smaller file, so that an image saved
// and read again is the same image, alpha included.

#include "platform/translation/detail/ImageCodec.h"

#include "platform/app/DataIO.h"
#include "platform/kernel/Errors.h"

#include <webp/encode.h>

namespace {

// The format's own limit on either side.
constexpr uint32 kMaxSide = 16383;
constexpr float kLosslessQuality = 70.0f;

struct WriteContext {
    BPositionIO* stream;
    bool failed = false;
};

int WriteToStream(const uint8_t* data, size_t size, const WebPPicture* picture)
{
    WriteContext* context = static_cast<WriteContext*>(picture->custom_ptr);
    if (size == 0)
        return 1;
    if (ImageCodec::WriteAll(context->stream, data, size) != B_OK) {
        context->failed = true;
        return 0;
    }
    return 1;
}

struct PictureFree {
    WebPPicture* picture;
    ~PictureFree() { WebPPictureFree(picture); }
};

} // namespace

namespace WebPCodec {

status_t Encode(const ImageCodec::Pixels32& pixels, BPositionIO* destination)
{
    if (pixels.width > kMaxSide || pixels.height > kMaxSide)
        return B_ILLEGAL_DATA;
    WebPConfig config;
    WebPPicture picture;
    if (WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, kLosslessQuality) == 0 || WebPPictureInit(&picture) == 0)
        return B_ERROR;
    config.lossless = 1;
    config.exact = 1;
    if (WebPValidateConfig(&config) == 0)
        return B_ERROR;
    picture.use_argb = 1;
    picture.width = int(pixels.width);
    picture.height = int(pixels.height);
    PictureFree release { &picture };
    // With alpha left out the fourth byte is ignored and the picture is
    // opaque.
    int imported = pixels.alpha ? WebPPictureImportBGRA(&picture, pixels.bits, int(pixels.bytesPerRow))
                                : WebPPictureImportBGRX(&picture, pixels.bits, int(pixels.bytesPerRow));
    if (imported == 0)
        return B_NO_MEMORY;
    WriteContext context { destination };
    picture.writer = WriteToStream;
    picture.custom_ptr = &context;
    int encoded = WebPEncode(&config, &picture);
    if (context.failed)
        return B_IO_ERROR;
    if (encoded == 0)
        return picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY ? B_NO_MEMORY : B_ERROR;
    return B_OK;
}

} // namespace WebPCodec

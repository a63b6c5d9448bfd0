// The codec's entry points and its work over SDL2_image. Sources and
// destinations reach SDL through SDL_RWops whose callbacks call our
// streams, so files are read as the decoder asks and never copied whole
// into memory. Only SDL's surface, stream and pixel-format calls are used
// besides SDL2_image: nothing here initialises an SDL subsystem. TIFF and
// the WebP encoder are handed to their own libraries (TiffCodec.cpp,
// WebPCodec.cpp).

#include "platform/translation/detail/ImageCodec.h"

#include "platform/app/DataIO.h"
#include "platform/interface/GraphicsDefs.h"
#include "platform/kernel/Errors.h"
#include "platform/translation/TranslatorFormats.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// SDL2_image sets up its libraries on first use without a lock, and its
// decoders share that state: every call into it holds this lock.
std::mutex sImageLock;

// The decoder of each family, called directly: SDL2_image's typed loader
// takes its type as a hint only and sniffs for itself, and could hand bytes
// to a decoder of a format the kit has not checked.
using Loader = SDL_Surface* (*)(SDL_RWops*);

Loader LoaderFor(ImageFormats::Family family)
{
    switch (family) {
    case ImageFormats::Family::Png:
        return IMG_LoadPNG_RW;
    case ImageFormats::Family::Jpeg:
        return IMG_LoadJPG_RW;
    case ImageFormats::Family::Gif:
        return IMG_LoadGIF_RW;
    case ImageFormats::Family::Bmp:
        return IMG_LoadBMP_RW;
    case ImageFormats::Family::Tga:
        return IMG_LoadTGA_RW;
    case ImageFormats::Family::Tiff:
        // libtiff's own reader, in TiffCodec.cpp.
        return nullptr;
    case ImageFormats::Family::WebP:
        return IMG_LoadWEBP_RW;
    case ImageFormats::Family::Pnm:
        return IMG_LoadPNM_RW;
    case ImageFormats::Family::Qoi:
        return IMG_LoadQOI_RW;
    case ImageFormats::Family::Pcx:
        return IMG_LoadPCX_RW;
    }
    return nullptr;
}

// What an SDL_RWops over one of our streams works on. Offsets SDL sees
// start at the stream's position when the stream was wrapped.
struct StreamContext {
    BPositionIO* stream;
    off_t start;
    int64 position = 0;
    // The furthest byte written, for where the destination is left.
    int64 end = 0;
    // A read that got fewer bytes than it asked for, and one that got none:
    // the decoder wanted bytes past the end.
    bool shortRead = false;
    bool readAtEnd = false;
    bool writeFailed = false;
};

StreamContext* ContextOf(SDL_RWops* ops)
{
    return static_cast<StreamContext*>(ops->hidden.unknown.data1);
}

Sint64 SDLCALL StreamSize(SDL_RWops* ops)
{
    StreamContext* context = ContextOf(ops);
    off_t size = 0;
    if (context->stream->GetSize(&size) != B_OK || size < context->start)
        return -1;
    return size - context->start;
}

Sint64 SDLCALL StreamSeek(SDL_RWops* ops, Sint64 offset, int whence)
{
    StreamContext* context = ContextOf(ops);
    int64 base;
    switch (whence) {
    case RW_SEEK_SET:
        base = 0;
        break;
    case RW_SEEK_CUR:
        base = context->position;
        break;
    case RW_SEEK_END:
        base = StreamSize(ops);
        if (base < 0)
            return -1;
        break;
    default:
        return -1;
    }
    if ((offset < 0 && -offset > base) || (offset > 0 && base > INT64_MAX / 2 - offset))
        return -1;
    context->position = base + offset;
    return context->position;
}

size_t SDLCALL StreamRead(SDL_RWops* ops, void* buffer, size_t size, size_t count)
{
    StreamContext* context = ContextOf(ops);
    if (size == 0 || count == 0)
        return 0;
    if (count > SIZE_MAX / size)
        return 0;
    size_t wanted = size * count;
    size_t done = 0;
    while (done < wanted) {
        ssize_t got = context->stream->ReadAt(context->start + context->position, static_cast<char*>(buffer) + done,
            wanted - done);
        if (got <= 0)
            break;
        done += size_t(got);
        context->position += got;
    }
    if (done < wanted) {
        // Some decoders ignore a short count and parse what the buffer held
        // before; zeros make them fail on the spot instead of looping over
        // stale bytes.
        std::memset(static_cast<char*>(buffer) + done, 0, wanted - done);
        context->shortRead = true;
        if (done == 0)
            context->readAtEnd = true;
    }
    // SDL counts whole objects; the bytes of a partial one are still consumed.
    return done / size;
}

size_t SDLCALL StreamWrite(SDL_RWops* ops, const void* buffer, size_t size, size_t count)
{
    StreamContext* context = ContextOf(ops);
    if (size == 0 || count == 0 || count > SIZE_MAX / size)
        return 0;
    size_t wanted = size * count;
    ssize_t written = context->stream->WriteAt(context->start + context->position, buffer, wanted);
    if (written < 0 || size_t(written) != wanted) {
        context->writeFailed = true;
        return written > 0 ? size_t(written) / size : 0;
    }
    context->position += written;
    if (context->position > context->end)
        context->end = context->position;
    return count;
}

int SDLCALL StreamClose(SDL_RWops*)
{
    // The stream belongs to the caller; StreamOps frees the SDL_RWops.
    return 0;
}

struct RWopsDeleter {
    void operator()(SDL_RWops* ops) const { SDL_FreeRW(ops); }
};
using RWopsPointer = std::unique_ptr<SDL_RWops, RWopsDeleter>;

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePointer = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

RWopsPointer StreamOps(StreamContext* context)
{
    SDL_RWops* ops = SDL_AllocRW();
    if (ops == nullptr)
        return nullptr;
    ops->size = StreamSize;
    ops->seek = StreamSeek;
    ops->read = StreamRead;
    ops->write = StreamWrite;
    ops->close = StreamClose;
    ops->type = SDL_RWOPS_UNKNOWN;
    ops->hidden.unknown.data1 = context;
    return RWopsPointer(ops);
}

void InitializeImageLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG | IMG_INIT_WEBP); });
}

// Whether a decoder that made a picture ran out of bytes on the way, and so
// filled the rest with something of its own. The JPEG decoder reads ahead
// in blocks and the PNM one a character past the last number, so for them
// only a read that found nothing at all says so; the QOI and WebP decoders
// read the whole file to its end, so their files are checked for
// completeness beforehand instead.
bool CutShort(ImageFormats::Family family, const StreamContext& context)
{
    switch (family) {
    case ImageFormats::Family::Jpeg:
    case ImageFormats::Family::Pnm:
        return context.readAtEnd;
    case ImageFormats::Family::Png:
    case ImageFormats::Family::Qoi:
    case ImageFormats::Family::WebP:
    case ImageFormats::Family::Tiff:
        return false;
    case ImageFormats::Family::Gif:
    case ImageFormats::Family::Bmp:
    case ImageFormats::Family::Tga:
    case ImageFormats::Family::Pcx:
        return context.shortRead;
    }
    return true;
}

// The SDL surface format for the rows of a 'bits' stream of this colour
// space, or SDL_PIXELFORMAT_UNKNOWN for one the encoder does not take.
// With alpha false the alpha bits are left out, so SDL takes the pixels as
// opaque.
Uint32 SdlFormatOf(color_space space, bool alpha)
{
    switch (space) {
    case B_RGB32:
    case B_RGBA32:
        return alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888;
    case B_RGB24:
        return SDL_PIXELFORMAT_BGR24;
    case B_RGB16:
        return SDL_PIXELFORMAT_RGB565;
    case B_RGB15:
        return SDL_PIXELFORMAT_RGB555;
    case B_RGBA15:
        return alpha ? SDL_PIXELFORMAT_ARGB1555 : SDL_PIXELFORMAT_RGB555;
    case B_CMAP8:
    case B_GRAY8:
        return SDL_PIXELFORMAT_INDEX8;
    default:
        return SDL_PIXELFORMAT_UNKNOWN;
    }
}

status_t SetPalette(SDL_Surface* surface, color_space space)
{
    SDL_Color colors[256];
    const color_map* map = space == B_CMAP8 ? system_colors() : nullptr;
    for (int i = 0; i < 256; i++) {
        if (map != nullptr)
            colors[i] = { map->color_list[i].red, map->color_list[i].green, map->color_list[i].blue, 255 };
        else
            colors[i] = { Uint8(i), Uint8(i), Uint8(i), 255 };
    }
    return SDL_SetPaletteColors(surface->format->palette, colors, 0, 256) == 0 ? B_OK : B_NO_MEMORY;
}

// SDL keeps a calling thread's error text in storage of that thread, which
// it frees only for threads of its own. Translations run on the callers'
// threads, so each gives its storage back when it ends.
struct ThreadStorageRelease {
    ~ThreadStorageRelease() { SDL_TLSCleanup(); }
};

} // namespace

namespace ImageCodec {

status_t Decode(ImageFormats::Family family, BPositionIO* source, BPositionIO* destination)
{
    ThreadStorageRelease release;
    off_t start = source->Position();
    if (start < 0)
        return status_t(start);
    uint32 width = 0, height = 0;
    ImageFormats::Reader reader(source, start);
    status_t status = ImageFormats::CheckSize(family, reader, &width, &height);
    off_t size = 0;
    if (status == B_OK && (source->GetSize(&size) != B_OK || size < start))
        status = B_ILLEGAL_DATA;
    if (status == B_OK)
        status = ImageFormats::CheckComplete(family, reader, uint64(size - start));
    if (status != B_OK)
        return status;

    if (family == ImageFormats::Family::Tiff)
        return TiffCodec::Decode(source, start, width, height, destination);

    StreamContext context { source, start };
    SurfacePointer pixels;
    {
        std::lock_guard<std::mutex> lock(sImageLock);
        InitializeImageLibraries();
        RWopsPointer ops = StreamOps(&context);
        if (ops == nullptr)
            return B_NO_MEMORY;
        SurfacePointer decoded(LoaderFor(family)(ops.get()));
        if (decoded == nullptr)
            return B_ILLEGAL_DATA;
        if (CutShort(family, context))
            return B_ILLEGAL_DATA;
        // Converting to a format with alpha keeps the file's alpha, turns a
        // colour key into transparent pixels, and gives opaque pixels to
        // images without alpha.
        pixels.reset(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
        if (pixels == nullptr)
            return B_NO_MEMORY;
    }
    if (pixels->w < 1 || pixels->h < 1 || uint32(pixels->w) > ImageFormats::kMaxSide
        || uint32(pixels->h) > ImageFormats::kMaxSide)
        return B_ILLEGAL_DATA;
    // ARGB8888 is a 32-bit word with blue in the low byte, as B_RGB32.
    return WriteBitmap(destination, static_cast<const uint8*>(pixels->pixels), uint32(pixels->w), uint32(pixels->h),
        size_t(pixels->pitch));
}

status_t Encode(Encoding encoding, BPositionIO* source, BPositionIO* destination)
{
    ThreadStorageRelease release;
    TranslatorBitmap layout;
    std::vector<uint8> rows;
    status_t status = ReadBitmap(source, &layout, &rows);
    if (status != B_OK)
        return status;
    bool alpha = HasAlpha(layout, rows);
    Uint32 format = SdlFormatOf(layout.colors, alpha);
    if (format == SDL_PIXELFORMAT_UNKNOWN)
        return B_ILLEGAL_DATA;

    bool ownEncoder = encoding == Encoding::Tiff || encoding == Encoding::WebP;
    bool is32 = layout.colors == B_RGB32 || layout.colors == B_RGBA32;
    if (ownEncoder && is32) {
        // The rows are already what libtiff and libwebp take.
        Pixels32 pixels { rows.data(), layout.width, layout.height, layout.bytesPerRow, alpha };
        return encoding == Encoding::Tiff ? TiffCodec::Encode(pixels, destination)
                                          : WebPCodec::Encode(pixels, destination);
    }

    std::unique_lock<std::mutex> lock(sImageLock);
    InitializeImageLibraries();
    SurfacePointer surface(SDL_CreateRGBSurfaceWithFormatFrom(rows.data(), int(layout.width), int(layout.height),
        SDL_BITSPERPIXEL(format), int(layout.bytesPerRow), format));
    if (surface == nullptr)
        return B_NO_MEMORY;
    if (format == SDL_PIXELFORMAT_INDEX8 && SetPalette(surface.get(), layout.colors) != B_OK)
        return B_NO_MEMORY;

    if (ownEncoder) {
        // Other colour spaces reach those encoders as 32-bit pixels.
        SurfacePointer converted(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0));
        lock.unlock();
        if (converted == nullptr)
            return B_NO_MEMORY;
        Pixels32 pixels { static_cast<const uint8*>(converted->pixels), layout.width, layout.height,
            size_t(converted->pitch), alpha };
        return encoding == Encoding::Tiff ? TiffCodec::Encode(pixels, destination)
                                          : WebPCodec::Encode(pixels, destination);
    }

    StreamContext context { destination, destination->Position() };
    if (context.start < 0)
        return status_t(context.start);
    RWopsPointer ops = StreamOps(&context);
    if (ops == nullptr)
        return B_NO_MEMORY;
    int result = -1;
    switch (encoding) {
    case Encoding::Png:
        result = IMG_SavePNG_RW(surface.get(), ops.get(), 0);
        break;
    case Encoding::Jpeg:
        result = IMG_SaveJPG_RW(surface.get(), ops.get(), 0, 90);
        break;
    case Encoding::Bmp:
        result = SDL_SaveBMP_RW(surface.get(), ops.get(), 0);
        break;
    case Encoding::Tiff:
    case Encoding::WebP:
        break;
    }
    if (context.writeFailed)
        return B_IO_ERROR;
    if (result != 0)
        return B_ERROR;
    // Leave the destination after what was written, as a sequential write
    // would.
    destination->Seek(context.start + context.end, SEEK_SET);
    return B_OK;
}

} // namespace ImageCodec

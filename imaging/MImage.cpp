// MImage's storage, record and pixel-filling operations.
//
// Three members live elsewhere, beside what they stand on:
// InitializeWithView, Unlock and Sync need BView and are defined in
// imaging/MImageView.cpp; Initialize(const char* path, int32) reads files
// through the translation kit and is defined in imaging/ImageFile.cpp.

#include "imaging/MImage.h"

#include "imaging/MPalette.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/GraphicsDefs.h"

#include <cmath>
#include <cstring>
#include <new>

MImage::MImage()
    : bitmap(nullptr)
    , view(nullptr)
    , rawBuffer(nullptr)
{
    // The size fields are left as they are: every accessor hides them while
    // bits is null.
    image.bits = nullptr;
    image.rows = nullptr;
    image.width = 0;
    image.height = 0;
    image.pixelBytes = 0;
    image.rowBytes = 0;
}

MImage::~MImage()
{
    Free();
}

void MImage::Free()
{
    // Deleting the bitmap also deletes the view attached to it.
    delete bitmap;
    bitmap = nullptr;
    view = nullptr;
    delete[] rawBuffer;
    rawBuffer = nullptr;
    delete[] image.rows;
    image.rows = nullptr;
    image.bits = nullptr;
}

bool MImage::HasShape(int32 width, int32 height, int32 pixelBytes) const
{
    return image.bits != nullptr && image.width == width && image.height == height && image.pixelBytes == pixelBytes;
}

bool MImage::IsValidShape(int32 width, int32 height, int32 pixelBytes)
{
    return (pixelBytes == 1 || pixelBytes == 2 || pixelBytes == 4) && width >= 1 && height >= 1
        && width <= kMaxDimension && height <= kMaxDimension;
}

uint32 MImage::ColorSpaceForDepth(int32 pixelBytes)
{
    switch (pixelBytes) {
    case 1:
        return B_CMAP8;
    case 2:
        return B_RGB15;
    default:
        return B_RGB32;
    }
}

bool MImage::BuildRowTable()
{
    image.rows = new (std::nothrow) unsigned char*[size_t(image.height)];
    if (image.rows == nullptr)
        return false;
    for (int32 i = 0; i < image.height; ++i)
        image.rows[i] = image.bits + size_t(i) * size_t(image.rowBytes);
    return true;
}

bool MImage::UseBitmapStorage(int32 width, int32 height, int32 pixelBytes)
{
    unsigned char* bits = bitmap != nullptr ? static_cast<unsigned char*>(bitmap->Bits()) : nullptr;
    int32 rowBytes = bitmap != nullptr ? bitmap->BytesPerRow() : 0;
    // A bitmap that failed to allocate, or one smaller than the record would
    // say (possible for odd bounds or colour spaces), is not used: the record
    // must never describe bytes the bitmap does not have.
    if (bits == nullptr || width < 1 || height < 1 || int64(width) * pixelBytes > rowBytes
        || int64(rowBytes) * height > bitmap->BitsLength()) {
        Free();
        return false;
    }
    image.bits = bits;
    image.width = width;
    image.height = height;
    image.pixelBytes = pixelBytes;
    image.rowBytes = rowBytes;
    if (!BuildRowTable()) {
        Free();
        return false;
    }
    return true;
}

bool MImage::Initialize(int32 width, int32 height, int32 pixelBytes)
{
    if (HasShape(width, height, pixelBytes))
        return true;
    Free();
    if (!IsValidShape(width, height, pixelBytes))
        return false;
    bitmap = new (std::nothrow)
        BBitmap(BRect(0, 0, float(width - 1), float(height - 1)), color_space(ColorSpaceForDepth(pixelBytes)), false, false);
    return UseBitmapStorage(width, height, pixelBytes);
}

bool MImage::Initialize(int32 width, int32 height, int32 pixelBytes, const void* data)
{
    // Without data there is nothing to copy; an image of undefined content
    // reported as filled would be worse than a clean failure.
    if (data == nullptr) {
        Free();
        return false;
    }
    if (!Initialize(width, height, pixelBytes) || !IsValid())
        return false;
    // Source rows are packed, each rounded up to an even number of bytes.
    size_t rowLength = size_t(width) * size_t(pixelBytes);
    size_t sourceStride = (rowLength + 1) & ~size_t(1);
    const unsigned char* source = static_cast<const unsigned char*>(data);
    for (int32 y = 0; y < height; ++y)
        std::memcpy(image.rows[y], source + size_t(y) * sourceStride, rowLength);
    return true;
}

bool MImage::Initialize(BBitmap* newBitmap)
{
    Free();
    bitmap = newBitmap;
    if (bitmap == nullptr)
        return false;
    BRect bounds = bitmap->Bounds();
    // Truncation toward zero of the spans, as the kit's integer sizes do.
    double widthSpan = std::trunc(double(bounds.right) - double(bounds.left));
    double heightSpan = std::trunc(double(bounds.bottom) - double(bounds.top));
    if (!(widthSpan >= 0) || !(heightSpan >= 0) || widthSpan >= kMaxDimension || heightSpan >= kMaxDimension) {
        Free();
        return false;
    }
    int32 pixelBytes = 1;
    if (bitmap->ColorSpace() == B_RGB32)
        pixelBytes = 4;
    else if (bitmap->ColorSpace() == B_RGB15)
        pixelBytes = 2;
    return UseBitmapStorage(int32(widthSpan) + 1, int32(heightSpan) + 1, pixelBytes);
}

bool MImage::InitRaw(int32 width, int32 height, int32 pixelBytes)
{
    if (HasShape(width, height, pixelBytes))
        return true;
    Free();
    if (!IsValidShape(width, height, pixelBytes))
        return false;
    uint64_t rowBytes = (uint64_t(width) * uint64_t(pixelBytes) + 3) & ~uint64_t(3);
    uint64_t total = rowBytes * uint64_t(height);
    if (total > kMaxRawBytes)
        return false;
    rawBuffer = new (std::nothrow) unsigned char[size_t(total)];
    if (rawBuffer == nullptr)
        return false;
    image.bits = rawBuffer;
    image.width = width;
    image.height = height;
    image.pixelBytes = pixelBytes;
    image.rowBytes = int32(rowBytes);
    if (!BuildRowTable()) {
        Free();
        return false;
    }
    return true;
}

void MImage::Clear(unsigned char red, unsigned char green, unsigned char blue, MPalette* palette)
{
    if (!IsValid())
        return;
    switch (image.pixelBytes) {
    case 1: {
        unsigned char index = palette != nullptr ? palette->IndexFromColor(red, green, blue) : 0;
        for (int32 y = 0; y < image.height; ++y)
            std::memset(image.rows[y], index, size_t(image.width));
        break;
    }
    case 2: {
        uint16 value = uint16((red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
        for (int32 y = 0; y < image.height; ++y) {
            unsigned char* row = image.rows[y];
            for (int32 x = 0; x < image.width; ++x) {
                row[2 * x] = uint8(value);
                row[2 * x + 1] = uint8(value >> 8);
            }
        }
        break;
    }
    case 4:
        for (int32 y = 0; y < image.height; ++y) {
            unsigned char* row = image.rows[y];
            for (int32 x = 0; x < image.width; ++x) {
                row[4 * x] = blue;
                row[4 * x + 1] = green;
                row[4 * x + 2] = red;
                row[4 * x + 3] = 0;
            }
        }
        break;
    default:
        break;
    }
}

void MImage::MakeTransparent(unsigned char alpha)
{
    if (!IsValid() || image.pixelBytes != 4)
        return;
    for (int32 y = 0; y < image.height; ++y) {
        unsigned char* row = image.rows[y];
        for (int32 x = 0; x < image.width; ++x)
            row[4 * x + 3] = alpha;
    }
}

void MImage::InvertAlpha()
{
    if (!IsValid() || image.pixelBytes != 4)
        return;
    for (int32 y = 0; y < image.height; ++y) {
        unsigned char* row = image.rows[y];
        for (int32 x = 0; x < image.width; ++x)
            row[4 * x + 3] = uint8(~row[4 * x + 3]);
    }
}

void MImage::Lock()
{
    if (bitmap != nullptr)
        bitmap->Lock();
}

BView* MImage::GetView()
{
    return view;
}

BBitmap* MImage::GetBitmap()
{
    return bitmap;
}

BBitmap* MImage::DetatchBitmap()
{
    BBitmap* detached = bitmap;
    // The view stays attached to the bitmap and goes with it.
    bitmap = nullptr;
    view = nullptr;
    Free();
    return detached;
}

Mt_image* MImage::GetImage()
{
    return &image;
}

bool MImage::FillImage(Mt_image* out)
{
    if (out == nullptr)
        return false;
    *out = image;
    return out->bits != nullptr;
}

bool MImage::IsValid()
{
    return image.bits != nullptr;
}

int32 MImage::GetWidth()
{
    return IsValid() ? image.width : -1;
}

int32 MImage::GetHeight()
{
    return IsValid() ? image.height : -1;
}

int32 MImage::GetPixelBytes()
{
    return IsValid() ? image.pixelBytes : -1;
}

int32 MImage::GetRowBytes()
{
    return IsValid() ? image.rowBytes : -1;
}

void* MImage::GetBits()
{
    return image.bits;
}

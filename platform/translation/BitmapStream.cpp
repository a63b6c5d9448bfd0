/*
 * Presents a bitmap as a stream of a 32-byte header followed by rows of pixels. The stream either
 * starts with a bitmap and derives the header from it, or starts empty and lets WriteAt collect a
 * header, from which TakeHeader makes the bitmap. From then on ReadAt and WriteAt split each
 * request into runs that PixelBytesAt maps to bitmap memory. DetachBitmap hands the bitmap out and
 * leaves the stream empty for another header.
 */
#include "platform/translation/BitmapStream.h"

#include "platform/interface/Bitmap.h"
#include "platform/kernel/Errors.h"

#include <algorithm>
#include <cstring>

namespace {

// The header may arrive in pieces and in any order; it is complete when all 32 bits are set.
constexpr uint32 kWholeHeader = 0xffffffffu;
static_assert(kTranslatorBitmapHeaderSize == 32, "one bit per header byte in a 32-bit mask");

} // namespace

BBitmapStream::BBitmapStream(BBitmap* bitmap)
    : mBitmap(nullptr)
    , mHeader {}
    , mHeaderWritten(0)
    , mLayout {}
    , mPosition(0)
{
    if (bitmap == nullptr)
        return;
    // The stream owns the bitmap from here on, usable or not.
    mBitmap = bitmap;
    // The layout and the mask stay zero for an unusable bitmap, so Size gives 0 and ReadAt returns
    // before PixelBytesAt could divide by a zero row length.
    if (bitmap->InitCheck() != B_OK)
        return;
    BRect bounds = bitmap->Bounds();
    // Bounds are inclusive: 0 to 639 is 640 pixels.
    mLayout.width = uint32(bounds.IntegerWidth() + 1);
    mLayout.height = uint32(bounds.IntegerHeight() + 1);
    mLayout.bytesPerRow = uint32(bitmap->BytesPerRow());
    mLayout.colors = bitmap->ColorSpace();
    mLayout.dataSize = mLayout.bytesPerRow * mLayout.height;
    WriteTranslatorBitmapHeader(mLayout, mHeader);
    mHeaderWritten = kWholeHeader;
}

BBitmapStream::~BBitmapStream()
{
    delete mBitmap;
}

off_t BBitmapStream::Size() const
{
    if (mBitmap != nullptr && mBitmap->InitCheck() == B_OK)
        return off_t(kTranslatorBitmapHeaderSize) + off_t(mLayout.dataSize);
    // Without a bitmap: as far as the header bytes written reach.
    off_t size = 0;
    // The highest byte written decides, gaps included: with only bytes 4 to 7 written the size is
    // 8.
    for (size_t i = 0; i < kTranslatorBitmapHeaderSize; i++) {
        if (mHeaderWritten & (1u << i))
            size = off_t(i) + 1;
    }
    return size;
}

// Maps an offset in the pixel data to bitmap memory and tells how many bytes may be handled there
// at once. Stream rows and bitmap rows can differ in length; null marks stream padding that the
// bitmap has no room for. With stream rows of 12 bytes and bitmap rows of 8, offset 13 is row 1,
// column 1: byte 9 of the bitmap, run 7. Offset 21 is column 9: null, run 3. Needs a bitmap and a
// non-zero bytesPerRow.
uint8* BBitmapStream::PixelBytesAt(uint64 dataOffset, size_t* runLength) const
{
    uint64 row = dataOffset / mLayout.bytesPerRow;
    uint64 column = dataOffset % mLayout.bytesPerRow;
    uint64 bitmapRowBytes = uint64(mBitmap->BytesPerRow());
    if (column >= bitmapRowBytes) {
        *runLength = size_t(mLayout.bytesPerRow - column);
        return nullptr;
    }
    *runLength = size_t(bitmapRowBytes - column);
    if (*runLength > mLayout.bytesPerRow - column)
        *runLength = size_t(mLayout.bytesPerRow - column);
    return static_cast<uint8*>(mBitmap->Bits()) + row * bitmapRowBytes + column;
}

ssize_t BBitmapStream::ReadAt(off_t position, void* buffer, size_t size)
{
    if (position < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    off_t end = Size();
    if (position >= end)
        return 0;
    size = size_t(std::min<off_t>(off_t(size), end - position));
    uint8* out = static_cast<uint8*>(buffer);
    size_t done = 0;
    // Each turn copies one run: header bytes, part of a row, or padding, which reads as zeros.
    // Without a bitmap the size ends within the header, so the pixel part is not reached.
    while (done < size) {
        uint64 at = uint64(position) + done;
        if (at < kTranslatorBitmapHeaderSize) {
            size_t count = std::min(size - done, size_t(kTranslatorBitmapHeaderSize - at));
            std::memcpy(out + done, mHeader + at, count);
            done += count;
            continue;
        }
        size_t run = 0;
        const uint8* pixels = PixelBytesAt(at - kTranslatorBitmapHeaderSize, &run);
        size_t count = std::min(size - done, run);
        if (pixels != nullptr)
            std::memcpy(out + done, pixels, count);
        else
            std::memset(out + done, 0, count);
        done += count;
    }
    return ssize_t(done);
}

// Makes the bitmap that a complete header describes. The members are set only on success, so a bad
// header leaves the stream without a bitmap.
status_t BBitmapStream::TakeHeader()
{
    TranslatorBitmap layout;
    status_t status = ReadTranslatorBitmapHeader(mHeader, sizeof(mHeader), &layout);
    if (status != B_OK)
        return status == B_NO_TRANSLATOR ? B_ILLEGAL_DATA : status;
    BBitmap* bitmap = new BBitmap(BRect(0, 0, float(layout.width - 1), float(layout.height - 1)), layout.colors);
    if (bitmap->InitCheck() != B_OK) {
        delete bitmap;
        return B_NO_MEMORY;
    }
    mBitmap = bitmap;
    // Keeps the row length the header states, which need not be the new bitmap's own; PixelBytesAt
    // reconciles the two.
    mLayout = layout;
    return B_OK;
}

ssize_t BBitmapStream::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (position < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    if (size == 0)
        return 0;
    const uint8* in = static_cast<const uint8*>(buffer);
    size_t done = 0;
    while (done < size) {
        uint64 at = uint64(position) + done;
        if (at < kTranslatorBitmapHeaderSize) {
            size_t count = std::min(size - done, size_t(kTranslatorBitmapHeaderSize - at));
            // Once a bitmap exists, header bytes are counted as written but ignored, so rewriting
            // the header cannot change the layout.
            if (mBitmap == nullptr) {
                std::memcpy(mHeader + at, in + done, count);
                for (size_t i = 0; i < count; i++)
                    mHeaderWritten |= 1u << (at + i);
                // Must happen before the loop goes on, as the same write may carry pixels. With
                // bytes 0 to 27 already in, 10 bytes at 28 complete the header with 4 and store 6
                // as pixels.
                if (mHeaderWritten == kWholeHeader) {
                    status_t status = TakeHeader();
                    if (status != B_OK) {
                        // The whole header has to be written again before another try.
                        mHeaderWritten = 0;
                        return status;
                    }
                }
            }
            done += count;
            continue;
        }
        // Pixels cannot be placed before the header is complete. Bytes already taken in this call
        // are reported as a short count, and the error comes only when there are none.
        if (mBitmap == nullptr || mBitmap->InitCheck() != B_OK)
            return done > 0 ? ssize_t(done) : ssize_t(B_NO_INIT);
        uint64 dataOffset = at - kTranslatorBitmapHeaderSize;
        if (dataOffset >= mLayout.dataSize)
            return done > 0 ? ssize_t(done) : ssize_t(B_BAD_VALUE);
        size_t run = 0;
        uint8* pixels = PixelBytesAt(dataOffset, &run);
        size_t count = std::min(size - done, run);
        // Padding is consumed without being stored.
        if (pixels != nullptr)
            std::memcpy(pixels, in + done, count);
        done += count;
    }
    return ssize_t(done);
}

off_t BBitmapStream::Seek(off_t position, uint32 seekMode)
{
    off_t base;
    switch (seekMode) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = mPosition;
        break;
    case SEEK_END:
        base = Size();
        break;
    default:
        return B_BAD_VALUE;
    }
    // Refuses a result below 0 or above INT64_MAX: from base 10, -11 fails and -10 gives 0. A
    // position past the end is accepted, and ReadAt there returns 0.
    if ((position < 0 && -position > base) || (position > 0 && base > INT64_MAX - position))
        return B_BAD_VALUE;
    mPosition = base + position;
    return mPosition;
}

off_t BBitmapStream::Position() const
{
    return mPosition;
}

status_t BBitmapStream::SetSize(off_t)
{
    return B_NOT_ALLOWED;
}

status_t BBitmapStream::GetSize(off_t* size) const
{
    if (size == nullptr)
        return B_BAD_VALUE;
    *size = Size();
    return B_OK;
}

// Passes ownership to the caller, so the destructor no longer deletes the bitmap. Without one, the
// caller gets null and B_ERROR.
status_t BBitmapStream::DetachBitmap(BBitmap** bitmap)
{
    if (bitmap == nullptr)
        return B_BAD_VALUE;
    *bitmap = mBitmap;
    if (mBitmap == nullptr)
        return B_ERROR;
    mBitmap = nullptr;
    // Clearing the mask makes Size 0 and lets a new header build the next bitmap.
    mHeaderWritten = 0;
    mLayout = TranslatorBitmap {};
    mPosition = 0;
    return B_OK;
}

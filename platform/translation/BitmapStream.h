// BBitmapStream: a bitmap seen as a 'bits' stream (TranslatorFormats.h), so
// that translators can write a decoded image into a bitmap or read a
// bitmap to encode it.
//
// Made over a bitmap, the stream owns it and reads as its header and rows;
// writes change its pixels. Made empty, it waits for a header to be
// written, then makes a bitmap of that size and colour space and takes the
// rows into it. DetachBitmap hands the bitmap over; otherwise the stream
// deletes it. One thread uses a stream at a time.

#pragma once

#include "platform/app/DataIO.h"
#include "platform/translation/TranslatorFormats.h"

class BBitmap;

class BBitmapStream : public BPositionIO {
public:
    explicit BBitmapStream(BBitmap* bitmap = nullptr);
    ~BBitmapStream() override;

    // Reads past the end give 0 bytes. Before a bitmap exists only the
    // header bytes written so far can be read.
    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    // Header bytes may come in any order; pixel bytes can be written once
    // the whole header is in (B_NO_INIT before), and only within the data
    // (B_BAD_VALUE past its end). A header that does not check out gives
    // B_ILLEGAL_DATA; one whose bitmap cannot be made, B_NO_MEMORY. Once
    // the bitmap exists its header is fixed: header bytes written again
    // are ignored.
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    off_t Seek(off_t position, uint32 seekMode) override;
    off_t Position() const override;
    // Not allowed: the size follows from the header.
    status_t SetSize(off_t size) override;
    status_t GetSize(off_t* size) const override;
    off_t Size() const;

    // Gives the bitmap to the caller, who owns it from now on; the stream is
    // empty afterwards. B_ERROR, with *bitmap null, when there is none.
    status_t DetachBitmap(BBitmap** bitmap);

private:
    status_t TakeHeader();
    // The bitmap bytes that hold stream offset position of the pixel data,
    // and how many follow in the same row; null for row padding that the
    // bitmap does not keep.
    uint8* PixelBytesAt(uint64 dataOffset, size_t* runLength) const;

    BBitmap* mBitmap;
    uint8 mHeader[kTranslatorBitmapHeaderSize];
    // One bit per header byte written while there is no bitmap yet.
    uint32 mHeaderWritten;
    TranslatorBitmap mLayout;
    off_t mPosition;
};

// The parts of the codec that every library's encoder and decoder share:
// the 'bits' stream in and out, and the alpha rule.

#include "platform/translation/detail/ImageCodec.h"

#include "platform/app/DataIO.h"
#include "platform/interface/GraphicsDefs.h"
#include "platform/kernel/Errors.h"

#include <new>

namespace ImageCodec {

// Makes a single Write call and does not retry: a negative result is handed back as the stream's
// own error, and a short count becomes B_IO_ERROR. WriteBitmap sends its header and each row
// through here.
status_t WriteAll(BPositionIO* stream, const void* buffer, size_t size)
{
    ssize_t written = stream->Write(buffer, size);
    if (written < 0)
        return status_t(written);
    return size_t(written) == size ? B_OK : B_IO_ERROR;
}

status_t WriteBitmap(BPositionIO* destination, const uint8* rows, uint32 width, uint32 height, size_t pitch)
{
    TranslatorBitmap layout;
    layout.width = width;
    layout.height = height;
    // Rows go out packed, whatever pitch the caller's buffer has: a width of 3 gives 12 bytes per
    // row, and with a height of 2 a dataSize of 24.
    layout.bytesPerRow = width * 4;
    layout.colors = B_RGB32;
    layout.dataSize = layout.bytesPerRow * height;
    uint8 header[kTranslatorBitmapHeaderSize];
    WriteTranslatorBitmapHeader(layout, header);
    status_t status = WriteAll(destination, header, sizeof(header));
    // Steps by pitch but writes only bytesPerRow, so padding is left out. The first failed write
    // ends the loop and its status is returned.
    for (uint32 y = 0; y < height && status == B_OK; y++, rows += pitch)
        status = WriteAll(destination, rows, layout.bytesPerRow);
    return status;
}

status_t ReadBitmap(BPositionIO* source, TranslatorBitmap* layout, std::vector<uint8>* rows)
{
    uint8 header[kTranslatorBitmapHeaderSize];
    ssize_t got = source->Read(header, sizeof(header));
    if (got < 0)
        return status_t(got);
    if (ReadTranslatorBitmapHeader(header, size_t(got), layout) != B_OK)
        return B_ILLEGAL_DATA;
    // The stream must hold every row before a buffer is made for them.
    off_t position = source->Position();
    off_t size = 0;
    // Position is now past the header, so the difference is what remains for rows: size 100 at
    // position 40 leaves 60, too few for a dataSize of 64.
    if (position < 0 || source->GetSize(&size) != B_OK || size - position < off_t(layout->dataSize))
        return B_ILLEGAL_DATA;
    try {
        rows->resize(layout->dataSize);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    got = source->Read(rows->data(), rows->size());
    // Unlike the header read, a stream error here is reported as B_ILLEGAL_DATA, not as its own
    // code.
    if (got < 0 || size_t(got) != rows->size())
        return B_ILLEGAL_DATA;
    return B_OK;
}

bool HasAlpha(const TranslatorBitmap& layout, const std::vector<uint8>& rows)
{
    const uint8* row = rows.data();
    for (uint32 y = 0; y < layout.height; y++, row += layout.bytesPerRow) {
        if (layout.colors == B_RGB32 || layout.colors == B_RGBA32) {
            for (uint32 x = 0; x < layout.width; x++) {
                if (row[x * 4 + 3] != 0)
                    return true;
            }
        } else if (layout.colors == B_RGBA15) {
            // The alpha bit is the top bit of each little-endian word.
            for (uint32 x = 0; x < layout.width; x++) {
                if ((row[x * 2 + 1] & 0x80) != 0)
                    return true;
            }
        }
    }
    // Also reached for colour spaces other than the three tested, whose rows are never looked at.
    return false;
}

} // namespace ImageCodec

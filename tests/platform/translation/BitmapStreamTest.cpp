/*
 * Checks a stream that presents a bitmap as a translator header followed by its rows, in both
 * directions. One test wraps an existing bitmap and reads it back as bytes; the others start from
 * an empty stream, where a complete, valid header must be written before a bitmap exists to take
 * pixels. DetachBitmap ends each exchange by handing the bitmap to the caller, who then deletes
 * it. Header and Put32 build the good and the spoiled headers.
 */
#include "platform/translation/BitmapStream.h"
#include "platform/interface/Bitmap.h"
#include "platform/kernel/Errors.h"
#include "platform/translation/TranslatorFormats.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<uint8> Header(uint32 width, uint32 height, uint32 bytesPerRow, color_space colors)
{
    std::vector<uint8> header(kTranslatorBitmapHeaderSize);
    WriteTranslatorBitmapHeader({ width, height, bytesPerRow, colors, bytesPerRow * height }, header.data());
    return header;
}

// Stores the value lowest byte first: 40000 is 0x9C40 and becomes 40 9C 00 00 in hex.
void Put32(std::vector<uint8>& bytes, size_t offset, uint32 value)
{
    for (int i = 0; i < 4; i++)
        bytes[offset + i] = uint8(value >> (8 * i));
}

} // namespace

TEST(BBitmapStream, ReadsABitmapAsHeaderAndRows)
{
    // BRect edges are inclusive, so 0 to 2 is three pixels wide and 0 to 1 is two rows high.
    BBitmap* bitmap = new BBitmap(BRect(0, 0, 2, 1), B_RGB32);
    ASSERT_EQ(bitmap->InitCheck(), B_OK);
    for (int32 i = 0; i < bitmap->BitsLength(); i++)
        static_cast<uint8*>(bitmap->Bits())[i] = uint8(i * 7);
    BBitmapStream stream(bitmap);
    EXPECT_EQ(stream.Size(), off_t(kTranslatorBitmapHeaderSize) + 2 * bitmap->BytesPerRow());

    // Eight bytes more than the stream holds, so the read below has to come back short.
    std::vector<uint8> bytes(size_t(stream.Size()) + 8);
    ASSERT_EQ(stream.ReadAt(0, bytes.data(), bytes.size()), stream.Size()) << "reads stop at the end";
    TranslatorBitmap layout;
    ASSERT_EQ(ReadTranslatorBitmapHeader(bytes.data(), bytes.size(), &layout), B_OK);
    EXPECT_EQ(layout.width, 3u);
    EXPECT_EQ(layout.height, 2u);
    EXPECT_EQ(layout.colors, B_RGB32);
    EXPECT_EQ(layout.bytesPerRow, uint32(bitmap->BytesPerRow()));
    EXPECT_EQ(std::memcmp(bytes.data() + kTranslatorBitmapHeaderSize, bitmap->Bits(), size_t(bitmap->BitsLength())), 0);

    // Writes change the pixels; the header is fixed.
    uint8 value = 0xab;
    EXPECT_EQ(stream.WriteAt(off_t(kTranslatorBitmapHeaderSize) + 5, &value, 1), 1);
    EXPECT_EQ(static_cast<uint8*>(bitmap->Bits())[5], 0xab);
    // Offset 8 is the width. The write reports success but is ignored, as the width of 3 read back
    // below shows.
    EXPECT_EQ(stream.WriteAt(8, "\0\0\0\0", 4), 4);
    EXPECT_EQ(stream.ReadAt(0, bytes.data(), kTranslatorBitmapHeaderSize), ssize_t(kTranslatorBitmapHeaderSize));
    ASSERT_EQ(ReadTranslatorBitmapHeader(bytes.data(), kTranslatorBitmapHeaderSize, &layout), B_OK);
    EXPECT_EQ(layout.width, 3u);
    EXPECT_EQ(stream.WriteAt(stream.Size(), &value, 1), B_BAD_VALUE);

    BBitmap* detached = nullptr;
    // From here the caller owns the bitmap and the stream is empty: a second detach fails, clears
    // the pointer, and the size is 0.
    ASSERT_EQ(stream.DetachBitmap(&detached), B_OK);
    EXPECT_EQ(detached, bitmap);
    EXPECT_EQ(stream.DetachBitmap(&detached), B_ERROR);
    EXPECT_EQ(detached, nullptr);
    EXPECT_EQ(stream.Size(), 0);
    delete bitmap;
}

TEST(BBitmapStream, MakesABitmapFromAWrittenStream)
{
    // A stream whose rows are padded beyond the bitmap's: each row's first
    // bytes land in the bitmap, the padding is dropped.
    constexpr uint32 kWidth = 3, kHeight = 2, kStreamRowBytes = 16;
    // Three 4-byte pixels fill 12 of the 16 bytes in a stream row, leaving 4 of padding. Row 1
    // starts at byte 16 of rows.
    std::vector<uint8> header = Header(kWidth, kHeight, kStreamRowBytes, B_RGB32);
    std::vector<uint8> rows(kStreamRowBytes * kHeight);
    for (size_t i = 0; i < rows.size(); i++)
        rows[i] = uint8(i + 1);

    BBitmapStream stream;
    EXPECT_EQ(stream.WriteAt(off_t(kTranslatorBitmapHeaderSize), rows.data(), 4), B_NO_INIT) << "pixels before the header";
    // The header may come in pieces, in any order.
    EXPECT_EQ(stream.WriteAt(16, header.data() + 16, 16), 16);
    // The size follows the furthest byte written, although the first 16 bytes have not arrived
    // yet.
    EXPECT_EQ(stream.Size(), 32);
    BBitmap* none = nullptr;
    EXPECT_EQ(stream.DetachBitmap(&none), B_ERROR) << "no bitmap before the whole header";
    ASSERT_EQ(stream.Seek(0, SEEK_SET), 0);
    EXPECT_EQ(stream.Write(header.data(), 16), 16);
    // The position is 16 after the write, so this steps over the half already in place and stops
    // at the first pixel.
    EXPECT_EQ(stream.Seek(16, SEEK_CUR), off_t(kTranslatorBitmapHeaderSize));
    ASSERT_EQ(stream.Write(rows.data(), rows.size()), ssize_t(rows.size()));
    EXPECT_EQ(stream.Write(rows.data(), 1), B_BAD_VALUE) << "past the data";

    BBitmap* bitmap = nullptr;
    ASSERT_EQ(stream.DetachBitmap(&bitmap), B_OK);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->ColorSpace(), B_RGB32);
    EXPECT_EQ(bitmap->Bounds().IntegerWidth(), 2);
    EXPECT_EQ(bitmap->Bounds().IntegerHeight(), 1);
    for (uint32 y = 0; y < kHeight; y++) {
        const uint8* row = static_cast<const uint8*>(bitmap->Bits()) + y * uint32(bitmap->BytesPerRow());
        EXPECT_EQ(std::memcmp(row, rows.data() + y * kStreamRowBytes, kWidth * 4), 0) << "row " << y;
    }
    delete bitmap;
}

TEST(BBitmapStream, RefusesHeadersThatDoNotCheckOut)
{
    struct Case {
        const char* name;
        size_t offset;
        uint32 value;
    };
    const Case cases[] = {
        { "magic", 0, 0x12345678 },
        { "header size", 4, 64 },
        { "width 0", 8, 0 },
        { "width beyond the limit", 8, 40000 },
        { "height 0", 12, 0 },
        { "rows too short for the width", 16, 4 },
        { "unknown colour space", 20, 0x7777 },
        { "data size that does not match", 24, 12 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8> header = Header(2, 2, 8, B_RGB32);
        // Starts from a sound header (2 x 2, 8 bytes a row, 16 in all) and overwrites one field,
        // so the refusal comes from that change.
        Put32(header, c.offset, c.value);
        BBitmapStream stream;
        EXPECT_EQ(stream.WriteAt(0, header.data(), header.size()), B_ILLEGAL_DATA);
        BBitmap* bitmap = nullptr;
        // A refused header leaves no bitmap behind.
        EXPECT_EQ(stream.DetachBitmap(&bitmap), B_ERROR);
    }
}

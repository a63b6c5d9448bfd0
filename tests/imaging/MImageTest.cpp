/*
 * Checks the record an MImage keeps about its pixels (sizes, bits and row table) against the
 * storage behind it. Storage is set up in four ways: as a new bitmap, a new bitmap with a view, a
 * raw buffer, or a bitmap handed in by the caller. The helpers reach pixels and row padding
 * through the record's row table, so a test can compare one without touching the other. Across the
 * tests two rules return: a set-up that fails leaves the image invalid and empty, and one that
 * asks for the present shape keeps the storage it finds.
 */
#include "imaging/MImage.h"

#include "imaging/MPalette.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/View.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One requested image size, used both for shapes that must work and for shapes that must be
// refused. The case names say depth for pixelBytes, which counts bytes, not bits.
struct Shape {
    const char* name;
    int32 width;
    int32 height;
    int32 pixelBytes;
};

// Every pixel byte of the image, row by row, without the row padding.
std::vector<uint8> PixelBytes(MImage& image)
{
    std::vector<uint8> bytes;
    Mt_image* record = image.GetImage();
    for (int32 y = 0; y < record->height; ++y)
        bytes.insert(bytes.end(), record->rows[y], record->rows[y] + record->width * record->pixelBytes);
    return bytes;
}

// Row y has to start exactly y * rowBytes after the first byte, so rows run downwards without
// gaps. The ASSERT leaves only this helper, and the calling test goes on.
void ExpectRowTable(const Mt_image& record)
{
    ASSERT_NE(record.rows, nullptr);
    for (int32 y = 0; y < record.height; ++y)
        EXPECT_EQ(record.rows[y], record.bits + y * record.rowBytes) << "row " << y;
}

// Fills the padding after each row's last pixel with a sentinel.
void FillPadding(MImage& image, uint8 sentinel)
{
    Mt_image* record = image.GetImage();
    for (int32 y = 0; y < record->height; ++y) {
        int32 used = record->width * record->pixelBytes;
        // The row must be at least as long as its pixels, because a negative difference would turn
        // into a huge size_t. With three one-byte pixels in a four-byte row, one byte is filled;
        // where the pixels fill the row, the length is zero and nothing is written.
        std::memset(record->rows[y] + used, sentinel, size_t(record->rowBytes - used));
    }
}

// Counterpart of FillPadding: call that first with the same sentinel, then the operation under
// test, then this. A write past the last pixel of a row shows up as a changed byte.
void ExpectPadding(MImage& image, uint8 sentinel)
{
    Mt_image* record = image.GetImage();
    for (int32 y = 0; y < record->height; ++y) {
        for (int32 i = record->width * record->pixelBytes; i < record->rowBytes; ++i)
            ASSERT_EQ(record->rows[y][i], sentinel) << "row " << y << " byte " << i;
    }
}

} // namespace

TEST(MImage, StartsInvalidAndAccessorsHideTheSizes)
{
    MImage image;
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetWidth(), -1);
    EXPECT_EQ(image.GetHeight(), -1);
    EXPECT_EQ(image.GetPixelBytes(), -1);
    EXPECT_EQ(image.GetRowBytes(), -1);
    EXPECT_EQ(image.GetBits(), nullptr);
    EXPECT_EQ(image.GetBitmap(), nullptr);
    EXPECT_EQ(image.GetView(), nullptr);
    Mt_image copy;
    // The copy starts as non-zero rubbish, so the null pointers expected below can only come from
    // FillImage, which has to write the record even when it returns false.
    std::memset(&copy, 0xab, sizeof copy);
    EXPECT_FALSE(image.FillImage(&copy));
    EXPECT_EQ(copy.bits, nullptr);
    EXPECT_EQ(copy.rows, nullptr);
    // Nothing on an invalid image touches anything.
    image.Clear(1, 2, 3, nullptr);
    image.MakeTransparent(9);
    image.InvertAlpha();
    image.Lock();
    // With no bitmap to hand over the result is null, so callers have to check it.
    EXPECT_EQ(image.DetatchBitmap(), nullptr);
}

TEST(MImage, BitmapImagesDescribeTheBitmap)
{
    const Shape shapes[] = {
        { "1x1 depth 1", 1, 1, 1 },
        { "3x2 depth 1", 3, 2, 1 },
        { "5x3 depth 2", 5, 3, 2 },
        { "7x4 depth 4", 7, 4, 4 },
        { "33x9 depth 1", 33, 9, 1 },
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        MImage image;
        ASSERT_TRUE(image.Initialize(shape.width, shape.height, shape.pixelBytes));
        BBitmap* bitmap = image.GetBitmap();
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(image.GetView(), nullptr);
        // Bits and row length must be the bitmap's own. The bitmap decides how its rows are
        // aligned, and a row length worked out from the width could disagree with it.
        EXPECT_EQ(image.GetBits(), bitmap->Bits());
        EXPECT_EQ(image.GetWidth(), shape.width);
        EXPECT_EQ(image.GetHeight(), shape.height);
        EXPECT_EQ(image.GetPixelBytes(), shape.pixelBytes);
        EXPECT_EQ(image.GetRowBytes(), bitmap->BytesPerRow());
        // The depth picks the colour space: one byte gives B_CMAP8, two give B_RGB15 and four give
        // B_RGB32.
        EXPECT_EQ(bitmap->ColorSpace(), shape.pixelBytes == 1 ? B_CMAP8 : shape.pixelBytes == 2 ? B_RGB15
                                                                                                : B_RGB32);
        // A BRect includes its right and bottom edges, so a width of 33 ends at 32.
        EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, float(shape.width - 1), float(shape.height - 1)));
        ExpectRowTable(*image.GetImage());
        Mt_image copy;
        EXPECT_TRUE(image.FillImage(&copy));
        // Comparing all the bytes includes the pointers, so the copy refers to the image's own
        // pixels and row table and owns nothing itself.
        EXPECT_EQ(std::memcmp(&copy, image.GetImage(), sizeof copy), 0);
    }
}

TEST(MImage, RawImagesPadRowsToFourBytes)
{
    struct Case {
        const char* name;
        int32 width;
        int32 pixelBytes;
        int32 rowBytes;
    };
    // The row length is width * pixelBytes rounded up to a multiple of four: 3 * 2 = 6 becomes 8,
    // while 5 * 4 = 20 and 4 * 1 = 4 stay as they are.
    const Case cases[] = {
        { "3 one-byte pixels", 3, 1, 4 },
        { "3 two-byte pixels", 3, 2, 8 },
        { "5 four-byte pixels", 5, 4, 20 },
        { "1 one-byte pixel", 1, 1, 4 },
        { "4 one-byte pixels", 4, 1, 4 },
        { "2 two-byte pixels", 2, 2, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MImage image;
        ASSERT_TRUE(image.InitRaw(c.width, 2, c.pixelBytes));
        EXPECT_EQ(image.GetRowBytes(), c.rowBytes);
        EXPECT_EQ(image.GetBitmap(), nullptr);
        EXPECT_EQ(image.GetView(), nullptr);
        ExpectRowTable(*image.GetImage());
        // A raw image has no bitmap whose lock could be taken, so this call only has to return.
        image.Lock();
    }
}

TEST(MImage, BadSizesFailAndReleaseTheEarlierStorage)
{
    // Zero, negative and oversized sides are covered, as are depths other than 1, 2 and 4. For the
    // largest int32 sides the byte count is far beyond int32, so the sides have to be judged
    // before such a product is relied on.
    const Shape shapes[] = {
        { "zero width", 0, 5, 4 },
        { "zero height", 5, 0, 4 },
        { "depth 3", 5, 5, 3 },
        { "negative width", -1, 5, 1 },
        { "depth 0", 5, 5, 0 },
        { "width past the limit", MImage::kMaxDimension + 1, 1, 1 },
        { "largest int32 sides", INT32_MAX, INT32_MAX, 4 },
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        for (bool raw : { false, true }) {
            MImage image;
            // The image holds good storage before the bad request. Without this, a set-up that
            // returned false but kept the old bitmap would go unnoticed.
            ASSERT_TRUE(image.Initialize(4, 4, 4));
            bool result = raw ? image.InitRaw(shape.width, shape.height, shape.pixelBytes)
                              : image.Initialize(shape.width, shape.height, shape.pixelBytes);
            EXPECT_FALSE(result);
            EXPECT_FALSE(image.IsValid());
            EXPECT_EQ(image.GetBitmap(), nullptr);
            // The record itself is still readable after a failure; it is its row table that is
            // gone.
            EXPECT_EQ(image.GetImage()->rows, nullptr);
        }
    }
}

TEST(MImage, RawBufferBeyondTheLimitFailsCleanly)
{
    MImage image;
    // 32767 x 32767 four-byte pixels is 4 GiB, past the raw limit.
    EXPECT_FALSE(image.InitRaw(MImage::kMaxDimension, MImage::kMaxDimension, 4));
    EXPECT_FALSE(image.IsValid());
    // Each side is within kMaxDimension here, so it is the total of 32767 * 32767 * 4 = 4294705156
    // bytes that cannot be had. The bitmap path has to report this as a failure too, just like the
    // raw one.
    EXPECT_FALSE(image.Initialize(MImage::kMaxDimension, MImage::kMaxDimension, 4));
    EXPECT_FALSE(image.IsValid());
}

TEST(MImage, SameShapeKeepsPixelsAndStorageKind)
{
    MImage bitmapImage;
    ASSERT_TRUE(bitmapImage.Initialize(3, 2, 4));
    bitmapImage.Clear(10, 20, 30, nullptr);
    // Address, bitmap and pixel bytes are noted before the repeated calls, so that a bitmap made
    // anew with equal contents would still be told apart from the one kept.
    void* bits = bitmapImage.GetBits();
    BBitmap* bitmap = bitmapImage.GetBitmap();
    std::vector<uint8> before = PixelBytes(bitmapImage);
    EXPECT_TRUE(bitmapImage.Initialize(3, 2, 4));
    // Even a request for raw storage leaves the bitmap in place when width, height and depth all
    // match.
    EXPECT_TRUE(bitmapImage.InitRaw(3, 2, 4));
    EXPECT_EQ(bitmapImage.GetBits(), bits);
    EXPECT_EQ(bitmapImage.GetBitmap(), bitmap);
    EXPECT_EQ(PixelBytes(bitmapImage), before);

    MImage raw;
    ASSERT_TRUE(raw.InitRaw(3, 2, 1));
    raw.Clear(0, 0, 0, nullptr);
    EXPECT_TRUE(raw.Initialize(3, 2, 1));
    // The reverse holds as well: Initialize succeeded, yet there is no bitmap. Code that needs one
    // has to look at GetBitmap and not just at the result.
    EXPECT_EQ(raw.GetBitmap(), nullptr);

    // Another size or depth re-creates the storage.
    EXPECT_TRUE(raw.Initialize(3, 2, 2));
    // Only the depth differs from the call before, and that is enough to replace the raw buffer
    // with a bitmap.
    EXPECT_NE(raw.GetBitmap(), nullptr);
    EXPECT_EQ(raw.GetPixelBytes(), 2);
}

TEST(MImage, InitializeWithDataCopiesEvenPaddedRows)
{
    for (int32 pixelBytes : { 1, 2, 4 }) {
        for (int32 width = 1; width <= 33; ++width) {
            SCOPED_TRACE(testing::Message() << "depth " << pixelBytes << " width " << width);
            const int32 height = 3;
            // Source rows are padded to an even number of bytes: three one-byte pixels take (3 +
            // 1) & ~1 = 4, three two-byte pixels take (6 + 1) & ~1 = 6. The image's rows may be
            // longer, so the copy has to go row by row with a separate step for each side.
            int32 stride = (width * pixelBytes + 1) & ~1;
            std::vector<uint8> data(size_t(stride * height));
            // Since 7 is odd, the byte values repeat only after 256 bytes, so a copy that starts a
            // few bytes off gives different data.
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = uint8(i * 7 + 1);
            MImage image;
            // Twice: the second call takes the early return and still copies.
            for (int pass = 0; pass < 2; ++pass) {
                // The pixels of the first pass are wiped before the second. Otherwise a second
                // call that copied nothing would still find the right bytes in place.
                if (pass == 1)
                    image.Clear(0, 0, 0, nullptr);
                ASSERT_TRUE(image.Initialize(width, height, pixelBytes, data.data()));
                Mt_image* record = image.GetImage();
                for (int32 y = 0; y < height; ++y) {
                    // Only the pixels are compared; what the row padding holds after a copy is
                    // left open.
                    ASSERT_EQ(std::memcmp(record->rows[y], &data[size_t(y * stride)], size_t(width * pixelBytes)), 0)
                        << "row " << y;
                }
            }
        }
    }
    MImage image;
    // A null data pointer is a failure even though the shape is good. It does not mean "create
    // without copying", which is what the call with three arguments does.
    EXPECT_FALSE(image.Initialize(2, 2, 1, nullptr));
    EXPECT_FALSE(image.IsValid());
    uint8 pixel[4] = {};
    EXPECT_FALSE(image.Initialize(2, 2, 3, pixel));
    EXPECT_FALSE(image.IsValid());
}

TEST(MImage, AdoptedBitmapsTakeSizeAndDepthFromTheBitmap)
{
    struct Case {
        const char* name;
        BRect bounds;
        color_space space;
        int32 width;
        int32 height;
        int32 pixelBytes;
    };
    // Sizes come from the bounds as the truncated difference plus one: a right edge of 9.75 gives
    // 9 + 1 = 10 columns, and 10 to 14 gives 5, wherever the rectangle starts. B_RGB32 counts as
    // four bytes and B_RGB15 as two; the other spaces listed here count as one, whatever the
    // bitmap really uses per pixel.
    const Case cases[] = {
        { "RGB32", BRect(0, 0, 99.0f, 49.0f), B_RGB32, 100, 50, 4 },
        { "RGB15", BRect(0, 0, 9, 4), B_RGB15, 10, 5, 2 },
        { "CMAP8", BRect(0, 0, 2, 2), B_CMAP8, 3, 3, 1 },
        { "RGBA32 counts as depth 1", BRect(0, 0, 7, 1), B_RGBA32, 8, 2, 1 },
        { "RGB16 counts as depth 1", BRect(0, 0, 4, 1), B_RGB16, 5, 2, 1 },
        { "GRAY8", BRect(0, 0, 4, 1), B_GRAY8, 5, 2, 1 },
        { "fractions truncate", BRect(0, 0, 9.75f, 3.5f), B_RGB32, 10, 4, 4 },
        { "offset bounds", BRect(10, 20, 14, 21), B_RGB32, 5, 2, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MImage image;
        BBitmap* bitmap = new BBitmap(c.bounds, c.space);
        ASSERT_TRUE(bitmap->IsValid());
        // From this call on the image owns the bitmap, which is why the loop never deletes it.
        ASSERT_TRUE(image.Initialize(bitmap));
        EXPECT_EQ(image.GetBitmap(), bitmap);
        EXPECT_EQ(image.GetBits(), bitmap->Bits());
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(image.GetHeight(), c.height);
        EXPECT_EQ(image.GetPixelBytes(), c.pixelBytes);
        EXPECT_EQ(image.GetRowBytes(), bitmap->BytesPerRow());
        EXPECT_EQ(image.GetView(), nullptr);
        ExpectRowTable(*image.GetImage());
    }

    MImage image;
    ASSERT_TRUE(image.InitRaw(2, 2, 1));
    // The raw storage set up just before must be given up too: a null bitmap leaves the image
    // invalid instead of leaving it as it was.
    EXPECT_FALSE(image.Initialize(static_cast<BBitmap*>(nullptr)));
    EXPECT_FALSE(image.IsValid());
    // A bitmap that has no pixels is taken over and freed, never described.
    EXPECT_FALSE(image.Initialize(new BBitmap(BRect(0, 0, -1, -1), B_RGB32)));
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetBitmap(), nullptr);
}

TEST(MImage, ClearWritesOneValuePerDepthAndSparesThePadding)
{
    MPalette generic;
    ASSERT_TRUE(generic.InitializeGeneric(true));
    struct Case {
        const char* name;
        int32 pixelBytes;
        MPalette* palette;
        std::vector<uint8> pixel;
    };
    // The expected bytes of one pixel, in memory order. At depth 4 this is blue, green, red and a
    // zero alpha, so (255, 128, 0) becomes 0, 128, 255, 0. At depth 1 it is a palette index, or 0
    // when no palette is given.
    const Case cases[] = {
        { "depth 1 without palette", 1, nullptr, { 0 } },
        { "depth 1 with the generic palette", 1, &generic, { generic.IndexFromColor(255, 128, 0) } },
        // 31 << 10 | 16 << 5 = 0x7e00, little-endian.
        { "depth 2", 2, nullptr, { 0x00, 0x7e } },
        { "depth 4", 4, nullptr, { 0, 128, 255, 0 } },
    };
    for (const Case& c : cases) {
        // Widths 1 to 33 leave every possible remainder when divided by 4, 8, 16 or 32, so a fill
        // that works in blocks is also tried on its leftover pixels.
        for (int32 width = 1; width <= 33; ++width) {
            SCOPED_TRACE(testing::Message() << c.name << ", width " << width);
            for (bool raw : { false, true }) {
                MImage image;
                ASSERT_TRUE(raw ? image.InitRaw(width, 3, c.pixelBytes) : image.Initialize(width, 3, c.pixelBytes));
                // The sentinel goes in before Clear, so any byte Clear writes behind a row's last
                // pixel replaces it.
                FillPadding(image, 0x5a);
                image.Clear(255, 128, 0, c.palette);
                std::vector<uint8> expected;
                for (int32 i = 0; i < width * 3; ++i)
                    expected.insert(expected.end(), c.pixel.begin(), c.pixel.end());
                EXPECT_EQ(PixelBytes(image), expected);
                ExpectPadding(image, 0x5a);
            }
        }
    }
    // If the generic index were 0, the case with a palette would expect the same bytes as the one
    // without, and a Clear that ignored its palette would pass.
    EXPECT_NE(generic.IndexFromColor(255, 128, 0), 0);
}

TEST(MImage, AlphaOperationsChangeOnlyAlphaAtDepthFour)
{
    for (int32 width = 1; width <= 33; ++width) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        MImage image;
        ASSERT_TRUE(image.InitRaw(width, 2, 4));
        FillPadding(image, 0x5a);
        std::vector<uint8> pixels;
        for (int32 i = 0; i < width * 2; ++i)
            pixels.insert(pixels.end(), { 68, 51, 34, 17 });
        // The shape matches the raw image above, so its buffer stays and only the pixels are
        // copied in. Rows of four-byte pixels have an even length, so the source needs no padding.
        ASSERT_TRUE(image.Initialize(width, 2, 4, pixels.data()));

        // The value is stored as the alpha byte, the fourth of each pixel, and replaces the 17
        // there; it is not combined with it.
        image.MakeTransparent(200);
        std::vector<uint8> bytes = PixelBytes(image);
        for (size_t i = 0; i < bytes.size(); i += 4)
            ASSERT_EQ(std::vector<uint8>(bytes.begin() + long(i), bytes.begin() + long(i) + 4),
                (std::vector<uint8> { 68, 51, 34, 200 }));
        // Inverting gives 255 - alpha, so the 200 just stored becomes 55 and the colour bytes
        // stay.
        image.InvertAlpha();
        bytes = PixelBytes(image);
        for (size_t i = 0; i < bytes.size(); i += 4)
            ASSERT_EQ(std::vector<uint8>(bytes.begin() + long(i), bytes.begin() + long(i) + 4),
                (std::vector<uint8> { 68, 51, 34, 55 }));
        ExpectPadding(image, 0x5a);
    }
    // The pixel from the list: alpha 17 inverts to 238.
    MImage one;
    uint8 pixel[4] = { 68, 51, 34, 17 };
    ASSERT_TRUE(one.Initialize(1, 1, 4, pixel));
    one.InvertAlpha();
    EXPECT_EQ(PixelBytes(one), (std::vector<uint8> { 68, 51, 34, 238 }));

    for (int32 depth : { 1, 2 }) {
        SCOPED_TRACE(testing::Message() << "depth " << depth);
        MImage image;
        // Two pixels need two bytes at depth 1 and four at depth 2, so this array serves both.
        // These depths have no alpha byte, and both calls must leave the pixels alone.
        uint8 data[4] = { 1, 2, 3, 4 };
        ASSERT_TRUE(image.Initialize(2, 1, depth, data));
        std::vector<uint8> before = PixelBytes(image);
        image.MakeTransparent(200);
        image.InvertAlpha();
        EXPECT_EQ(PixelBytes(image), before);
    }
}

TEST(MImage, DetatchBitmapHandsOverTheBitmap)
{
    // Declared outside the block so that it outlives the image, whose destructor runs at the
    // closing brace and must not free what was handed over.
    BBitmap* bitmap = nullptr;
    {
        MImage image;
        ASSERT_TRUE(image.Initialize(4, 3, 4));
        image.Clear(1, 2, 3, nullptr);
        bitmap = image.DetatchBitmap();
        ASSERT_NE(bitmap, nullptr);
        EXPECT_FALSE(image.IsValid());
        EXPECT_EQ(image.GetBitmap(), nullptr);
        EXPECT_EQ(image.GetImage()->rows, nullptr);
    }
    // The image is gone; the bitmap and its pixels are still there.
    EXPECT_TRUE(bitmap->IsValid());
    // Clear(1, 2, 3) stored the bytes 3, 2, 1, 0, so the red value 1 is at index 2.
    EXPECT_EQ(static_cast<uint8*>(bitmap->Bits())[2], 1);
    // After the handover the caller owns the bitmap.
    delete bitmap;

    MImage raw;
    ASSERT_TRUE(raw.InitRaw(4, 3, 4));
    // Null comes back, but the raw buffer is released all the same: asking a raw image for its
    // bitmap empties it.
    EXPECT_EQ(raw.DetatchBitmap(), nullptr);
    EXPECT_FALSE(raw.IsValid());
}

TEST(MImage, RecordAddressStaysAcrossRecreations)
{
    MImage image;
    // Taken before any set-up. Code may keep this pointer for as long as the image lives, but has
    // to read bits and rows from it afresh after each set-up or Free, since those change.
    Mt_image* record = image.GetImage();
    ASSERT_TRUE(image.Initialize(4, 4, 1));
    EXPECT_EQ(image.GetImage(), record);
    ASSERT_TRUE(image.InitRaw(8, 2, 2));
    EXPECT_EQ(image.GetImage(), record);
    EXPECT_EQ(record->width, 8);
    image.Free();
    EXPECT_EQ(image.GetImage(), record);
    EXPECT_EQ(record->bits, nullptr);
    // A second Free on an empty image has to be harmless.
    image.Free();
}

TEST(MImage, LockTakesTheBitmapLock)
{
    MImage image;
    ASSERT_TRUE(image.Initialize(2, 2, 4));
    image.Lock();
    EXPECT_TRUE(image.GetBitmap()->IsLocked());
    // One Lock on the image is undone by one Unlock on the bitmap, so both work on the same lock.
    image.GetBitmap()->Unlock();
    EXPECT_FALSE(image.GetBitmap()->IsLocked());
}

TEST(MImage, ViewImagesCarryOneViewOverTheBitmap)
{
    MImage image;
    ASSERT_TRUE(image.InitializeWithView(6, 4, 4));
    BBitmap* bitmap = image.GetBitmap();
    BView* view = image.GetView();
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(view, nullptr);
    // The view is the bitmap's only child and covers all of it, so its coordinates are those of
    // the pixels.
    EXPECT_EQ(bitmap->CountChildren(), 1);
    EXPECT_EQ(bitmap->ChildAt(0), view);
    EXPECT_EQ(view->Bounds(), bitmap->Bounds());
    EXPECT_EQ(view->ResizingMode(), uint32(B_FOLLOW_ALL_SIDES));
    EXPECT_EQ(view->Flags(), 0u);
    EXPECT_EQ(image.GetRowBytes(), bitmap->BytesPerRow());
    ExpectRowTable(*image.GetImage());

    // The same shape keeps the storage kind either way.
    EXPECT_TRUE(image.Initialize(6, 4, 4));
    EXPECT_EQ(image.GetView(), view);
    MImage plain;
    ASSERT_TRUE(plain.Initialize(6, 4, 4));
    // A true result does not promise a view: the plain bitmap already has this shape and is kept
    // without one.
    EXPECT_TRUE(plain.InitializeWithView(6, 4, 4));
    EXPECT_EQ(plain.GetView(), nullptr);

    // Lock and Unlock pair up on the bitmap's lock; Sync flushes only.
    image.Lock();
    // The lock nests. After two calls the first Unlock still leaves it held, and only the second
    // lets it go.
    image.Lock();
    EXPECT_TRUE(bitmap->IsLocked());
    image.Sync();
    image.Unlock();
    EXPECT_TRUE(bitmap->IsLocked());
    image.Unlock();
    EXPECT_FALSE(bitmap->IsLocked());
    MImage raw;
    ASSERT_TRUE(raw.InitRaw(2, 2, 4));
    // A raw image has no bitmap, so all three calls pass without effect.
    raw.Lock();
    raw.Sync();
    raw.Unlock();

    // The view goes with a detached bitmap.
    BBitmap* detached = image.DetatchBitmap();
    EXPECT_EQ(detached, bitmap);
    EXPECT_EQ(image.GetView(), nullptr);
    EXPECT_EQ(detached->ChildAt(0), view);
    // The view is still attached as a child, so the bitmap is all there is to delete here.
    delete detached;

    // The image is empty after the handover, and a refused shape must leave it that way.
    EXPECT_FALSE(image.InitializeWithView(0, 4, 4));
    EXPECT_FALSE(image.InitializeWithView(4, 4, 3));
    EXPECT_FALSE(image.IsValid());
}

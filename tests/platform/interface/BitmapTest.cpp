/*
 * Tests BBitmap's memory layout, its rejection of unusable sizes, clipped writes through SetBits,
 * and its per-thread recursive lock. The layout tests run tables of bounds and color spaces and
 * compare row bytes and total length with values worked out independently. The lock test runs a
 * second thread against the first and coordinates them with a mutex and condition variable
 * separate from the bitmap's own lock.
 */
#include "platform/interface/Bitmap.h"

#include "platform/kernel/Errors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

TEST(BBitmap, BytesPerRowIsPaddedToFourForEveryColorSpace)
{
    struct Case {
        const char* name;
        color_space space;
        int32 pixelBytes;
    };
    const Case cases[] = {
        { "CMAP8", B_CMAP8, 1 },
        { "GRAY8", B_GRAY8, 1 },
        { "RGB15", B_RGB15, 2 },
        { "RGBA15", B_RGBA15, 2 },
        { "RGB16", B_RGB16, 2 },
        { "RGB24", B_RGB24, 3 },
        { "RGB32", B_RGB32, 4 },
        { "RGBA32", B_RGBA32, 4 },
    };
    for (const Case& c : cases) {
        // Widths 1 to 33 reach every remainder modulo 4, for each pixel size.
        for (int32 width = 1; width <= 33; ++width) {
            SCOPED_TRACE(testing::Message() << c.name << " width " << width);
            // A rectangle's right and bottom edges are included, so width - 1 gives width columns
            // and a bottom of 2 gives three rows.
            BBitmap bitmap(BRect(0, 0, float(width - 1), 2), c.space);
            ASSERT_EQ(bitmap.InitCheck(), B_OK);
            // Rounds up to a multiple of 4 by integer division. RGB24 at width 5 needs 15 bytes:
            // (15 + 3) / 4 is 4, times 4 gives 16.
            int32 expected = (width * c.pixelBytes + 3) / 4 * 4;
            EXPECT_EQ(bitmap.BytesPerRow(), expected);
            EXPECT_EQ(bitmap.BitsLength(), expected * 3);
            EXPECT_EQ(bitmap.ColorSpace(), c.space);
            ASSERT_NE(bitmap.Bits(), nullptr);
            // New pixels are zero, the whole length is writable.
            const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
            for (int32 i = 0; i < bitmap.BitsLength(); ++i)
                ASSERT_EQ(bits[i], 0) << "byte " << i;
            std::memset(bitmap.Bits(), 0xff, size_t(bitmap.BitsLength()));
        }
    }
}

TEST(BBitmap, BoundsWithFractionsCountWholePixels)
{
    struct Case {
        const char* name;
        BRect bounds;
        int32 rowBytes;
        int32 rows;
    };
    // Fractions are dropped before the inclusive count: 0 to 99.5 is 100 columns, or 400 bytes in
    // RGB32, and 0 to 49.9 is 50 rows. An offset does not matter: 10 to 19 is 10 columns, 40
    // bytes.
    const Case cases[] = {
        { "integral", BRect(0, 0, 99, 49), 400, 50 },
        { "fractional right and bottom", BRect(0, 0, 99.5f, 49.9f), 400, 50 },
        { "offset", BRect(10, 5, 19, 6), 40, 2 },
        { "single pixel", BRect(0, 0, 0, 0), 4, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BBitmap bitmap(c.bounds, B_RGB32);
        ASSERT_EQ(bitmap.InitCheck(), B_OK);
        // Bounds() returns the rectangle as given, fractions included, even though the pixel
        // counts are whole.
        EXPECT_EQ(bitmap.Bounds(), c.bounds);
        EXPECT_EQ(bitmap.BytesPerRow(), c.rowBytes);
        EXPECT_EQ(bitmap.BitsLength(), c.rowBytes * c.rows);
    }
}

TEST(BBitmap, InvalidSizesAndSpacesFailTheInitCheck)
{
    struct Case {
        const char* name;
        BRect bounds;
        color_space space;
    };
    // kMaxDimension as the right edge makes the bitmap one pixel too wide. 32000 by 32000 means
    // 32001 * 32001 * 4 bytes, about 4.1 billion, which overflows int32. NaN fails every ordered
    // comparison, so a plain "right < left" test would let it through, and neither it nor 1e30 can
    // be converted to int32 with a defined result.
    const Case cases[] = {
        { "default rectangle", BRect(), B_RGB32 },
        { "right left of left", BRect(5, 0, 4, 3), B_RGB32 },
        { "bottom above top", BRect(0, 5, 3, 4), B_CMAP8 },
        { "no colour space", BRect(0, 0, 3, 3), B_NO_COLOR_SPACE },
        { "one-bit grey", BRect(0, 0, 3, 3), B_GRAY1 },
        { "wider than the limit", BRect(0, 0, float(BBitmap::kMaxDimension), 0), B_CMAP8 },
        { "more bytes than the limit", BRect(0, 0, 32000, 32000), B_RGB32 },
        { "not a number", BRect(0, 0, __builtin_nanf(""), 3), B_RGB32 },
        { "huge", BRect(0, 0, 1e30f, 1e30f), B_RGB32 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BBitmap bitmap(c.bounds, c.space);
        EXPECT_EQ(bitmap.InitCheck(), B_BAD_VALUE);
        EXPECT_FALSE(bitmap.IsValid());
        EXPECT_EQ(bitmap.Bits(), nullptr);
        EXPECT_EQ(bitmap.BitsLength(), 0);
        // Writing into a bitmap without pixels does nothing.
        uint8 data[4] = {};
        bitmap.SetBits(data, 4, 0, c.space);
    }
}

TEST(BBitmap, SetBitsCopiesOnlyWhatFits)
{
    BBitmap bitmap(BRect(0, 0, 1, 1), B_CMAP8);
    // Two one-byte pixels pad to a 4-byte row, and two rows make 8 bytes.
    ASSERT_EQ(bitmap.BitsLength(), 8);
    uint8 data[16];
    for (int i = 0; i < 16; ++i)
        data[i] = uint8(i + 1);
    // The offset counts raw bytes, padding included. Sixteen bytes are offered at offset 6 but two
    // places remain, so just the values 1 and 2 land.
    bitmap.SetBits(data, 16, 6, B_CMAP8);
    const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
    const uint8 expected[8] = { 0, 0, 0, 0, 0, 0, 1, 2 };
    EXPECT_EQ(std::memcmp(bits, expected, 8), 0);
    // Offset 8 equals the length and -1 lies before the start. Both calls must leave the bytes
    // alone, not write a part that would fit.
    bitmap.SetBits(data, 4, 8, B_CMAP8);
    bitmap.SetBits(data, 4, -1, B_CMAP8);
    EXPECT_EQ(std::memcmp(bits, expected, 8), 0);
}

TEST(BBitmap, LockIsRecursivePerThread)
{
    BBitmap bitmap(BRect(0, 0, 3, 3), B_RGB32);
    EXPECT_FALSE(bitmap.IsLocked());
    EXPECT_TRUE(bitmap.Lock());
    EXPECT_TRUE(bitmap.Lock());
    EXPECT_TRUE(bitmap.IsLocked());

    // Another thread neither sees the lock as its own nor gets it while this
    // thread holds it.
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool acquired = false;
    // Starts with the wrong answer, so the check below passes only if the other thread really
    // stored false.
    bool sawOwnLock = true;
    std::thread other([&] {
        {
            std::lock_guard guard(mutex);
            sawOwnLock = bitmap.IsLocked();
            started = true;
        }
        changed.notify_all();
        // Taken outside the mutex: this call blocks until the main thread lets go, and holding the
        // mutex meanwhile would deadlock the main thread, which needs it to read the flags.
        bitmap.Lock();
        {
            std::lock_guard guard(mutex);
            acquired = true;
        }
        changed.notify_all();
        bitmap.Unlock();
    });
    {
        std::unique_lock lock(mutex);
        // The predicate covers a notification sent before the wait began as well as spurious
        // wakeups.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return started; }));
        EXPECT_FALSE(sawOwnLock);
        EXPECT_FALSE(acquired);
    }
    // Two locks need two unlocks. This one lowers the depth from 2 to 1, so the lock is still held
    // and the other thread must keep waiting.
    bitmap.Unlock();
    EXPECT_TRUE(bitmap.IsLocked());
    {
        std::lock_guard guard(mutex);
        EXPECT_FALSE(acquired);
    }
    bitmap.Unlock();
    // IsLocked answers for the calling thread, so it is false here even if the other thread has
    // already taken the lock.
    EXPECT_FALSE(bitmap.IsLocked());
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return acquired; }));
    }
    // The thread uses these locals by reference, so it must finish before they go out of scope.
    // Joining also guarantees its Unlock has run before the stray one below.
    other.join();
    // An unlock without the lock is ignored.
    bitmap.Unlock();
    EXPECT_FALSE(bitmap.IsLocked());
}

/*
 * Checks the table of alpha products and the two operations that change 4-byte pixels in place.
 * The table holds a * v / 255, rounded down, at index a * 256 + v, and the tint tests expect sums
 * of two such products. PaddedImage supplies images whose rows are followed by sentinel bytes, so
 * a write past a row's pixels shows up. Snapshots taken before a call serve as the input for the
 * expected values.
 */
#include "imaging/AlphaTables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <latch>
#include <thread>
#include <vector>

namespace {

// A depth-4 (or other depth) record over a buffer with a sentinel byte
// pattern in the padding after each row's pixels.
struct PaddedImage {
    // Seven bytes keep rows off 4-byte boundaries: at width 1 a row takes 4 + 7 = 11 bytes, so the
    // second starts at offset 11.
    static constexpr int32 kPadding = 7;
    static constexpr unsigned char kSentinel = 0xA5;

    // The whole buffer starts as sentinels and only pixel bytes are then overwritten, which leaves
    // the padding marked. The record points into this object's own buffer, so a copy of the object
    // would still refer to the original's bytes.
    PaddedImage(int32 width, int32 height, int32 pixelBytes)
        : bytes(static_cast<size_t>(height) * (width * pixelBytes + kPadding), kSentinel)
    {
        record = { bytes.data(), width, height, pixelBytes, width * pixelBytes + kPadding, nullptr };
        uint32 seed = 12345;
        for (int32 row = 0; row < height; row++) {
            for (int32 i = 0; i < width * pixelBytes; i++) {
                // A fixed seed and wrapping unsigned arithmetic give the same image on every run.
                // The top byte is used because the low bits of such a generator repeat quickly.
                seed = seed * 1103515245u + 12345u;
                Row(row)[i] = static_cast<unsigned char>(seed >> 24);
            }
        }
    }
    unsigned char* Row(int32 row) { return bytes.data() + static_cast<size_t>(row) * record.rowBytes; }
    bool PaddingUntouched()
    {
        for (int32 row = 0; row < record.height; row++) {
            // Starts just after the last pixel byte of the row. Pixel bytes are left out since a
            // random one may equal the sentinel.
            for (int32 i = record.width * record.pixelBytes; i < record.rowBytes; i++) {
                if (Row(row)[i] != kSentinel)
                    return false;
            }
        }
        return true;
    }

    std::vector<unsigned char> bytes;
    Mt_image record;
};

} // namespace

// Integer arithmetic sets the rule: 200 * 100 / 255 is 78.4 and must be stored as 78, while 128 *
// 255 / 255 must be exactly 128.
TEST(AlphaTables, EveryEntryIsTheRoundedDownProduct)
{
    const unsigned char* table = Mi_AlphaTable();
    for (int a = 0; a < 256; a++) {
        for (int v = 0; v < 256; v++)
            ASSERT_EQ(table[a * 256 + v], a * v / 255) << "a=" << a << " v=" << v;
    }
    struct Entry {
        int a, v, expected;
    };
    // Includes entries that a double-precision a / 255 * v gets one too low.
    const Entry entries[] = { { 128, 255, 128 }, { 127, 255, 127 }, { 128, 128, 64 }, { 200, 100, 78 }, { 1, 254, 0 },
        { 147, 85, 49 }, { 155, 51, 31 }, { 171, 85, 57 }, { 255, 17, 17 }, { 17, 255, 17 }, { 0, 200, 0 }, { 200, 0, 0 } };
    for (const Entry& entry : entries)
        EXPECT_EQ(table[entry.a * 256 + entry.v], entry.expected) << "a=" << entry.a << " v=" << entry.v;
}

TEST(AlphaTables, ConcurrentFirstUseSeesTheWholeTable)
{
    // Every thread starts at once; whichever builds the table, each one must
    // read it complete, and later calls must not rewrite it under readers.
    constexpr int kThreads = 8;
    // Holds every thread until the eighth arrives, so that their first calls overlap as closely as
    // possible.
    std::latch start(kThreads);
    // Threads count mismatches here instead of asserting, and the main thread checks the total
    // once they have been joined.
    std::atomic<int> wrongEntries { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        // The thread number is captured by value because the loop goes on changing it while the
        // threads run.
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            // Even threads ask for initialisation explicitly, while odd ones rely on Mi_AlphaTable
            // alone, so both ways to a ready table run side by side.
            if (t % 2 == 0)
                Mi_InitAlphaTables();
            const unsigned char* table = Mi_AlphaTable();
            for (int a = 0; a < 256; a++) {
                for (int v = 0; v < 256; v++) {
                    if (table[a * 256 + v] != a * v / 255)
                        wrongEntries.fetch_add(1);
                }
            }
            // Other threads may still be reading at this point, so a repeated initialisation must
            // leave the entries as they are.
            Mi_InitAlphaTables();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrongEntries.load(), 0);
}

// Colours are passed as red, green, blue but stored as blue, green, red. For half red over blue,
// red becomes 255 * 128 / 255 = 128 and blue keeps 255 * 127 / 255 = 127, while alpha stays 77.
TEST(TintImage, MixesColourByAmountAndKeepsAlpha)
{
    struct Case {
        const char* name;
        unsigned char red, green, blue, amount;
        unsigned char before[4]; // blue, green, red, alpha
        unsigned char after[4];
    };
    const Case cases[] = {
        { "half red over blue", 255, 0, 0, 128, { 255, 0, 0, 77 }, { 127, 0, 128, 77 } },
        { "full amount", 10, 20, 30, 255, { 200, 100, 50, 9 }, { 30, 20, 10, 9 } },
        { "zero amount", 10, 20, 30, 0, { 200, 100, 50, 9 }, { 200, 100, 50, 9 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char pixel[4];
        std::memcpy(pixel, c.before, 4);
        Mt_image image = { pixel, 1, 1, 4, 4, nullptr };
        Mr_TintImage(&image, c.red, c.green, c.blue, c.amount);
        EXPECT_EQ(std::memcmp(pixel, c.after, 4), 0) << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2]) << "," << int(pixel[3]);
    }
}

TEST(TintImage, MatchesTableFormulaOnWholeImagesAndKeepsPadding)
{
    // Row lengths run from 4 to 132 bytes, so short rows, whole blocks and leftovers of many sizes
    // are all met.
    for (int32 width = 1; width <= 33; width++) {
        SCOPED_TRACE(width);
        PaddedImage image(width, 3, 4);
        const std::vector<unsigned char> before = image.bytes;
        const int amount = 93, red = 250, green = 7, blue = 131;
        Mr_TintImage(&image.record, red, green, blue, amount);
        // Listed in byte order, so i % 4 picks the right entry. The values are 47, 2 and 91.
        const int tint[3] = { blue * amount / 255, green * amount / 255, red * amount / 255 };
        for (int32 row = 0; row < 3; row++) {
            for (int32 i = 0; i < width * 4; i++) {
                const unsigned char old = before[static_cast<size_t>(row) * image.record.rowBytes + i];
                // Both products are rounded down before they are added, and merging them would
                // change results: an old blue of 10 gives 47 + 6 = 53, but (12183 + 1620) / 255 is
                // 54.
                const int expected = i % 4 == 3 ? old : tint[i % 4] + old * (255 - amount) / 255;
                ASSERT_EQ(image.Row(row)[i], expected) << "row " << row << " byte " << i;
            }
        }
        EXPECT_TRUE(image.PaddingUntouched());
    }
}

TEST(InvertAlpha, ComplementsAlphaTwiceRestores)
{
    for (int32 width = 1; width <= 33; width++) {
        SCOPED_TRACE(width);
        PaddedImage image(width, 2, 4);
        // One known alpha is planted before the snapshot, so the rule is also checked against a
        // plain number: 255 - 17 = 238.
        image.Row(0)[3] = 17;
        const std::vector<unsigned char> before = image.bytes;
        Mr_InvertAlpha(&image.record);
        EXPECT_EQ(image.Row(0)[3], 238);
        for (int32 row = 0; row < 2; row++) {
            for (int32 i = 0; i < width * 4; i++) {
                const unsigned char old = before[static_cast<size_t>(row) * image.record.rowBytes + i];
                ASSERT_EQ(image.Row(row)[i], i % 4 == 3 ? 255 - old : old) << "row " << row << " byte " << i;
            }
        }
        EXPECT_TRUE(image.PaddingUntouched());
        // Since 255 - (255 - a) is a, the second call must restore the entire buffer, padding
        // included.
        Mr_InvertAlpha(&image.record);
        EXPECT_EQ(image.bytes, before);
    }
}

// A record is refused as a whole if its depth is not 4, its bits are null, a dimension is not
// positive or its rows overlap. The last case has rows of 20 bytes but a step of 16.
TEST(AlphaOperations, LeaveUnsuitableRecordsAlone)
{
    struct Case {
        const char* name;
        int32 pixelBytes;
        int32 width, height;
        int32 rowBytesDelta; // added to width * pixelBytes
        bool nullBits;
    };
    const Case cases[] = {
        { "depth 1", 1, 5, 3, 3, false },
        { "depth 2", 2, 5, 3, 2, false },
        { "depth 3", 3, 5, 3, 1, false },
        { "null bits", 4, 5, 3, 0, true },
        { "zero width", 4, 0, 3, 4, false },
        { "negative height", 4, 5, -1, 0, false },
        { "rows closer than a row", 4, 5, 3, -4, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 256 bytes hold far more than the 5 by 3 images need, so a wrongly accepted record would
        // leave its mark in the buffer.
        std::vector<unsigned char> bytes(64 * 4, 0x3C);
        const std::vector<unsigned char> before = bytes;
        Mt_image image = { c.nullBits ? nullptr : bytes.data(), c.width, c.height, c.pixelBytes, c.width * c.pixelBytes + c.rowBytesDelta, nullptr };
        Mr_TintImage(&image, 1, 2, 3, 100);
        Mr_InvertAlpha(&image);
        EXPECT_EQ(bytes, before);
    }
    // With no record there is nothing to compare; the calls have to return without touching
    // memory.
    Mr_TintImage(nullptr, 1, 2, 3, 100);
    Mr_InvertAlpha(nullptr);
}

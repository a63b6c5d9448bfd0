/*
 * Compares the palette's colour lookup with an inverse map computed here by plain search. That map
 * has one entry for each 15-bit colour, 32768 in all, and holds the index of the nearest palette
 * colour. The same reference judges the map builders for each processor kernel, the system palette
 * and the platform's own colour map. The other tests cover what MPalette does without a map, when
 * set up or freed twice, and when several threads ask for the system palette at once.
 */
#include "imaging/MPalette.h"

#include "TestSeed.h"
#include "imaging/detail/InverseMap.h"
#include "platform/interface/GraphicsDefs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

// The inverse map exactly as described: every palette index in turn, the
// distances to each cell centre built up incrementally, R outermost, and a
// later index replacing the stored one only when strictly nearer.
std::vector<uint8> ReferenceInverseMap(const uint32* colors)
{
    std::vector<uint8> map(32768, 0);
    // Needs no large starting value, because palette index 0 is stored in every cell without a
    // comparison.
    std::vector<int32> distances(32768);
    for (int32 i = 0; i < 256; ++i) {
        int32 r = int32(colors[i] >> 16 & 0xff);
        int32 g = int32(colors[i] >> 8 & 0xff);
        int32 b = int32(colors[i] & 0xff);
        // A five-bit level n stands for the values 8n to 8n + 7 and is measured from 8n + 4, so
        // the first centre is at 4 and each step adds 8.
        int32 dr = 4 - r;
        int32 redPart = dr * dr;
        for (int32 r5 = 0; r5 < 32; ++r5) {
            int32 dg = 4 - g;
            int32 greenPart = dg * dg;
            for (int32 g5 = 0; g5 < 32; ++g5) {
                // Blue starts again from its first centre for every green step, and green does so
                // for every red step.
                int32 db = 4 - b;
                int32 bluePart = db * db;
                for (int32 b5 = 0; b5 < 32; ++b5) {
                    int32 c = r5 << 10 | g5 << 5 | b5;
                    int32 distance = redPart + greenPart + bluePart;
                    // Strictly less keeps the lower index on a tie. With less-or-equal, the last
                    // of several equal colours would win.
                    if (i == 0 || distance < distances[size_t(c)]) {
                        distances[size_t(c)] = distance;
                        map[size_t(c)] = uint8(i);
                    }
                    // Moves the square on without multiplying: (d + 8)² = d² + 16d + 64. For b =
                    // 0, d is 4 and the square 16; adding 64 + 64 gives 144, which is 12². The
                    // square has to be updated before db, since the formula uses the old
                    // difference.
                    bluePart += 16 * db + 64;
                    db += 8;
                }
                greenPart += 16 * dg + 64;
                dg += 8;
            }
            redPart += 16 * dr + 64;
            dr += 8;
        }
    }
    return map;
}

// Palettes with many repeated colours and near ties, so that the lowest
// index rule is exercised.
std::vector<uint32> RandomPalette(std::mt19937& random, int distinct)
{
    // distinct must be at least 1, because the colours are drawn with a remainder by this size.
    // With 3, all 256 entries share three colours.
    std::vector<uint32> base(static_cast<size_t>(distinct));
    for (uint32& color : base)
        color = 0xff000000u | (random() & 0xffffff);
    std::vector<uint32> colors(256);
    for (uint32& color : colors)
        color = base[random() % base.size()];
    return colors;
}

} // namespace

TEST(MPalette, GenericPaletteMapsTheListedColors)
{
    MPalette palette;
    ASSERT_TRUE(palette.InitializeGeneric(true));
    Mt_palette* record = palette.GetPalette();
    ASSERT_EQ(record->count, 256);
    EXPECT_EQ(std::memcmp(record->colors, gGenericPal, sizeof gGenericPal), 0);
    EXPECT_EQ(gGenericPal[0], 0xff000000u);
    EXPECT_EQ(gGenericPal[9], 0xffa6caf0u);
    EXPECT_EQ(gGenericPal[180], 0xffff0055u);
    EXPECT_EQ(gGenericPal[246], 0xfffffbf0u);
    EXPECT_EQ(gGenericPal[255], 0xffffffffu);

    struct Case {
        const char* name;
        uint8 red, green, blue;
        uint8 index;
    };
    const Case cases[] = {
        { "black", 0, 0, 0, 0 },
        { "white", 255, 255, 255, 255 },
        { "red", 255, 0, 0, 249 },
        { "green", 0, 255, 0, 250 },
        // Entries 7 and 248 are the same grey; the lower index wins.
        { "grey 128", 128, 128, 128, 7 },
    };
    // The map knows only five bits per channel. Pure red falls in the cell centred on (252, 4, 4),
    // and the answer is the entry nearest to that centre, not to (255, 0, 0).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(palette.IndexFromColor(c.red, c.green, c.blue), c.index);
    }
}

TEST(MPalette, InverseMapPicksNearestIndexWithLowestIndexOnTies)
{
    uint32 seed = TestSeed();
    // The seed appears in every failure message, so that a failing palette can be made again.
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    struct Case {
        const char* name;
        std::vector<uint32> colors;
    };
    // The random palettes draw from one generator in list order, so moving or adding one changes
    // those after it for the same seed.
    std::vector<Case> cases = {
        { "generic", std::vector<uint32>(gGenericPal, gGenericPal + 256) },
        { "one colour", std::vector<uint32>(256, 0xff808080u) },
        { "random, 256 colours", RandomPalette(random, 256) },
        { "random, 40 colours", RandomPalette(random, 40) },
        { "random, 3 colours", RandomPalette(random, 3) },
    };
    std::vector<uint32> extremes(256);
    // Each colour occurs 128 times, so only the indices 0 and 1 may appear in the map.
    for (size_t i = 0; i < 256; ++i)
        extremes[i] = (i & 1) ? 0xffffffffu : 0xff000000u;
    cases.push_back({ "black and white alternating", extremes });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8> expected = ReferenceInverseMap(c.colors.data());
        for (Kernel kernel : { Kernel::Portable, Kernel::Sse2, Kernel::Avx2 }) {
            // A kernel the processor lacks is skipped, as its instructions could not run.
            if (!Mi_KernelSupported(kernel))
                continue;
            SCOPED_TRACE(testing::Message() << "kernel " << int(kernel));
            // Filled beforehand so that an entry the builder leaves out shows up, except where 238
            // happens to be the right index.
            std::vector<uint8> map(32768, 0xee);
            ASSERT_TRUE(Mi_BuildInverseMap(c.colors.data(), map.data(), kernel));
            for (size_t code = 0; code < 32768; ++code)
                ASSERT_EQ(map[code], expected[code]) << "code " << code;
        }
    }
}

TEST(MPalette, WithoutAMapEveryColorGivesZero)
{
    MPalette palette;
    EXPECT_FALSE(palette.IsValid());
    EXPECT_EQ(palette.IndexFromColor(255, 255, 255), 0);
    // The colours are loaded but no map is built. Lookup depends on the map alone, so even white
    // gives 0.
    ASSERT_TRUE(palette.InitializeGeneric(false));
    EXPECT_EQ(palette.GetPalette()->inverseMap, nullptr);
    const uint8 colors[][3] = { { 0, 0, 0 }, { 255, 255, 255 }, { 255, 0, 0 }, { 12, 200, 99 } };
    for (const auto& color : colors)
        EXPECT_EQ(palette.IndexFromColor(color[0], color[1], color[2]), 0);
    // A map can be added afterwards.
    palette.FinishInitialize(true);
    // Only the map was lacking: it is built from the colours already loaded.
    EXPECT_EQ(palette.IndexFromColor(255, 255, 255), 255);
}

TEST(MPalette, RecordCopiesAndRepeatedSetUp)
{
    MPalette palette;
    Mt_palette copy;
    // Non-zero bytes first, so the zeros below prove that FillPalette writes the record even when
    // it fails.
    std::memset(&copy, 0x11, sizeof copy);
    EXPECT_FALSE(palette.FillPalette(&copy));
    EXPECT_EQ(copy.count, 0);
    EXPECT_EQ(copy.colors, nullptr);
    EXPECT_EQ(copy.inverseMap, nullptr);

    ASSERT_TRUE(palette.InitializeGeneric(true));
    // Setting up a palette that is already complete must succeed.
    ASSERT_TRUE(palette.Initialize(true));
    EXPECT_TRUE(palette.FillPalette(&copy));
    // Equal bytes mean equal pointers, so the copy shares the palette's colours and map.
    EXPECT_EQ(std::memcmp(&copy, palette.GetPalette(), sizeof copy), 0);
    // The copy above keeps its old pointers after this call, so it must not be read through any
    // more.
    palette.FreeMe();
    EXPECT_FALSE(palette.IsValid());
    EXPECT_EQ(palette.GetPalette()->colors, nullptr);
    palette.FreeMe();
}

TEST(MPalette, SystemPaletteIsTheSystemColorMap)
{
    const color_map* map = system_colors();
    ASSERT_EQ(system_colors(), map);
    EXPECT_EQ(map->color_list[0], (rgb_color { 0, 0, 0, 255 }));
    EXPECT_EQ(map->color_list[255], (rgb_color { 255, 255, 255, 255 }));

    // Several threads ask at once; all get the one palette, set up once.
    std::vector<MPalette*> seen(4, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so the vector needs no lock. The index is captured
    // by value because the loop goes on changing it.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = MPalette::GetSystemPalette(); });
    // All threads must be finished before their results are read.
    for (std::thread& thread : threads)
        thread.join();
    MPalette* system = MPalette::GetSystemPalette();
    EXPECT_EQ(system, &MPalette::gSysPalette);
    EXPECT_TRUE(MPalette::gSysPaletteReady);
    for (MPalette* palette : seen)
        EXPECT_EQ(palette, system);

    Mt_palette* record = system->GetPalette();
    ASSERT_EQ(record->count, 256);
    ASSERT_NE(record->inverseMap, nullptr);
    for (int32 i = 0; i < 256; ++i) {
        const rgb_color& color = map->color_list[i];
        // The platform keeps channels apart, while the palette packs them as alpha, red, green and
        // blue from the top byte down, with alpha always 255. White becomes 0xffffffff.
        ASSERT_EQ(record->colors[i], 0xff000000u | uint32(color.red) << 16 | uint32(color.green) << 8 | color.blue)
            << "index " << i;
    }
    // The platform's inverse map follows the same nearest-colour rule.
    std::vector<uint8> expected = ReferenceInverseMap(record->colors);
    for (size_t code = 0; code < 32768; ++code) {
        ASSERT_EQ(record->inverseMap[code], expected[code]) << "code " << code;
        ASSERT_EQ(map->index_map[code], expected[code]) << "code " << code;
    }
}

TEST(SystemColors, AreDistinctWithBlackFirstWhiteLastAndComplements)
{
    const color_map* map = system_colors();
    for (int i = 0; i < 256; ++i) {
        // Because no colour occurs twice, the complement checked below can be only one index.
        for (int j = i + 1; j < 256; ++j)
            ASSERT_NE(map->color_list[i], map->color_list[j]) << i << " and " << j;
    }
    EXPECT_EQ(map->inversion_map[0], 255);
    EXPECT_EQ(map->inversion_map[255], 0);
    for (int i = 0; i < 256; ++i) {
        const rgb_color& color = map->color_list[i];
        const rgb_color& inverse = map->color_list[map->inversion_map[i]];
        // The complement has to be in the palette exactly, not just nearly: black gives index 255,
        // white index 0. The parentheses around the braces keep their commas from splitting the
        // macro's arguments.
        ASSERT_EQ(inverse, (rgb_color { uint8(255 - color.red), uint8(255 - color.green), uint8(255 - color.blue), 255 }))
            << "index " << i;
    }
}

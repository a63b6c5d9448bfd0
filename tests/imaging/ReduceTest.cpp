/*
 * Checks the reduction of 32-bit images to 16-bit codes and to 8-bit palette indices against plain
 * scalar models of the same rules. A typical test fills a FencedImage with noise or a synthetic
 * picture, computes the expected bytes with Reference16 or Reference8, runs the kernels that
 * Kernels lists and compares both the pixels and the fence. Calls to the Mi_ reductions name a
 * kernel, while the Mr_ calls take none. Random cases draw from one generator seeded by TestSeed,
 * so the order of the fills is part of what a seed reproduces. The models read the dither table
 * from entry 0 for each image and wrap at kDitherTableSize, and a kernel must consume entries in
 * that same order to match.
 */
#include "imaging/Reduce.h"

#include "TestSeed.h"
#include "imaging/MImage.h"
#include "imaging/MPalette.h"
#include "imaging/detail/Reduce.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

// This also fills the pixels of a new image, so a destination pixel that a kernel skips normally
// shows up in the comparison as 0xa5.
constexpr uint8 kSentinel = 0xa5;
// Sentinel bytes after each row's pixels and around the whole buffer.
constexpr int32 kRowSpare = 5;
constexpr int32 kFence = 64;

// An image in a buffer of its own: each row padded with sentinel bytes and
// the whole surrounded by a fence, so that a write outside the pixels shows.
struct FencedImage {
    // The record's bits and the row pointers point into this buffer. It must not be resized after
    // construction, and a copied FencedImage would still point at the pixels of the one it was
    // copied from.
    std::vector<uint8> buffer;
    Mt_image record {};
    std::vector<uint8*> rows;

    FencedImage(int32 width, int32 height, int32 pixelBytes)
    {
        int32 rowBytes = width * pixelBytes + kRowSpare;
        // A 3 x 2 image of 2-byte pixels has rows of 3 * 2 + 5 = 11 bytes and a buffer of 2 * 11 +
        // 128 = 150 bytes, with the first pixel at index 64.
        buffer.assign(size_t(rowBytes * height + 2 * kFence), kSentinel);
        record.bits = buffer.data() + kFence;
        record.width = width;
        record.height = height;
        record.pixelBytes = pixelBytes;
        record.rowBytes = rowBytes;
        for (int32 y = 0; y < height; ++y)
            rows.push_back(record.bits + y * rowBytes);
        // Taken only after the loop, because push_back can move the vector's storage and leave an
        // earlier pointer dangling.
        record.rows = rows.data();
    }

    // True when no byte outside the pixels changed.
    bool FenceIntact() const
    {
        for (size_t i = 0; i < buffer.size(); ++i) {
            // For bytes of the leading fence this subtraction wraps to a huge unsigned value. The
            // test i >= kFence comes first in the condition below, so the wrapped offset is never
            // used.
            size_t offset = i - size_t(kFence);
            bool inside = i >= size_t(kFence) && offset < size_t(record.rowBytes) * size_t(record.height)
                && int32(offset % size_t(record.rowBytes)) < record.width * record.pixelBytes;
            if (!inside && buffer[i] != kSentinel)
                return false;
        }
        return true;
    }

    // Joins the rows without their spare bytes, which gives the tightly packed layout that
    // Reference16 and Reference8 return.
    std::vector<uint8> Pixels() const
    {
        std::vector<uint8> pixels;
        for (int32 y = 0; y < record.height; ++y)
            pixels.insert(pixels.end(), rows[size_t(y)], rows[size_t(y)] + record.width * record.pixelBytes);
        return pixels;
    }
};

// Draws one number per pixel byte, including the fourth byte of a 4-byte pixel, and keeps its low
// eight bits. Spare bytes keep the sentinel value.
void FillRandom(FencedImage& image, std::mt19937& random)
{
    for (int32 y = 0; y < image.record.height; ++y) {
        for (int32 i = 0; i < image.record.width * image.record.pixelBytes; ++i)
            image.rows[size_t(y)][i] = uint8(random());
    }
}

// Keeps the top five bits of each channel, with red in bits 10-14, green in 5-9 and blue in 0-4.
// Red 255, green 128, blue 0 gives 31 << 10 | 16 << 5 = 32256. The channels must lie in 0-255: 256
// >> 3 is 32, which would spill into the neighbouring field.
int32 Code(int32 red, int32 green, int32 blue)
{
    return (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3);
}

// The reductions exactly as described, for comparison with the kernels.
std::vector<uint8> Reference16(bool dither, const FencedImage& src)
{
    const unsigned char* table = Mi_DitherTable();
    std::vector<uint8> out;
    int32 position = 0;
    // Each call takes one table entry, and the position carries on across channels, pixels and
    // rows. A dithered pixel uses three entries here, whereas Reference8 spends one entry on all
    // three channels.
    auto next = [&] {
        int32 value = table[position];
        position = (position + 1) % kDitherTableSize;
        return value;
    };
    for (int32 y = 0; y < src.record.height; ++y) {
        for (int32 x = 0; x < src.record.width; ++x) {
            const uint8* pixel = src.rows[size_t(y)] + 4 * x;
            int32 red = pixel[2];
            int32 green = pixel[1];
            int32 blue = pixel[0];
            if (dither) {
                // Red must draw first, then green, then blue, although the bytes are stored blue
                // first; another order would pair the channels with different entries. The cap
                // keeps the sum in Code's range, so 250 + 7 becomes 255.
                red = std::min(red + next(), 255);
                green = std::min(green + next(), 255);
                blue = std::min(blue + next(), 255);
            }
            int32 code = Code(red, green, blue);
            // The 16-bit code is stored low byte first.
            out.push_back(uint8(code));
            out.push_back(uint8(code >> 8));
        }
    }
    return out;
}

// Models two kinds of dithering in one image. Pixels in the first and last column and in the
// bottom row get a table offset, and the others get error diffusion from left to right. Without
// dithering, each pixel is a direct lookup in the inverse map.
std::vector<uint8> Reference8(bool dither, const FencedImage& src, const Mt_palette& palette)
{
    const unsigned char* table = Mi_DitherTable();
    int32 width = src.record.width;
    int32 height = src.record.height;
    std::vector<uint8> out(size_t(width * height));
    // Numbers the channels red 0, green 1, blue 2 over bytes stored as blue, green, red, so
    // channel 0 reads byte 2.
    auto component = [&](int32 y, int32 x, int channel) { return int32(src.rows[size_t(y)][4 * x + 2 - channel]); };
    if (!dither) {
        for (int32 y = 0; y < height; ++y) {
            for (int32 x = 0; x < width; ++x)
                out[size_t(y * width + x)]
                    = palette.inverseMap[Code(component(y, x, 0), component(y, x, 1), component(y, x, 2))];
        }
        return out;
    }
    // Per channel, current holds the row being dithered with the errors it has received, and
    // nextRow holds the source row below plus the errors passed down so far. Entries are wider
    // than a byte because these sums can leave 0-255 in either direction.
    std::vector<std::vector<int32>> current(3, std::vector<int32>(size_t(width)));
    std::vector<std::vector<int32>> nextRow(3, std::vector<int32>(size_t(width)));
    int32 position = 0;
    for (int32 y = 0; y < height; ++y) {
        // The accumulated row has to move into current before nextRow is reloaded from the source,
        // or the errors passed down would be lost. The bottom row skips this, since it reads the
        // source directly and has no row below to load.
        if (y != height - 1) {
            for (int channel = 0; channel < 3; ++channel) {
                for (int32 x = 0; x < width; ++x) {
                    if (y == 0)
                        current[size_t(channel)][size_t(x)] = component(0, x, channel);
                    else
                        current[size_t(channel)][size_t(x)] = nextRow[size_t(channel)][size_t(x)];
                    nextRow[size_t(channel)][size_t(x)] = component(y + 1, x, channel);
                }
            }
        }
        for (int32 x = 0; x < width; ++x) {
            // These pixels start from the source colour, so any error diffused into them is
            // dropped, and they pass none on. Excluding the outer columns also keeps x - 1 and x +
            // 1 inside the row for the diffusion below. In an image of width 1 or 2, or of height
            // 1, no other pixels exist.
            if (x == 0 || x == width - 1 || y == height - 1) {
                int32 offset = table[position];
                position = (position + 1) % kDitherTableSize;
                out[size_t(y * width + x)] = palette.inverseMap[Code(std::min(component(y, x, 0) + offset, 255),
                    std::min(component(y, x, 1) + offset, 255), std::min(component(y, x, 2) + offset, 255))];
                continue;
            }
            int32 value[3];
            for (int channel = 0; channel < 3; ++channel) {
                int32& v = current[size_t(channel)][size_t(x)];
                // Clamping before the lookup keeps Code in range, and the error is then measured
                // from the clamped value, so an excess beyond 0 or 255 is not passed on.
                v = std::clamp(v, 0, 255);
                value[channel] = v;
            }
            uint8 m = palette.inverseMap[Code(value[0], value[1], value[2])];
            out[size_t(y * width + x)] = m;
            for (int channel = 0; channel < 3; ++channel) {
                // Palette colours hold red in bits 16-23, green in 8-15 and blue in 0-7, so
                // channels 0, 1 and 2 shift by 16, 8 and 0.
                int32 e = value[channel] - int32(palette.colors[m] >> (16 - 8 * channel) & 0xff);
                // The weights are 7, 1, 5 and 3 sixteenths, each shifted down on its own, so the
                // parts need not add up to e. An error of 10 spreads 4, 0, 3 and 1, while -10
                // spreads -5, -1, -4 and -2, because the shift rounds towards minus infinity.
                // Rounding towards zero, or giving the remainder to one neighbour, would no longer
                // match.
                current[size_t(channel)][size_t(x + 1)] += (7 * e) >> 4;
                nextRow[size_t(channel)][size_t(x + 1)] += e >> 4;
                nextRow[size_t(channel)][size_t(x)] += (5 * e) >> 4;
                nextRow[size_t(channel)][size_t(x - 1)] += (3 * e) >> 4;
            }
        }
    }
    return out;
}

// A smooth, photograph-like picture: broad gradients, a bright sky, a
// skin-toned blob, a grey area and sensor-like noise.
void FillPhotograph(Mt_image& image, uint32 seed)
{
    // The image must have 4-byte pixels. The same seed gives the same picture within one build,
    // which the tests with a fixed seed depend on.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 6);
    for (int32 y = 0; y < image.height; ++y) {
        for (int32 x = 0; x < image.width; ++x) {
            double u = x / double(image.width);
            double v = y / double(image.height);
            double r = 128 + 100 * std::sin(3 * u + 1.3 * v) + 40 * std::cos(7 * u * v);
            double g = 110 + 90 * std::sin(2.2 * v + 0.5) + 30 * std::cos(5 * u);
            double b = 100 + 80 * std::cos(4 * u - 2 * v) + 20 * std::sin(9 * v);
            // The squared distance from (0.3, 0.6) relative to a radius of 0.2, in coordinates
            // scaled to the image. It is 0 at the centre and 1 at the rim, so the blend weight t
            // fades out without a hard edge.
            double blob = ((u - 0.3) * (u - 0.3) + (v - 0.6) * (v - 0.6)) / 0.04;
            if (blob < 1) {
                double t = 1 - blob;
                r = r * (1 - t) + t * (220 - 60 * v);
                g = g * (1 - t) + t * (170 - 50 * v);
                b = b * (1 - t) + t * (140 - 40 * v);
            }
            if (v < 0.25) {
                double t = 1 - v / 0.25;
                r = r * (1 - t) + t * (120 + 60 * u);
                g = g * (1 - t) + t * (160 + 50 * u);
                b = b * (1 - t) + t * 230;
            }
            // A grey ramp from 40 at mid-height to nearly 220 at the bottom. It replaces the
            // gradients outright, but the noise added below is separate for each channel, so the
            // result is only roughly grey.
            if (u > 0.7 && v > 0.5)
                r = g = b = 40 + 360 * (v - 0.5);
            uint8* pixel = image.rows[y] + 4 * x;
            pixel[0] = uint8(std::clamp(std::lround(b + noise(random)), 0L, 255L));
            pixel[1] = uint8(std::clamp(std::lround(g + noise(random)), 0L, 255L));
            pixel[2] = uint8(std::clamp(std::lround(r + noise(random)), 0L, 255L));
            pixel[3] = 255;
        }
    }
}

// Mean per-channel difference, in 0-255 units, between the source and the
// dithered result after a 3 x 3 box blur of both (what the eye averages).
double BlurredError(const Mt_image& src, const Mt_image& dst, const Mt_palette& palette)
{
    // Errors of opposite sign within a window cancel. Nine source values of 100 reduced to four of
    // 0 and five of 180 both sum to 900, which counts as no error. The outermost pixels are not
    // window centres, so the image must be at least 3 x 3, or the final division is zero by zero.
    double sum = 0;
    int64_t count = 0;
    for (int32 y = 1; y + 1 < src.height; ++y) {
        for (int32 x = 1; x + 1 < src.width; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                int32 original = 0;
                int32 reduced = 0;
                for (int32 dy = -1; dy <= 1; ++dy) {
                    for (int32 dx = -1; dx <= 1; ++dx) {
                        original += src.rows[y + dy][4 * (x + dx) + channel];
                        uint8 index = dst.rows[y + dy][x + dx];
                        // Channel 0 is blue on both sides here: byte 0 of the source pixel and
                        // bits 0-7 of the palette colour.
                        reduced += int32(palette.colors[index] >> (8 * channel) & 0xff);
                    }
                }
                sum += std::abs(original - reduced) / 9.0;
                ++count;
            }
        }
    }
    return sum / double(count);
}

// Every kernel this processor runs.
std::vector<Kernel> Kernels()
{
    std::vector<Kernel> kernels;
    // Kernels the processor lacks are left out, so the tests that loop over this list check fewer
    // kernels on an older machine instead of failing.
    for (Kernel kernel : { Kernel::Portable, Kernel::Sse2, Kernel::Avx2 }) {
        if (Mi_KernelSupported(kernel))
            kernels.push_back(kernel);
    }
    return kernels;
}

} // namespace

// The limit of 7 matters because a 5-bit step covers 8 levels, so one offset can raise a channel's
// code by at most one. The second call must return the same table, and a table of equal entries
// would not dither at all.
TEST(Reduce, DitherTableHoldsThreeBitValues)
{
    const unsigned char* table = Mi_DitherTable();
    EXPECT_EQ(Mi_DitherTable(), table);
    bool varied = false;
    for (int32 k = 0; k < kDitherTableSize; ++k) {
        ASSERT_LE(table[k], 7) << "entry " << k;
        varied = varied || table[k] != table[0];
    }
    EXPECT_TRUE(varied);
}

TEST(Reduce, To16MatchesTheDescriptionAtEveryWidth)
{
    uint32 seed = TestSeed();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    for (bool dither : { false, true }) {
        // Widths 1 to 33 include every remainder of a division by 8, 16 or 32, so code that
        // handles pixels in groups of those sizes also meets each possible number of leftover
        // pixels.
        for (int32 width = 1; width <= 33; ++width) {
            for (int32 height : { 1, 2, 5 }) {
                SCOPED_TRACE(testing::Message() << "dither " << dither << " size " << width << "x" << height);
                FencedImage src(width, height, 4);
                FillRandom(src, random);
                std::vector<uint8> expected = Reference16(dither, src);
                for (Kernel kernel : Kernels()) {
                    // A fresh destination for each kernel, so that one kernel's correct output
                    // cannot hide pixels the next one fails to write.
                    FencedImage dst(width, height, 2);
                    Mi_Reduce32To16(dither, &src.record, &dst.record, kernel);
                    ASSERT_EQ(dst.Pixels(), expected) << "kernel " << int(kernel);
                    ASSERT_TRUE(dst.FenceIntact());
                }
            }
        }
    }
}

TEST(Reduce, To16KnownPixelAndDitherBounds)
{
    FencedImage src(400, 3, 4);
    for (int32 y = 0; y < 3; ++y) {
        for (int32 x = 0; x < 400; ++x) {
            uint8* pixel = src.rows[size_t(y)] + 4 * x;
            // Red 255, green 128, blue 0 on the left half; grey 250 right.
            uint8 grey = 250;
            pixel[0] = x < 200 ? 0 : grey;
            pixel[1] = x < 200 ? 128 : grey;
            pixel[2] = x < 200 ? 255 : grey;
            // The fourth byte varies along the row, though the expected codes depend on the colour
            // bytes alone.
            pixel[3] = uint8(x);
        }
    }
    FencedImage plain(400, 3, 2);
    Mr_Reduce32To16(false, &src.record, &plain.record);
    EXPECT_EQ(plain.rows[0][0] | plain.rows[0][1] << 8, 31 << 10 | 16 << 5);
    FencedImage dithered(400, 3, 2);
    Mr_Reduce32To16(true, &src.record, &dithered.record);
    for (int32 y = 0; y < 3; ++y) {
        for (int32 x = 0; x < 400; ++x) {
            int32 a = plain.rows[size_t(y)][2 * x] | plain.rows[size_t(y)][2 * x + 1] << 8;
            int32 b = dithered.rows[size_t(y)][2 * x] | dithered.rows[size_t(y)][2 * x + 1] << 8;
            // Bit 15 belongs to no channel, and a red value carried past 31 would show up there.
            ASSERT_EQ(b & 0x8000, 0);
            for (int shift : { 0, 5, 10 }) {
                int32 without = a >> shift & 31;
                int32 with = b >> shift & 31;
                // Grey 250 has code 31, and 250 + 7 without a cap would be 257, whose code 32
                // wraps to 0 in its field. Such a wrap is neither equal to nor one above the plain
                // code, so it fails here.
                ASSERT_TRUE(with == without || (with == without + 1 && with <= 31))
                    << "pixel " << x << "," << y << " shift " << shift << ": " << without << " -> " << with;
            }
        }
    }
}

TEST(Reduce, To8MatchesTheDescriptionAtEveryWidth)
{
    uint32 seed = TestSeed();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    MPalette generic;
    ASSERT_TRUE(generic.InitializeGeneric(true));
    Mt_palette* palettes[] = { generic.GetPalette(), MPalette::GetSystemPalette()->GetPalette() };
    for (Mt_palette* palette : palettes) {
        for (bool dither : { false, true }) {
            for (int32 width = 1; width <= 33; ++width) {
                // Height 1 uses table offsets alone and height 2 has a single diffused row. The
                // taller images let errors build up over several rows.
                for (int32 height : { 1, 2, 3, 7, 20 }) {
                    SCOPED_TRACE(testing::Message() << "palette " << (palette == palettes[0] ? "generic" : "system")
                                                    << " dither " << dither << " size " << width << "x" << height);
                    FencedImage src(width, height, 4);
                    FillRandom(src, random);
                    std::vector<uint8> expected = Reference8(dither, src, *palette);
                    for (Kernel kernel : Kernels()) {
                        FencedImage dst(width, height, 1);
                        Mi_Reduce32To8(dither, &src.record, &dst.record, palette, kernel);
                        ASSERT_EQ(dst.Pixels(), expected) << "kernel " << int(kernel);
                        ASSERT_TRUE(dst.FenceIntact());
                    }
                }
            }
        }
    }
}

TEST(Reduce, To8KernelsAgreeOnLargeImages)
{
    uint32 seed = TestSeed();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    MPalette* system = MPalette::GetSystemPalette();
    struct Case {
        int32 width;
        int32 height;
        bool photograph;
    };
    // The widest rows the band kernels take, and one pixel more (plain code).
    const Case cases[] = { { 640, 97, true }, { 301, 255, false }, { 1024, 19, true }, { 67, 300, false },
        { 30000, 3, false }, { 30001, 3, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.width << "x" << c.height);
        FencedImage src(c.width, c.height, 4);
        if (c.photograph)
            FillPhotograph(src.record, uint32(random()));
        else
            FillRandom(src, random);
        std::vector<uint8> expected = Reference8(true, src, *system->GetPalette());
        for (Kernel kernel : Kernels()) {
            FencedImage dst(c.width, c.height, 1);
            Mi_Reduce32To8(true, &src.record, &dst.record, system->GetPalette(), kernel);
            std::vector<uint8> pixels = dst.Pixels();
            // Reports only the first differing pixel, since printing whole vectors of this size
            // would be unreadable. Dividing that index by the width gives the row.
            auto mismatch = std::mismatch(pixels.begin(), pixels.end(), expected.begin());
            ASSERT_TRUE(mismatch.first == pixels.end())
                << "kernel " << int(kernel) << " first difference at pixel " << (mismatch.first - pixels.begin());
            ASSERT_TRUE(dst.FenceIntact());
        }
    }
}

// Works out the expected index directly from the source pixel and the table, without Reference8,
// and so checks independently that no error is diffused in these shapes.
TEST(Reduce, NarrowOrOneRowImagesAreDitheredRandomly)
{
    const unsigned char* table = Mi_DitherTable();
    MPalette generic;
    ASSERT_TRUE(generic.InitializeGeneric(true));
    Mt_palette* palette = generic.GetPalette();
    struct Case {
        const char* name;
        int32 width;
        int32 height;
    };
    const Case cases[] = { { "width 2", 2, 6 }, { "width 1", 1, 6 }, { "height 1", 30, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FencedImage src(c.width, c.height, 4);
        for (int32 y = 0; y < c.height; ++y) {
            for (int32 x = 0; x < c.width; ++x) {
                uint8* pixel = src.rows[size_t(y)] + 4 * x;
                pixel[0] = uint8(40 + 7 * x);
                pixel[1] = uint8(90 + 5 * y);
                pixel[2] = 250;
            }
        }
        FencedImage dst(c.width, c.height, 1);
        Mr_Reduce32To8(true, &src.record, &dst.record, palette);
        int32 position = 0;
        for (int32 y = 0; y < c.height; ++y) {
            for (int32 x = 0; x < c.width; ++x) {
                const uint8* pixel = src.rows[size_t(y)] + 4 * x;
                // One entry serves all three channels of a pixel, and the position restarts at 0
                // for each case.
                int32 offset = table[position++];
                int32 code = Code(std::min(pixel[2] + offset, 255), std::min(pixel[1] + offset, 255),
                    std::min(pixel[0] + offset, 255));
                ASSERT_EQ(dst.rows[size_t(y)][x], palette->inverseMap[code]) << "pixel " << x << "," << y;
            }
        }
    }
}

// The second run must not continue from the table position or the row errors that the first one
// left behind.
TEST(Reduce, RepeatedReductionsGiveTheSameResult)
{
    FencedImage src(57, 23, 4);
    FillPhotograph(src.record, 5);
    FencedImage first(57, 23, 1);
    FencedImage second(57, 23, 1);
    Mr_Reduce32To8(true, &src.record, &first.record, MPalette::GetSystemPalette()->GetPalette());
    Mr_Reduce32To8(true, &src.record, &second.record, MPalette::GetSystemPalette()->GetPalette());
    EXPECT_EQ(first.Pixels(), second.Pixels());
    FencedImage first16(57, 23, 2);
    FencedImage second16(57, 23, 2);
    Mr_Reduce32To16(true, &src.record, &first16.record);
    Mr_Reduce32To16(true, &src.record, &second16.record);
    EXPECT_EQ(first16.Pixels(), second16.Pixels());
}

TEST(Reduce, UnsuitableRecordsLeaveTheDestinationUnchanged)
{
    MPalette generic;
    ASSERT_TRUE(generic.InitializeGeneric(true));
    MPalette withoutMap;
    ASSERT_TRUE(withoutMap.InitializeGeneric(false));
    // A copy of the record, so clearing its colours leaves the generic palette intact for the
    // cases below.
    Mt_palette noColors = *generic.GetPalette();
    noColors.colors = nullptr;
    noColors.count = 0;

    struct Case {
        const char* name;
        int32 srcWidth, srcHeight, srcDepth;
        int32 dstWidth, dstHeight;
        Mt_palette* palette;
        bool nullBits;
    };
    const Case cases[] = {
        { "different widths", 8, 4, 4, 7, 4, generic.GetPalette(), false },
        { "different heights", 8, 4, 4, 8, 5, generic.GetPalette(), false },
        { "depth-2 source", 8, 4, 2, 8, 4, generic.GetPalette(), false },
        { "depth-1 source", 8, 4, 1, 8, 4, generic.GetPalette(), false },
        { "palette without map", 8, 4, 4, 8, 4, withoutMap.GetPalette(), false },
        { "no palette", 8, 4, 4, 8, 4, nullptr, false },
        { "source without bits", 8, 4, 4, 8, 4, generic.GetPalette(), true },
        { "zero width", 0, 4, 4, 0, 4, generic.GetPalette(), false },
        { "zero height", 8, 0, 4, 8, 0, generic.GetPalette(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FencedImage src(c.srcWidth, c.srcHeight, c.srcDepth);
        std::mt19937 random(1);
        FillRandom(src, random);
        if (c.nullBits)
            src.record.bits = nullptr;
        for (bool dither : { false, true }) {
            FencedImage dst8(c.dstWidth, c.dstHeight, 1);
            // A snapshot of the whole buffer, so the comparison covers pixels, spare bytes and
            // fence together.
            std::vector<uint8> before8 = dst8.buffer;
            Mr_Reduce32To8(dither, &src.record, &dst8.record, c.palette);
            EXPECT_EQ(dst8.buffer, before8);
            // The 16-bit reduction takes no palette, so the cases that are unsuitable only because
            // of their palette would succeed there and change the destination.
            if (c.palette == generic.GetPalette()) {
                FencedImage dst16(c.dstWidth, c.dstHeight, 2);
                std::vector<uint8> before16 = dst16.buffer;
                Mr_Reduce32To16(dither, &src.record, &dst16.record);
                EXPECT_EQ(dst16.buffer, before16);
            }
        }
    }
    // A depth-1 destination is no 16-bit destination, and the reverse.
    FencedImage src(4, 4, 4);
    FencedImage wrong(4, 4, 1);
    std::vector<uint8> before = wrong.buffer;
    Mr_Reduce32To16(false, &src.record, &wrong.record);
    EXPECT_EQ(wrong.buffer, before);
    // A record whose rows are shorter than its pixels is not an image.
    FencedImage shortRows(4, 4, 4);
    // Four pixels of 4 bytes need 16 bytes per row, so 12 is too short.
    shortRows.record.rowBytes = 12;
    FencedImage target(4, 4, 1);
    before = target.buffer;
    Mr_Reduce32To8(true, &shortRows.record, &target.record, generic.GetPalette());
    EXPECT_EQ(target.buffer, before);
    // Dithering needs the palette's colours; without them nothing happens.
    FencedImage dst(4, 4, 1);
    before = dst.buffer;
    Mr_Reduce32To8(true, &src.record, &dst.record, &noColors);
    EXPECT_EQ(dst.buffer, before);
}

// Both reductions start from one picture with a fixed seed, so the comparison of the two palettes
// is repeatable.
TEST(Reduce, SystemPaletteDithersPhotographsNoWorseThanTheGenericOne)
{
    MImage photograph;
    ASSERT_TRUE(photograph.InitRaw(640, 480, 4));
    FillPhotograph(*photograph.GetImage(), 7);
    MPalette generic;
    ASSERT_TRUE(generic.InitializeGeneric(true));
    MImage reduced;
    ASSERT_TRUE(reduced.InitRaw(640, 480, 1));

    Mr_Reduce32To8(true, photograph.GetImage(), reduced.GetImage(), generic.GetPalette());
    // Measured before the next reduction, which overwrites the same destination. The palette
    // passed here must be the one used for the reduction, as the indices mean nothing without it.
    double genericError = BlurredError(*photograph.GetImage(), *reduced.GetImage(), *generic.GetPalette());
    Mt_palette* system = MPalette::GetSystemPalette()->GetPalette();
    Mr_Reduce32To8(true, photograph.GetImage(), reduced.GetImage(), system);
    double systemError = BlurredError(*photograph.GetImage(), *reduced.GetImage(), *system);
    std::printf("mean blurred error per channel: system palette %.3f, generic palette %.3f\n", systemError,
        genericError);
    EXPECT_LE(systemError, genericError);
}

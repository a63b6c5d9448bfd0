#include "studio/engine/StudioRender.h"
#include "imaging/Filters.h"
#include "imaging/HSV.h"
#include "imaging/MImage.h"
#include "imaging/MPalette.h"
#include "imaging/Noise.h"
#include "studio/engine/detail/NoiseSpace.h"

#include "tests/platform/storage/TempDirectory.h"
#include "tests/studio/engine/PngFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace studio::detail;

namespace {

// A plain 32-bit picture: bytes blue, green, red, alpha per pixel, rows
// packed.
struct Picture {
    int32 width = 0, height = 0;
    std::vector<uint8> bytes;

    uint8* At(int32 x, int32 y) { return &bytes[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const uint8* At(int32 x, int32 y) const { return &bytes[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

Picture PictureOf(MImage& image)
{
    Picture picture;
    picture.width = image.GetWidth();
    picture.height = image.GetHeight();
    picture.bytes.resize(size_t(picture.width) * size_t(picture.height) * 4);
    for (int32 y = 0; y < picture.height; y++)
        std::memcpy(picture.At(0, y), image.GetImage()->rows[y], size_t(picture.width) * 4);
    return picture;
}

// A depth-1 image through the system palette, alpha 255.
Picture PictureOfIndexed(MImage& image)
{
    const Mt_palette* palette = MPalette::GetSystemPalette()->GetPalette();
    Picture picture;
    picture.width = image.GetWidth();
    picture.height = image.GetHeight();
    picture.bytes.resize(size_t(picture.width) * size_t(picture.height) * 4);
    for (int32 y = 0; y < picture.height; y++) {
        for (int32 x = 0; x < picture.width; x++) {
            uint32 color = palette->colors[image.GetImage()->rows[y][x]] | 0xFF000000u;
            std::memcpy(picture.At(x, y), &color, 4);
        }
    }
    return picture;
}

// FNV-1a over every pixel's four bytes, row by row.
uint64 Checksum(const Picture& picture)
{
    uint64 hash = 0xCBF29CE484222325ull;
    for (uint8 byte : picture.bytes) {
        hash ^= byte;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

uint8 Lerp(uint8 from, uint8 to, float t)
{
    return uint8(std::lround(float(from) + (float(to) - float(from)) * t));
}

// The blur (every tap taken from the tile as an endless plane, coordinates
// modulo the size) and the tint (as the alpha product table defines it,
// floor(a * v / 255)) of the reference rendering.
void ReferenceFilters(const StudioRecipe& recipe, Picture& picture)
{
    int32 width = picture.width, height = picture.height;
    Mt_filterKernel kernel;
    bool blurred = false;
    if (recipe.blur == StudioBlur::Blur && recipe.blurRadius > 0) {
        Mr_PrepareBlur(&kernel, recipe.blurRadius);
        blurred = true;
    } else if (recipe.blur == StudioBlur::Motion && recipe.motionLength > 0) {
        Mr_PrepareMotionBlur(&kernel, recipe.motionLength, recipe.motionAngle);
        blurred = true;
    }
    if (blurred) {
        Picture source = picture;
        int32 r = kernel.radius;
        for (int32 y = 0; y < height; y++) {
            for (int32 x = 0; x < width; x++) {
                int32 sums[3] = { 0, 0, 0 };
                for (int32 k = 0; k <= 2 * r; k++) {
                    for (int32 m = 0; m <= 2 * r; m++) {
                        const uint8* tap = source.At(((x - r + m) % width + width) % width, ((y - r + k) % height + height) % height);
                        for (int c = 0; c < 3; c++)
                            sums[c] += kernel.weights[k][m] * tap[c];
                    }
                }
                for (int c = 0; c < 3; c++)
                    picture.At(x, y)[c] = uint8(std::clamp(sums[c] / kernel.divisor, 0, 255));
            }
        }
    }

    int32 amount = int32(std::lround(recipe.tintAmount * 255.0f));
    if (amount > 0) {
        uint8 tint[3] = { recipe.tint.blue, recipe.tint.green, recipe.tint.red };
        for (size_t i = 0; i < picture.bytes.size(); i += 4) {
            for (int c = 0; c < 3; c++)
                picture.bytes[i + size_t(c)] = uint8(amount * tint[c] / 255 + (255 - amount) * picture.bytes[i + size_t(c)] / 255);
        }
    }
}

// The texture as the engine is meant to paint it, one pixel at a time with
// the library's calls: the octave sum at the pixel's point, stretched over
// the tile; the ramp; then the filters above.
Picture ReferenceRender(const StudioRecipe& recipe)
{
    int32 width = recipe.width, height = recipe.height;
    std::vector<OctaveAxes> octaves;
    for (int32 k = 0; k < recipe.octaves; k++)
        octaves.push_back(MakeOctaveAxes(width, height, recipe.scale, recipe.seed, k));
    std::vector<float> field(size_t(width) * size_t(height));
    for (int32 y = 0; y < height; y++) {
        for (int32 x = 0; x < width; x++) {
            float sum = 0;
            for (int32 k = 0; k < recipe.octaves; k++) {
                float value = Mr_Noise(OctavePoint(octaves[size_t(k)], x, y), std::ldexp(1.0f, -int(k)), 1.0f);
                sum += recipe.noise == StudioNoise::Turbulence ? std::fabs(value) : value;
            }
            field[size_t(y) * size_t(width) + size_t(x)] = sum;
        }
    }
    // The stretch: the values that half a percent of the field lies below
    // and above become 0 and 1.
    std::vector<float> sorted = field;
    std::sort(sorted.begin(), sorted.end());
    float lowest = sorted[size_t(0.005 * double(sorted.size() - 1))];
    float highest = sorted[size_t(0.995 * double(sorted.size() - 1))];

    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.bytes.resize(size_t(width) * size_t(height) * 4);
    for (int32 y = 0; y < height; y++) {
        for (int32 x = 0; x < width; x++) {
            float value = field[size_t(y) * size_t(width) + size_t(x)];
            float t = highest > lowest ? std::clamp((value - lowest) / (highest - lowest), 0.0f, 1.0f) : 0.0f;
            uint8 rgb[3];
            if (recipe.ramp == StudioRamp::TwoColors) {
                rgb[0] = Lerp(recipe.colorFrom.red, recipe.colorTo.red, t);
                rgb[1] = Lerp(recipe.colorFrom.green, recipe.colorTo.green, t);
                rgb[2] = Lerp(recipe.colorFrom.blue, recipe.colorTo.blue, t);
            } else {
                Mr_HSV_to_RGB(Lerp(recipe.hsvFrom[0], recipe.hsvTo[0], t), Lerp(recipe.hsvFrom[1], recipe.hsvTo[1], t),
                    Lerp(recipe.hsvFrom[2], recipe.hsvTo[2], t), &rgb[0], &rgb[1], &rgb[2]);
            }
            uint8* pixel = picture.At(x, y);
            pixel[0] = rgb[2];
            pixel[1] = rgb[1];
            pixel[2] = rgb[0];
            pixel[3] = 255;
        }
    }

    ReferenceFilters(recipe, picture);
    return picture;
}

// The first pixel where two pictures differ, for failure messages.
std::string FirstDifference(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height)
        return "sizes differ";
    for (int32 y = 0; y < a.height; y++) {
        for (int32 x = 0; x < a.width; x++) {
            if (std::memcmp(a.At(x, y), b.At(x, y), 4) != 0) {
                char text[160];
                std::snprintf(text, sizeof(text), "first difference at (%d, %d): bgra %d %d %d %d, expected %d %d %d %d", int(x), int(y),
                    a.At(x, y)[0], a.At(x, y)[1], a.At(x, y)[2], a.At(x, y)[3], b.At(x, y)[0], b.At(x, y)[1], b.At(x, y)[2], b.At(x, y)[3]);
                return text;
            }
        }
    }
    return "none";
}

Picture Render(const StudioRecipe& recipe, MImage* base = nullptr)
{
    MImage out;
    EXPECT_TRUE(RenderRecipe(recipe, base, &out));
    return out.IsValid() ? PictureOf(out) : Picture();
}

struct RecipeCase {
    const char* name;
    StudioRecipe recipe;
    // FNV-1a of the reference rendering's pixels (Checksum above), as the
    // reference gave it when the table was written.
    uint64 checksum;
};

// A recipe without blur or tint.
StudioRecipe Make(int32 width, int32 height, int32 seed, int32 scale, int32 octaves, StudioNoise noise, StudioRamp ramp)
{
    StudioRecipe recipe;
    recipe.blur = StudioBlur::None;
    recipe.width = width;
    recipe.height = height;
    recipe.seed = seed;
    recipe.scale = scale;
    recipe.octaves = octaves;
    recipe.noise = noise;
    recipe.ramp = ramp;
    return recipe;
}

std::vector<RecipeCase> RecipeCases()
{
    std::vector<RecipeCase> cases;
    cases.push_back({ "default recipe", StudioRecipe(), 0x38add445f67cb422ull });

    StudioRecipe tall = Make(48, 80, 7, 2, 3, StudioNoise::Noise, StudioRamp::TwoColors);
    tall.colorFrom = { 250, 10, 0, 255 };
    tall.colorTo = { 0, 40, 250, 255 };
    cases.push_back({ "noise, not square, two colours", tall, 0x3d0ea77bc8479988ull });

    StudioRecipe hsvBlur = Make(64, 32, 12345, 1, 5, StudioNoise::Turbulence, StudioRamp::HsvRange);
    hsvBlur.blur = StudioBlur::Blur;
    hsvBlur.blurRadius = 3;
    cases.push_back({ "turbulence, HSV, blur 3", hsvBlur, 0xb2d6b6850d26fdb4ull });

    StudioRecipe motion = Make(40, 40, 2147483647, 3, 2, StudioNoise::Noise, StudioRamp::HsvRange);
    motion.hsvFrom[0] = 240;
    motion.hsvTo[0] = 10;
    motion.blur = StudioBlur::Motion;
    motion.motionLength = 4;
    motion.motionAngle = 30;
    motion.tint = { 255, 0, 0, 255 };
    motion.tintAmount = 0.5f;
    cases.push_back({ "noise, HSV hue falling, motion blur, half tint", motion, 0xa6e09afdf7998062ull });

    StudioRecipe tiny = Make(16, 16, 0, 64, 10, StudioNoise::Turbulence, StudioRamp::TwoColors);
    tiny.blur = StudioBlur::Blur;
    tiny.blurRadius = 31;
    cases.push_back({ "smallest tile, most octaves, blur wider than the tile", tiny, 0xa3c77cd218c4a3bbull });

    StudioRecipe odd = Make(33, 17, 99, 5, 4, StudioNoise::Turbulence, StudioRamp::TwoColors);
    odd.blur = StudioBlur::Motion;
    odd.motionLength = 31;
    odd.motionAngle = 135;
    odd.tint = { 10, 200, 30, 255 };
    odd.tintAmount = 0.8f;
    cases.push_back({ "odd sizes, longest motion blur, strong tint", odd, 0x603f982d0a7cb936ull });

    StudioRecipe blurNoneWithRadius = Make(24, 20, 5, 2, 2, StudioNoise::Noise, StudioRamp::TwoColors);
    blurNoneWithRadius.blurRadius = 9;
    blurNoneWithRadius.tintAmount = 0.001f;
    cases.push_back({ "radius without blur, tint that rounds to nothing", blurNoneWithRadius, 0x566840309175c60aull });
    return cases;
}

TEST(StudioRender, RecipesMatchThePlainReferenceAndTheirStoredChecksums)
{
    for (const RecipeCase& item : RecipeCases()) {
        SCOPED_TRACE(item.name);
        Picture expected = ReferenceRender(item.recipe);
        Picture actual = Render(item.recipe);
        ASSERT_EQ(actual.width, item.recipe.width);
        ASSERT_EQ(actual.height, item.recipe.height);
        EXPECT_TRUE(actual.bytes == expected.bytes) << FirstDifference(actual, expected);
        EXPECT_EQ(Checksum(expected), item.checksum) << std::hex << "reference checksum 0x" << Checksum(expected);
    }
}

// How pixels differ across the tile's wrap edges compared with how they
// differ inside it. Differences are summed over blue, green and red. A
// line is one boundary between neighbouring columns (or rows): the mean
// difference of the pixel pairs across it. The wrap line of the columns
// (last column to first) must be an ordinary line of the tile: no more
// visible than the most visible line inside it. Inside lines differ among
// themselves by the texture's own variation (their spread is kept for the
// messages), so a bound at their mean fails even a perfect wrap now and
// then; a seam stands far above them all.
struct LineMeasure {
    double wrap = 0;
    double inside = 0;
    double spread = 0;
    double most = 0;

    bool Seamless() const { return wrap <= most; }
};

struct SeamMeasure {
    LineMeasure columns, rows;
};

int32 Difference(const uint8* a, const uint8* b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Lines between column x and x + 1 (rows: transposed), the last one the
// wrap line.
LineMeasure MeasureLines(const Picture& picture, bool rows)
{
    int32 lines = rows ? picture.height : picture.width;
    int32 along = rows ? picture.width : picture.height;
    std::vector<double> means;
    for (int32 line = 0; line < lines; line++) {
        double sum = 0;
        for (int32 i = 0; i < along; i++) {
            int32 next = (line + 1) % lines;
            sum += rows ? Difference(picture.At(i, line), picture.At(i, next)) : Difference(picture.At(line, i), picture.At(next, i));
        }
        means.push_back(sum / along);
    }
    LineMeasure measure;
    measure.wrap = means.back();
    means.pop_back();
    for (double mean : means) {
        measure.inside += mean / double(means.size());
        measure.most = std::max(measure.most, mean);
    }
    for (double mean : means)
        measure.spread += (mean - measure.inside) * (mean - measure.inside) / double(means.size());
    measure.spread = std::sqrt(measure.spread);
    return measure;
}

SeamMeasure MeasureSeams(const Picture& picture)
{
    return { MeasureLines(picture, false), MeasureLines(picture, true) };
}

::testing::AssertionResult IsSeamless(const Picture& picture)
{
    SeamMeasure measure = MeasureSeams(picture);
    if (measure.columns.Seamless() && measure.rows.Seamless())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "wrap lines: columns " << measure.columns.wrap << " against inside " << measure.columns.inside
                                         << " +- " << measure.columns.spread << " (at most " << measure.columns.most << "), rows "
                                         << measure.rows.wrap << " against " << measure.rows.inside << " +- " << measure.rows.spread
                                         << " (at most " << measure.rows.most << ")";
}

// The left part of a picture: a tile cut out of a larger one, whose wrap
// edges do not meet.
Picture Crop(const Picture& picture, int32 width, int32 height)
{
    Picture part;
    part.width = width;
    part.height = height;
    part.bytes.resize(size_t(width) * size_t(height) * 4);
    for (int32 y = 0; y < height; y++)
        std::memcpy(part.At(0, y), picture.At(0, y), size_t(width) * 4);
    return part;
}

TEST(StudioRender, TheMeasureSeesTheSeamOfACutOutTile)
{
    // The measure must be able to fail: a tile cut out of the default one
    // has edges that do not belong together.
    Picture cut = Crop(Render(StudioRecipe()), 160, 200);
    SeamMeasure measure = MeasureSeams(cut);
    EXPECT_FALSE(measure.columns.Seamless()) << measure.columns.wrap << " against at most " << measure.columns.most;
    EXPECT_FALSE(measure.rows.Seamless()) << measure.rows.wrap << " against at most " << measure.rows.most;
}

TEST(StudioRender, TheDefaultTileShowsNoSeamAtDepthFourNorAsTheFlightShowsIt)
{
    MImage tile, flight;
    ASSERT_TRUE(RenderRecipe(StudioRecipe(), nullptr, &tile));
    ASSERT_TRUE(ReduceForFlight(&tile, &flight));
    struct {
        const char* name;
        Picture picture;
    } views[] = {
        { "depth 4", PictureOf(tile) },
        { "depth 1, as the flight shows it", PictureOfIndexed(flight) },
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.name);
        EXPECT_TRUE(IsSeamless(view.picture));
    }
}

TEST(StudioRender, BlursKeepTheTileSeamless)
{
    struct {
        const char* name;
        StudioBlur blur;
        int32 radius, length, angle;
    } cases[] = {
        { "blur 6", StudioBlur::Blur, 6, 0, 0 },
        { "motion blur 12 at 0 degrees", StudioBlur::Motion, 0, 12, 0 },
        { "motion blur 12 at 90 degrees", StudioBlur::Motion, 0, 12, 90 },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        StudioRecipe recipe;
        recipe.width = 96;
        recipe.height = 80;
        recipe.blur = item.blur;
        recipe.blurRadius = item.radius;
        recipe.motionLength = item.length;
        recipe.motionAngle = item.angle;
        Picture blurred = Render(recipe);
        EXPECT_TRUE(IsSeamless(blurred));

        // The same filter on the tile itself, without the wrapped border,
        // leaves out the taps beyond the edges: the edge pixels come out
        // otherwise than the wrapped blur gives them.
        StudioRecipe plain = recipe;
        plain.blur = StudioBlur::None;
        MImage tile, filtered;
        ASSERT_TRUE(RenderRecipe(plain, nullptr, &tile));
        ASSERT_TRUE(filtered.Initialize(recipe.width, recipe.height, 4));
        Mt_filterKernel kernel;
        if (item.blur == StudioBlur::Blur)
            Mr_PrepareBlur(&kernel, item.radius);
        else
            Mr_PrepareMotionBlur(&kernel, item.length, item.angle);
        Mr_FilterImage(tile.GetImage(), filtered.GetImage(), &kernel, true, false);
        EXPECT_FALSE(PictureOf(filtered).bytes == blurred.bytes);
    }
}

TEST(StudioRender, TwoThreadsRenderTheSamePixels)
{
    StudioRecipe recipe = Make(120, 72, 4242, 2, 6, StudioNoise::Turbulence, StudioRamp::HsvRange);
    recipe.blur = StudioBlur::Blur;
    recipe.blurRadius = 2;
    recipe.tintAmount = 0.25f;
    Picture onMain = Render(recipe);
    Picture results[2];
    std::thread threads[2];
    for (int i = 0; i < 2; i++) {
        threads[i] = std::thread([&recipe, &results, i] {
            MImage out;
            if (RenderRecipe(recipe, nullptr, &out))
                results[i] = PictureOf(out);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const Picture& result : results)
        EXPECT_TRUE(result.bytes == onMain.bytes) << FirstDifference(result, onMain);
}

TEST(StudioRender, SeedsChangeThePictureAndOnlyThem)
{
    StudioRecipe first = Make(64, 64, 1, 1, 4, StudioNoise::Turbulence, StudioRamp::TwoColors);
    StudioRecipe second = first;
    second.seed = 2;
    Picture a = Render(first), b = Render(second), again = Render(first);
    EXPECT_FALSE(a.bytes == b.bytes);
    EXPECT_TRUE(a.bytes == again.bytes);
}

TEST(StudioRender, ACancelledOrOutOfRangeRenderGivesNoImage)
{
    std::atomic<bool> cancel { true };
    StudioRecipe tooWide;
    tooWide.width = kRecipeMaxSize + 1;
    struct {
        const char* name;
        StudioRecipe recipe;
        const std::atomic<bool>* cancel;
    } cases[] = {
        { "cancelled before the first row", StudioRecipe(), &cancel },
        { "out of range", tooWide, nullptr },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        MImage out;
        ASSERT_TRUE(out.Initialize(8, 8, 4));
        StudioRenderTimes times;
        EXPECT_FALSE(RenderRecipe(item.recipe, nullptr, &out, item.cancel, &times));
        EXPECT_FALSE(out.IsValid());
    }
}

TEST(StudioRender, TimesAreGivenForTheStagesThatRan)
{
    StudioRecipe recipe;
    recipe.blur = StudioBlur::Blur;
    recipe.blurRadius = 1;
    MImage out;
    StudioRenderTimes times;
    ASSERT_TRUE(RenderRecipe(recipe, nullptr, &out, nullptr, &times));
    EXPECT_GT(times.noise, 0);
    EXPECT_GT(times.ramp, 0);
    EXPECT_GT(times.blur, 0);
    EXPECT_EQ(times.tint, 0);
    EXPECT_EQ(times.base, 0);
    EXPECT_GE(times.total, times.noise + times.ramp + times.blur);
}

// A base image of a given depth with a pattern that has every colour byte
// in play.
void FillBase(MImage& base, int32 width, int32 height, int32 pixelBytes)
{
    ASSERT_TRUE(base.Initialize(width, height, pixelBytes));
    for (int32 y = 0; y < height; y++) {
        for (int32 x = 0; x < width; x++) {
            unsigned char* pixel = base.GetImage()->rows[y] + size_t(x) * size_t(pixelBytes);
            if (pixelBytes == 4) {
                pixel[0] = uint8(x * 37 + y * 11);
                pixel[1] = uint8(x * 5 + y * 53);
                pixel[2] = uint8((x ^ y) * 29);
                pixel[3] = 17;
            } else if (pixelBytes == 2) {
                uint16 word = uint16((x & 31) << 10 | (y & 31) << 5 | ((x + y) & 31));
                std::memcpy(pixel, &word, 2);
            } else {
                pixel[0] = uint8(x * 16 + y);
            }
        }
    }
}

TEST(StudioRender, ABaseImageOfTheRecipesSizeIsCopiedAsItIs)
{
    struct {
        const char* name;
        int32 pixelBytes;
    } cases[] = { { "depth 4", 4 }, { "depth 2", 2 }, { "depth 1", 1 } };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        MImage base;
        FillBase(base, 24, 20, item.pixelBytes);
        StudioRecipe recipe;
        recipe.width = 24;
        recipe.height = 20;
        recipe.blur = StudioBlur::None;
        Picture out = Render(recipe, &base);
        ASSERT_EQ(out.width, 24);
        const Mt_palette* palette = MPalette::GetSystemPalette()->GetPalette();
        for (int32 y = 0; y < 20; y++) {
            for (int32 x = 0; x < 24; x++) {
                const unsigned char* from = base.GetImage()->rows[y] + size_t(x) * size_t(item.pixelBytes);
                uint8 expected[4] = { 0, 0, 0, 255 };
                if (item.pixelBytes == 4) {
                    std::memcpy(expected, from, 3);
                } else if (item.pixelBytes == 2) {
                    uint16 word;
                    std::memcpy(&word, from, 2);
                    auto expand = [](int five) { return uint8(five << 3 | five >> 2); };
                    expected[0] = expand(word & 31);
                    expected[1] = expand(word >> 5 & 31);
                    expected[2] = expand(word >> 10 & 31);
                } else {
                    uint32 color = palette->colors[from[0]];
                    expected[0] = uint8(color);
                    expected[1] = uint8(color >> 8);
                    expected[2] = uint8(color >> 16);
                }
                ASSERT_EQ(0, std::memcmp(out.At(x, y), expected, 4)) << "at (" << x << ", " << y << ")";
            }
        }
    }
}

TEST(StudioRender, ABaseImageIsAveragedWhenShrunkAndWrapsWhenEnlarged)
{
    MImage base;
    FillBase(base, 64, 32, 4);
    Picture source = PictureOf(base);

    StudioRecipe half;
    half.blur = StudioBlur::None;
    half.width = 32;
    half.height = 16;
    Picture shrunk = Render(half, &base);
    for (int32 y = 0; y < 16; y++) {
        for (int32 x = 0; x < 32; x++) {
            for (int c = 0; c < 3; c++) {
                int sum = source.At(2 * x, 2 * y)[c] + source.At(2 * x + 1, 2 * y)[c] + source.At(2 * x, 2 * y + 1)[c] + source.At(2 * x + 1, 2 * y + 1)[c];
                // The mean of four, rounded; float weights may land a half
                // either way.
                EXPECT_NEAR(shrunk.At(x, y)[c], sum / 4.0, 0.5 + 1e-3) << "at (" << x << ", " << y << ") channel " << c;
            }
        }
    }

    // Doubled: each output pixel lies a quarter of the way between two
    // source pixels; at the left edge the other one is the last column.
    StudioRecipe twice;
    twice.blur = StudioBlur::None;
    twice.width = 128;
    twice.height = 64;
    Picture enlarged = Render(twice, &base);
    for (int32 y = 0; y < 64; y += 2) {
        for (int c = 0; c < 3; c++) {
            // Output (0, y) for even y: source x -0.25 (between 63 and 0),
            // source y y/2 - 0.25 (between y/2 - 1 and y/2).
            int32 sy = y / 2, above = (sy + 31) % 32;
            double top = 0.25 * source.At(63, above)[c] + 0.75 * source.At(0, above)[c];
            double bottom = 0.25 * source.At(63, sy)[c] + 0.75 * source.At(0, sy)[c];
            EXPECT_NEAR(enlarged.At(0, y)[c], 0.25 * top + 0.75 * bottom, 0.5 + 1e-3) << "row " << y << " channel " << c;
        }
    }
}

TEST(StudioRender, TheOutputCanBeItsOwnBase)
{
    MImage base;
    FillBase(base, 40, 20, 4);
    struct {
        const char* name;
        int32 width, height;
    } cases[] = { { "the same size", 40, 20 }, { "enlarged", 80, 60 }, { "shrunk", 20, 16 } };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        StudioRecipe recipe;
        recipe.width = item.width;
        recipe.height = item.height;
        recipe.blur = StudioBlur::None;
        Picture expected = Render(recipe, &base);
        MImage image;
        FillBase(image, 40, 20, 4);
        ASSERT_TRUE(RenderRecipe(recipe, &image, &image));
        Picture actual = PictureOf(image);
        EXPECT_TRUE(actual.bytes == expected.bytes) << FirstDifference(actual, expected);
    }
}

TEST(StudioRender, AnInvalidBaseImageIsNoBaseImage)
{
    MImage invalid;
    StudioRecipe recipe = Make(32, 24, 8, 1, 3, StudioNoise::Noise, StudioRamp::TwoColors);
    Picture withInvalid = Render(recipe, &invalid);
    EXPECT_TRUE(withInvalid.bytes == Render(recipe).bytes);
}

TEST(StudioRender, BlurAndTintWorkOnTheBaseImage)
{
    MImage base;
    FillBase(base, 20, 20, 4);
    StudioRecipe recipe;
    recipe.width = 20;
    recipe.height = 20;
    recipe.blur = StudioBlur::Blur;
    recipe.blurRadius = 2;
    recipe.tint = { 200, 0, 90, 255 };
    recipe.tintAmount = 0.4f;
    Picture expected = PictureOf(base);
    for (size_t i = 3; i < expected.bytes.size(); i += 4)
        expected.bytes[i] = 255;
    ReferenceFilters(recipe, expected);
    Picture out = Render(recipe, &base);
    EXPECT_TRUE(out.bytes == expected.bytes) << FirstDifference(out, expected);
}

TEST(StudioRender, ReduceForFlightIsTheFlightsLoadOfTheTexture)
{
    MImage tile, reduced, loaded;
    StudioRecipe recipe = Make(48, 40, 3, 1, 3, StudioNoise::Noise, StudioRamp::HsvRange);
    ASSERT_TRUE(RenderRecipe(recipe, nullptr, &tile));
    ASSERT_TRUE(ReduceForFlight(&tile, &reduced));
    ASSERT_EQ(reduced.GetPixelBytes(), 1);
    ASSERT_EQ(reduced.GetWidth(), 48);
    ASSERT_EQ(reduced.GetHeight(), 40);
    // Reduced again: the dither starts afresh with every call.
    MImage again;
    ASSERT_TRUE(ReduceForFlight(&tile, &again));
    for (int32 y = 0; y < 40; y++)
        ASSERT_EQ(0, std::memcmp(reduced.GetImage()->rows[y], again.GetImage()->rows[y], 48)) << "row " << y;

    // The flight's own load of the texture saved as a file.
    TempDirectory temp;
    std::string path = temp / "texture.png";
    ASSERT_TRUE(WritePng(tile, path));
    ASSERT_TRUE(loaded.Initialize(path.c_str(), 1));
    ASSERT_EQ(loaded.GetWidth(), 48);
    ASSERT_EQ(loaded.GetHeight(), 40);
    for (int32 y = 0; y < 40; y++)
        ASSERT_EQ(0, std::memcmp(reduced.GetImage()->rows[y], loaded.GetImage()->rows[y], 48)) << "row " << y;

    MImage depth2;
    ASSERT_TRUE(depth2.Initialize(4, 4, 2));
    EXPECT_FALSE(ReduceForFlight(&depth2, &again));
    EXPECT_FALSE(ReduceForFlight(nullptr, &again));
}

} // namespace

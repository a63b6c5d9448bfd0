// The renderer's stages. Each works row by row so that a cancel request is
// seen within one row (one band of rows in the blur), and each is a plain
// function of the recipe: no global state beyond the library's read-only
// tables, so renders on several threads never meet. The rows of a large
// stage are shared out among a few threads of the render's own; every
// pixel is computed the same way whichever thread computes it, so the
// result does not depend on how the rows were shared.

#include "studio/engine/StudioRender.h"

#include "imaging/AlphaTables.h"
#include "imaging/Filters.h"
#include "imaging/HSV.h"
#include "imaging/MImage.h"
#include "imaging/MPalette.h"
#include "imaging/Noise.h"
#include "imaging/Reduce.h"
#include "studio/engine/detail/NoiseSpace.h"
#include "studio/engine/detail/RowWorkers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

using namespace studio::detail;

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The library builds its noise table on the first Mr_Noise call without a
// lock, and relies on that call being made before other threads sample.
// The application object makes it at start-up; renders outside an
// application (tools, tests) make it here, once, whichever thread is
// first. It must also come before the first dithered reduction, which
// draws its table from the generator the noise table seeds, as in the
// flight.
void EnsureNoiseTable()
{
    static std::once_flag once;
    std::call_once(once, [] { Mr_Noise(MVector3(0, 0, 0), 1.0f, 1.0f); });
}

// Stretches the field's values over 0..1: the value below which
// kStretchTail of them lie becomes 0, the one above which kStretchTail lie
// becomes 1, and those beyond are held at the ends. Sums of noise gather
// in the middle of their range, so the extremes alone would leave most of
// a ramp unused. A flat field becomes 0 everywhere.
constexpr double kStretchTail = 0.005;

void StretchField(std::vector<float>& field)
{
    std::vector<float> sorted = field;
    auto rank = [&](double share) { return sorted.begin() + ptrdiff_t(share * double(sorted.size() - 1)); };
    std::nth_element(sorted.begin(), rank(kStretchTail), sorted.end());
    float low = *rank(kStretchTail);
    std::nth_element(sorted.begin(), rank(1 - kStretchTail), sorted.end());
    float high = *rank(1 - kStretchTail);
    float range = high - low;
    for (float& value : field)
        value = range > 0 ? std::clamp((value - low) / range, 0.0f, 1.0f) : 0.0f;
}

// The noise stage: the sum of the octaves over the tile (of |noise| for
// turbulence), each octave on a plane of its own (see NoiseSpace.h) and
// half the weight of the coarser one before it, then stretched.
bool RenderField(const StudioRecipe& recipe, std::vector<float>& field, const std::atomic<bool>* cancel)
{
    int32 width = recipe.width, height = recipe.height;
    std::vector<OctaveAxes> octaves;
    for (int32 k = 0; k < recipe.octaves; k++)
        octaves.push_back(MakeOctaveAxes(width, height, recipe.scale, recipe.seed, k));
    bool turbulence = recipe.noise == StudioNoise::Turbulence;

    field.resize(size_t(width) * size_t(height));
    int32 workers = WorkersFor(double(width) * height * recipe.octaves);
    bool done = RunPieces(height, workers, cancel, [&](int32 y) {
        float* row = &field[size_t(y) * size_t(width)];
        for (int32 x = 0; x < width; x++) {
            float sum = 0;
            float amplitude = 1;
            for (const OctaveAxes& axes : octaves) {
                float value = Mr_Noise(OctavePoint(axes, x, y), amplitude, 1.0f);
                sum += turbulence ? std::fabs(value) : value;
                amplitude *= 0.5f;
            }
            row[x] = sum;
        }
        return true;
    });
    if (!done)
        return false;
    StretchField(field);
    return true;
}

uint8 Between(uint8 from, uint8 to, float t)
{
    return uint8(std::lround(float(from) + (float(to) - float(from)) * t));
}

inline void StorePixel(unsigned char* pixel, uint8 red, uint8 green, uint8 blue)
{
    pixel[0] = blue;
    pixel[1] = green;
    pixel[2] = red;
    pixel[3] = 255;
}

// The ramp stage: each value of the field to a colour.
bool PaintRamp(const StudioRecipe& recipe, const std::vector<float>& field, Mt_image* out, const std::atomic<bool>* cancel)
{
    // An HSV colour costs about as much as a noise sample.
    double steps = double(out->width) * out->height * (recipe.ramp == StudioRamp::HsvRange ? 1.0 : 0.1);
    return RunPieces(out->height, WorkersFor(steps), cancel, [&](int32 y) {
        const float* values = &field[size_t(y) * size_t(out->width)];
        unsigned char* row = out->rows[y];
        for (int32 x = 0; x < out->width; x++) {
            float t = values[x];
            unsigned char* pixel = row + size_t(x) * 4;
            if (recipe.ramp == StudioRamp::TwoColors) {
                StorePixel(pixel, Between(recipe.colorFrom.red, recipe.colorTo.red, t),
                    Between(recipe.colorFrom.green, recipe.colorTo.green, t), Between(recipe.colorFrom.blue, recipe.colorTo.blue, t));
            } else {
                uint8 red, green, blue;
                Mr_HSV_to_RGB(Between(recipe.hsvFrom[0], recipe.hsvTo[0], t), Between(recipe.hsvFrom[1], recipe.hsvTo[1], t),
                    Between(recipe.hsvFrom[2], recipe.hsvTo[2], t), &red, &green, &blue);
                StorePixel(pixel, red, green, blue);
            }
        }
        return true;
    });
}

// A base image's pixel as red, green and blue, whatever its depth.
void ReadColor(const Mt_image* image, const Mt_palette* palette, int32 x, int32 y, float rgb[3])
{
    const unsigned char* row = image->rows[y];
    uint32 red, green, blue;
    if (image->pixelBytes == 4) {
        blue = row[x * 4];
        green = row[x * 4 + 1];
        red = row[x * 4 + 2];
    } else if (image->pixelBytes == 2) {
        uint32 word = uint32(row[x * 2]) | uint32(row[x * 2 + 1]) << 8;
        auto expand = [](uint32 five) { return five << 3 | five >> 2; };
        red = expand(word >> 10 & 31);
        green = expand(word >> 5 & 31);
        blue = expand(word & 31);
    } else {
        uint32 color = palette->colors[row[x]];
        red = color >> 16 & 0xFF;
        green = color >> 8 & 0xFF;
        blue = color & 0xFF;
    }
    rgb[0] = float(red);
    rgb[1] = float(green);
    rgb[2] = float(blue);
}

// The source positions and weights that make one destination position,
// along one axis. Enlarging interpolates between the two nearest source
// positions, the one beyond an edge taken from the other edge, so that a
// seamless base stays seamless; shrinking averages the source positions
// that the destination position covers.
struct Tap {
    int32 index;
    float weight;
};

std::vector<std::vector<Tap>> AxisTaps(int32 sourceSize, int32 size)
{
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(size));
    double ratio = double(sourceSize) / double(size);
    for (int32 i = 0; i < size; i++) {
        std::vector<Tap>& list = taps[size_t(i)];
        if (sourceSize <= size) {
            double centre = (i + 0.5) * ratio - 0.5;
            double below = std::floor(centre);
            float fraction = float(centre - below);
            int32 first = int32(below);
            list.push_back({ (first % sourceSize + sourceSize) % sourceSize, 1.0f - fraction });
            list.push_back({ ((first + 1) % sourceSize + sourceSize) % sourceSize, fraction });
        } else {
            double start = i * ratio, end = (i + 1) * ratio;
            for (int32 s = int32(start); s < sourceSize && s < end; s++) {
                double covered = std::min(end, double(s + 1)) - std::max(start, double(s));
                if (covered > 0)
                    list.push_back({ s, float(covered / ratio) });
            }
        }
    }
    return taps;
}

// The base stage: the base image resampled into out. Each output row is
// first mixed from the source rows it takes (a line as wide as the base),
// then resampled across; only that line is kept (one per thread), whatever
// the base's size.
bool ResampleBase(Mt_image* base, Mt_image* out, const std::atomic<bool>* cancel)
{
    const Mt_palette* palette = base->pixelBytes == 1 ? MPalette::GetSystemPalette()->GetPalette() : nullptr;
    std::vector<std::vector<Tap>> columns = AxisTaps(base->width, out->width);
    std::vector<std::vector<Tap>> rows = AxisTaps(base->height, out->height);
    auto toByte = [](float value) { return uint8(std::lround(std::clamp(value, 0.0f, 255.0f))); };
    double steps = double(base->width) * out->height + double(out->width) * out->height;
    return RunPieces(out->height, WorkersFor(steps), cancel, [&](int32 y) {
        std::vector<float> mixed(size_t(base->width) * 3, 0.0f);
        for (const Tap& row : rows[size_t(y)]) {
            for (int32 x = 0; x < base->width; x++) {
                float rgb[3];
                ReadColor(base, palette, x, row.index, rgb);
                for (int c = 0; c < 3; c++)
                    mixed[size_t(x) * 3 + size_t(c)] += row.weight * rgb[c];
            }
        }
        unsigned char* pixels = out->rows[y];
        for (int32 x = 0; x < out->width; x++) {
            float sum[3] = { 0, 0, 0 };
            for (const Tap& column : columns[size_t(x)]) {
                for (int c = 0; c < 3; c++)
                    sum[c] += column.weight * mixed[size_t(column.index) * 3 + size_t(c)];
            }
            StorePixel(pixels + size_t(x) * 4, toByte(sum[0]), toByte(sum[1]), toByte(sum[2]));
        }
        return true;
    });
}

// The kernel the recipe asks for, or false when it asks for none.
bool PrepareKernel(const StudioRecipe& recipe, Mt_filterKernel* kernel)
{
    if (recipe.blur == StudioBlur::Blur && recipe.blurRadius > 0) {
        Mr_PrepareBlur(kernel, recipe.blurRadius);
        return true;
    }
    if (recipe.blur == StudioBlur::Motion && recipe.motionLength > 0) {
        Mr_PrepareMotionBlur(kernel, recipe.motionLength, recipe.motionAngle);
        return true;
    }
    return false;
}

// A record for rows [first, first + count) of an image.
Mt_image RowsOf(const Mt_image& image, int32 first, int32 count)
{
    Mt_image part = image;
    part.bits = image.bits + ptrdiff_t(first) * image.rowBytes;
    part.height = count;
    part.rows = image.rows ? image.rows + first : nullptr;
    return part;
}

// The blur stage: the tile filtered as one tile of an endless plane. The
// filter leaves out taps beyond an image's edges, which would show the
// tile's edges as seams; so it runs on a copy with a border of `radius`
// wrapped pixels all round, whose middle is the result. The copy is
// filtered in bands of rows, each with the `radius` rows above and below
// it that its taps read, so that a cancel request is seen between bands.
bool BlurWrapped(Mt_image* image, Mt_filterKernel* kernel, const std::atomic<bool>* cancel)
{
    int32 r = kernel->radius;
    int32 width = image->width, height = image->height;
    int32 paddedWidth = width + 2 * r, paddedHeight = height + 2 * r;
    MImage padded;
    if (!padded.InitRaw(paddedWidth, paddedHeight, 4))
        return false;
    Mt_image* source = padded.GetImage();
    for (int32 y = 0; y < paddedHeight; y++) {
        const unsigned char* from = image->rows[((y - r) % height + height) % height];
        unsigned char* to = source->rows[y];
        for (int32 x = 0; x < paddedWidth; x++)
            std::memcpy(to + size_t(x) * 4, from + size_t(((x - r) % width + width) % width) * 4, 4);
    }

    int64 taps = 0;
    for (int32 k = 0; k <= 2 * r; k++)
        for (int32 m = 0; m <= 2 * r; m++)
            taps += kernel->weights[k][m] != 0;
    int32 workers = WorkersFor(double(width) * height * double(taps) / 4);
    // Bands of at least max(32, 4r) rows, so that the 2r rows each band
    // reads beyond its own cost at most half again, in a whole number of
    // rounds of the workers.
    int32 longest = std::max<int32>(32, 4 * r);
    int32 rounds = std::max<int32>(1, int32(std::lround(double(height) / (double(workers) * longest))));
    int32 bands = std::min(height, workers * rounds);
    int32 band = (height + bands - 1) / bands;
    return RunPieces((height + band - 1) / band, workers, cancel, [&](int32 piece) {
        int32 first = piece * band;
        int32 count = std::min(band, height - first);
        MImage filtered;
        if (!filtered.InitRaw(paddedWidth, count + 2 * r, 4))
            return false;
        // Tile rows [first, first + count) are padded rows from first + r;
        // their taps reach r rows further each way.
        Mt_image in = RowsOf(*source, first, count + 2 * r);
        Mr_FilterImage(&in, filtered.GetImage(), kernel, true, false);
        Mt_image* result = filtered.GetImage();
        for (int32 y = 0; y < count; y++)
            std::memcpy(image->rows[first + y], result->rows[y + r] + ptrdiff_t(r) * 4, size_t(width) * 4);
        return true;
    });
}

// The tint stage, one row at a time.
bool TintRows(const StudioRecipe& recipe, Mt_image* image, const std::atomic<bool>* cancel)
{
    auto amount = uint8(std::lround(recipe.tintAmount * 255.0f));
    for (int32 y = 0; y < image->height; y++) {
        if (Cancelled(cancel))
            return false;
        Mt_image row = RowsOf(*image, y, 1);
        Mr_TintImage(&row, recipe.tint.red, recipe.tint.green, recipe.tint.blue, amount);
    }
    return true;
}

// A raw copy of an image's pixels, at its depth.
bool CopyImage(MImage* from, MImage* to)
{
    Mt_image* source = from->GetImage();
    if (!to->InitRaw(source->width, source->height, source->pixelBytes))
        return false;
    for (int32 y = 0; y < source->height; y++)
        std::memcpy(to->GetImage()->rows[y], source->rows[y], size_t(source->width) * size_t(source->pixelBytes));
    return true;
}

bool Render(const StudioRecipe& recipe, MImage* base, MImage* out, const std::atomic<bool>* cancel, StudioRenderTimes& times)
{
    if (out == nullptr || CheckRecipe(recipe) != RecipeError::None)
        return false;
    EnsureNoiseTable();
    // A base that is the output itself is read from a copy: initialising
    // the output may release the base's pixels, and resampling in place
    // would read pixels already written.
    MImage copy;
    if (base != nullptr && base == out && base->IsValid()) {
        if (!CopyImage(base, &copy))
            return false;
        base = &copy;
    }
    if (!out->Initialize(recipe.width, recipe.height, 4))
        return false;
    Mt_image* image = out->GetImage();

    if (base != nullptr && base->IsValid()) {
        Clock::time_point start = Clock::now();
        bool done = ResampleBase(base->GetImage(), image, cancel);
        times.base = MillisecondsSince(start);
        if (!done)
            return false;
    } else {
        std::vector<float> field;
        Clock::time_point start = Clock::now();
        bool done = RenderField(recipe, field, cancel);
        times.noise = MillisecondsSince(start);
        if (!done)
            return false;
        start = Clock::now();
        done = PaintRamp(recipe, field, image, cancel);
        times.ramp = MillisecondsSince(start);
        if (!done)
            return false;
    }

    Mt_filterKernel kernel;
    if (PrepareKernel(recipe, &kernel)) {
        Clock::time_point start = Clock::now();
        bool done = BlurWrapped(image, &kernel, cancel);
        times.blur = MillisecondsSince(start);
        if (!done)
            return false;
    }

    if (recipe.tintAmount > 0) {
        Clock::time_point start = Clock::now();
        bool done = TintRows(recipe, image, cancel);
        times.tint = MillisecondsSince(start);
        if (!done)
            return false;
    }
    return true;
}

} // namespace

bool RenderRecipe(const StudioRecipe& recipe, MImage* base, MImage* out, const std::atomic<bool>* cancel, StudioRenderTimes* times)
{
    StudioRenderTimes stageTimes;
    Clock::time_point start = Clock::now();
    bool done;
    try {
        done = Render(recipe, base, out, cancel, stageTimes);
    } catch (const std::bad_alloc&) {
        done = false;
    }
    stageTimes.total = MillisecondsSince(start);
    if (!done && out != nullptr)
        out->Free();
    if (times)
        *times = stageTimes;
    return done;
}

bool ReduceForFlight(MImage* texture32, MImage* out8)
{
    if (texture32 == nullptr || out8 == nullptr || !texture32->IsValid() || texture32->GetPixelBytes() != 4)
        return false;
    EnsureNoiseTable();
    if (!out8->Initialize(texture32->GetWidth(), texture32->GetHeight(), 1))
        return false;
    Mr_Reduce32To8(true, texture32->GetImage(), out8->GetImage(), MPalette::GetSystemPalette()->GetPalette());
    return true;
}

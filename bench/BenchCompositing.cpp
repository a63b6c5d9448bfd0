// Mr_DrawImage against its anchors at 1920x1080: the flight view's
// per-frame tiling against one memcpy of the frame, and the 32-bit paths
// against pixman (OVER composite, nearest and bilinear 2x SRC).
//
// Runs are repeated and interleaved at random; at the end each pair prints
// the ratio of the medians (ours / anchor, below 1 is faster). Extra
// Google Benchmark flags on the command line override the defaults.

#include "imaging/Compositing.h"
#include "imaging/detail/CompositingKernels.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32 kFrameWidth = 1920;
constexpr int32 kFrameHeight = 1080;

// A pixel buffer with its record, rows padded to a multiple of 64 bytes as
// a platform bitmap would be.
struct Buffer {
    // Rounds the row up to 64 bytes: a 1920-byte row stays 1920, a 1921-byte one would become
    // 1984. The 64 spare bytes at the end leave room to move the first row up to an aligned
    // address.
    Buffer(int32 width, int32 height, int32 pixelBytes)
        : rowBytes((width * pixelBytes + 63) / 64 * 64)
        , bytes(static_cast<size_t>(rowBytes) * height + 64)
    {
        // An address 16 past a boundary moves up by 48; the outer remainder turns a shift of 64
        // into 0 when the address is already aligned.
        unsigned char* aligned = bytes.data() + (64 - reinterpret_cast<uintptr_t>(bytes.data()) % 64) % 64;
        record = { aligned, width, height, pixelBytes, rowBytes, nullptr };
    }
    uint32* Words() { return reinterpret_cast<uint32*>(record.bits); }

    // Has to stay declared before bytes, whose initialiser reads it: members are initialised in
    // order of declaration.
    int32 rowBytes;
    std::vector<unsigned char> bytes;
    // Its bits point into the storage of bytes, so a copied Buffer would still refer to the pixels
    // of the one it was copied from.
    Mt_image record;
};

void FillRandom(Buffer& buffer, uint32 seed)
{
    // The fixed seed gives both sides of a pair the same pixels. Row padding is not written and
    // stays zero.
    std::mt19937 random(seed);
    for (int32 row = 0; row < buffer.record.height; row++) {
        unsigned char* pixels = buffer.record.bits + static_cast<size_t>(row) * buffer.rowBytes;
        for (int32 i = 0; i < buffer.record.width * buffer.record.pixelBytes; i++)
            pixels[i] = static_cast<unsigned char>(random());
    }
}

// A round sprite: opaque inside, clear outside, a soft rim between.
void FillSprite(Buffer& buffer)
{
    // The random colours stay; the loop below replaces only the alpha byte of each pixel.
    FillRandom(buffer, 5);
    const float centreX = buffer.record.width / 2.0f, centreY = buffer.record.height / 2.0f;
    const float radius = std::min(centreX, centreY) * 0.8f;
    for (int32 row = 0; row < buffer.record.height; row++) {
        unsigned char* pixels = buffer.record.bits + static_cast<size_t>(row) * buffer.rowBytes;
        for (int32 column = 0; column < buffer.record.width; column++) {
            const float distance = std::hypot(column - centreX, row - centreY);
            // The rim is about 8 pixels wide (255 / 32). In a 1920x1080 buffer the radius is 432:
            // at distance 424 the product is 256 and clamps to 255, at 431 it is 32, and from 432
            // outwards it is 0.
            const float alpha = std::clamp((radius - distance) * 32.0f, 0.0f, 255.0f);
            pixels[column * 4 + 3] = static_cast<unsigned char>(alpha);
        }
    }
}

pixman_image_t* PixmanOf(Buffer& buffer)
{
    // Pixman works on the buffer's memory without copying it, so the Buffer must outlive the
    // image. The stride is passed in bytes.
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, buffer.record.width, buffer.record.height, buffer.Words(), buffer.rowBytes);
}

// The flight view's frame: 256x256 tiles laid from one tile outside the top
// and left edges at a path offset, every tile an unscaled depth-1 draw.
void BM_TilingOurs(benchmark::State& state)
{
    Buffer tile(256, 256, 1), frame(kFrameWidth, kFrameHeight, 1);
    FillRandom(tile, 1);
    const int32 dx = 20, dy = 137;
    for (auto _ : state) {
        // With these offsets the rows start at -119, 137, 393, 649 and 905 and the columns run
        // from -236 to 1812, so a frame takes 5 x 9 = 45 draws. Tiles that cross an edge are
        // passed whole, which leaves the clipping to the drawing call.
        for (int32 ty = dy - 256; ty < kFrameHeight; ty += 256) {
            for (int32 tx = dx - 256; tx < kFrameWidth; tx += 256)
                Mr_DrawImage(&tile.record, &frame.record, tx, ty, 256, 256, false, false, false);
        }
        // Nothing reads the frame afterwards; these two calls keep the compiler from dropping the
        // writes as dead.
        benchmark::DoNotOptimize(frame.record.bits);
        benchmark::ClobberMemory();
    }
}

// The same tiles as plain memcpy calls per row segment: how far the
// drawing call's own work is from the bare copies.
void BM_TilingRowMemcpy(benchmark::State& state)
{
    Buffer tile(256, 256, 1), frame(kFrameWidth, kFrameHeight, 1);
    FillRandom(tile, 1);
    const int32 dx = 20, dy = 137;
    // Through a pointer, so that the compiler calls the C library's memcpy
    // instead of inlining a string instruction for the short rows.
    void* (*volatile copy)(void*, const void*, size_t) = std::memcpy;
    for (auto _ : state) {
        for (int32 ty = dy - 256; ty < kFrameHeight; ty += 256) {
            for (int32 tx = dx - 256; tx < kFrameWidth; tx += 256) {
                // Clips the tile to the frame. The first column, at tx = -236, gives left 0 and
                // right 20, so 20 bytes are copied per row, starting at tile column left - tx =
                // 236. Rows work alike: at ty = -119 frame row 0 reads tile row 119.
                const int32 left = std::max(0, tx), right = std::min(kFrameWidth, tx + 256);
                const int32 top = std::max(0, ty), bottom = std::min(kFrameHeight, ty + 256);
                for (int32 row = top; row < bottom; row++)
                    copy(frame.record.bits + static_cast<size_t>(row) * frame.rowBytes + left, tile.record.bits + static_cast<size_t>(row - ty) * tile.rowBytes + (left - tx), right - left);
            }
        }
        benchmark::DoNotOptimize(frame.record.bits);
        benchmark::ClobberMemory();
    }
}

void BM_TilingMemcpy(benchmark::State& state)
{
    Buffer source(kFrameWidth, kFrameHeight, 1), frame(kFrameWidth, kFrameHeight, 1);
    FillRandom(source, 1);
    for (auto _ : state) {
        // One copy covers the frame only because 1920 is a multiple of 64, which leaves the rows
        // without padding. Another width would need the row stride here.
        std::memcpy(frame.record.bits, source.record.bits, static_cast<size_t>(kFrameWidth) * kFrameHeight);
        benchmark::DoNotOptimize(frame.record.bits);
        benchmark::ClobberMemory();
    }
}

// Varying gives random alpha from pixel to pixel; Sprite gives long runs of fully clear or fully
// opaque pixels with few values in between.
enum class Alpha { Varying,
    Sprite };

void PrepareBlend(Buffer& source, Buffer& target, Alpha alpha)
{
    if (alpha == Alpha::Sprite)
        FillSprite(source);
    else
        FillRandom(source, 2);
    FillRandom(target, 3);
}

void BM_BlendOurs(benchmark::State& state, Alpha alpha)
{
    Buffer source(kFrameWidth, kFrameHeight, 4), target(kFrameWidth, kFrameHeight, 4);
    PrepareBlend(source, target, alpha);
    // The target is not restored between iterations, so later ones blend onto the previous result.
    // The pixman loop does the same, and the source's alpha, which is what the two cases differ
    // in, does not change.
    for (auto _ : state) {
        Mr_DrawImage(&source.record, &target.record, 0, 0, kFrameWidth, kFrameHeight, true, false, false);
        benchmark::ClobberMemory();
    }
}

void BM_BlendPixman(benchmark::State& state, Alpha alpha)
{
    Buffer source(kFrameWidth, kFrameHeight, 4), target(kFrameWidth, kFrameHeight, 4);
    PrepareBlend(source, target, alpha);
    pixman_image_t* src = PixmanOf(source);
    pixman_image_t* dst = PixmanOf(target);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kFrameWidth, kFrameHeight);
        benchmark::ClobberMemory();
    }
    // Releases only pixman's own records; the pixels belong to the Buffers, which are destroyed
    // after this.
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

void BM_EnlargeOurs(benchmark::State& state, bool smooth)
{
    Buffer source(kFrameWidth / 2, kFrameHeight / 2, 4), target(kFrameWidth, kFrameHeight, 4);
    FillRandom(source, 4);
    for (auto _ : state) {
        Mr_DrawImage(&source.record, &target.record, 0, 0, kFrameWidth, kFrameHeight, false, false, smooth);
        benchmark::ClobberMemory();
    }
}

void BM_EnlargePixman(benchmark::State& state, bool bilinear)
{
    Buffer source(kFrameWidth / 2, kFrameHeight / 2, 4), target(kFrameWidth, kFrameHeight, 4);
    FillRandom(source, 4);
    pixman_image_t* src = PixmanOf(source);
    pixman_image_t* dst = PixmanOf(target);
    pixman_transform_t transform;
    // A pixman transform maps destination coordinates to source ones, so enlarging twice takes a
    // scale of 0.5: destination column 1000 reads near source column 500.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    pixman_image_set_transform(src, &transform);
    pixman_image_set_filter(src, bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    // Bilinear sampling reaches past the edge: the centre of destination pixel 0 maps to 0.25,
    // left of the first source centre at 0.5. Padding repeats the edge pixel there; without it the
    // border would blend with transparent black.
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kFrameWidth, kFrameHeight);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// Collects every repetition's time per benchmark for the closing ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // With repetitions the library also reports aggregates such as the mean and median;
            // taking these in would distort the median worked out here. The function name is the
            // key because it is the registered name without suffixes for the run's settings.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                mTimes[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Sorts the stored times in place and takes the middle one, index 7 of 15; an even count gives
    // the upper of the two middle values. A name without times, such as a benchmark filtered out
    // on the command line, gives 0.
    double Median(const std::string& name)
    {
        std::vector<double>& times = mTimes[name];
        if (times.empty())
            return 0;
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> mTimes;
};

// The two names must match the registered ones exactly, or the median is 0 and the pair is left
// out of the closing lines. A limit of 0 means that no target is printed.
struct Pair {
    const char* label;
    const char* ours;
    const char* anchor;
    double limit;
};

const Pair kPairs[] = {
    { "tiling, depth 1 vs memcpy of the frame", "tiling/ours", "tiling/memcpy", 1.1 },
    { "tiling, memcpy per row segment vs memcpy", "tiling/row_memcpy", "tiling/memcpy", 0 },
    { "blend, varying alpha vs pixman OVER", "blend/ours", "blend/pixman", 1.0 },
    { "blend, sprite vs pixman OVER", "blend_sprite/ours", "blend_sprite/pixman", 1.0 },
    { "nearest 2x vs pixman nearest SRC", "nearest2x/ours", "nearest2x/pixman", 1.0 },
    { "smooth 2x vs pixman bilinear SRC", "smooth2x/ours", "smooth2x/pixman", 1.0 },
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("tiling/ours", BM_TilingOurs);
    benchmark::RegisterBenchmark("tiling/memcpy", BM_TilingMemcpy);
    benchmark::RegisterBenchmark("tiling/row_memcpy", BM_TilingRowMemcpy);
    benchmark::RegisterBenchmark("blend/ours", BM_BlendOurs, Alpha::Varying);
    benchmark::RegisterBenchmark("blend/pixman", BM_BlendPixman, Alpha::Varying);
    benchmark::RegisterBenchmark("blend_sprite/ours", BM_BlendOurs, Alpha::Sprite);
    benchmark::RegisterBenchmark("blend_sprite/pixman", BM_BlendPixman, Alpha::Sprite);
    benchmark::RegisterBenchmark("nearest2x/ours", BM_EnlargeOurs, false);
    benchmark::RegisterBenchmark("nearest2x/pixman", BM_EnlargePixman, false);
    benchmark::RegisterBenchmark("smooth2x/ours", BM_EnlargeOurs, true);
    benchmark::RegisterBenchmark("smooth2x/pixman", BM_EnlargePixman, true);

    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=15";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string minTime = "--benchmark_min_time=0.05";
    // Inserted right after the program name, so that the user's flags come later and win. The
    // strings are named variables because the vector holds only pointers into them.
    arguments.insert(arguments.begin() + 1, { repetitions.data(), interleave.data(), minTime.data() });
    int count = static_cast<int>(arguments.size());
    // Removes the flags it recognises and lowers count, so whatever is left beyond the program
    // name is unknown and ends the run below.
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nkernels: %s\n", imaging_detail::ActiveCompositingKernels().name);
    for (const Pair& pair : kPairs) {
        const double ours = reporter.Median(pair.ours), anchor = reporter.Median(pair.anchor);
        // The format without a target still receives the limit; printf ignores surplus arguments.
        if (ours > 0 && anchor > 0)
            std::printf(pair.limit > 0 ? "%-42s ratio %.2f (target <= %.2f)\n" : "%-42s ratio %.2f\n", pair.label, ours / anchor, pair.limit);
    }
    benchmark::Shutdown();
    return 0;
}

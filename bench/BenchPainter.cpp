// The painter's bitmap transfer of a full-screen 8-bit frame, the one the
// program makes 15 times a second, against SDL's own blit of an INDEX8
// surface with the same palette into an XRGB8888 one. Two frames: a
// dithered texture, as the program's frames are, and pure noise, the worst
// case of the pair table. The two CMAP8 row kernels are also timed alone.
// Prints the median time ratios of ours to SDL's at the end.

#include "platform/interface/Bitmap.h"
#include "platform/interface/GraphicsDefs.h"
#include "platform/interface/detail/Blit.h"
#include "platform/interface/detail/Painter.h"

#include "bench/MedianReporter.h"
#include "bench/SdlBlitAnchor.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;

// Serves as a template argument below, so each kind of frame gets a benchmark of its own.
enum class Content {
    Dithered,
    Noise,
};

// A smooth texture with some fine detail, reduced to the system palette
// by Floyd-Steinberg error diffusion; or indices of seeded noise.
BBitmap* MakeFrame(Content content)
{
    // The rectangle's edges are inclusive, hence the - 1: columns 0 to 1919 make 1920.
    BBitmap* frame = new BBitmap(BRect(0, 0, kWidth - 1, kHeight - 1), B_CMAP8);
    uint8* bits = static_cast<uint8*>(frame->Bits());
    if (content == Content::Noise) {
        // A fixed seed makes the noise the same in each run.
        std::mt19937 random(42);
        for (int32 i = 0; i < frame->BitsLength(); ++i)
            bits[i] = uint8(random());
        return frame;
    }
    const color_map* map = system_colors();
    // Kept as floats, about 25 MB, so that the fractions of error passed between pixels aren't
    // rounded away.
    std::vector<float> image(size_t(kWidth) * kHeight * 3);
    for (int32 y = 0; y < kHeight; ++y) {
        for (int32 x = 0; x < kWidth; ++x) {
            float t = std::sin(x * 0.013f) * std::cos(y * 0.021f) + 0.5f * std::sin((x + y) * 0.05f)
                + 0.25f * std::sin(x * 0.31f + y * 0.17f);
            float* pixel = &image[(size_t(y) * kWidth + x) * 3];
            pixel[0] = 128 + 90 * t;
            pixel[1] = 110 + 70 * std::sin(t * 2 + x * 0.002f);
            pixel[2] = 90 + 60 * std::cos(t + y * 0.004f);
        }
    }
    for (int32 y = 0; y < kHeight; ++y) {
        for (int32 x = 0; x < kWidth; ++x) {
            float* pixel = &image[(size_t(y) * kWidth + x) * 3];
            int channel[3];
            // Needed because the formulas leave the range (red can reach 128 + 90 * 1.75) and
            // spread error adds to that.
            for (int k = 0; k < 3; ++k)
                channel[k] = std::clamp(int(pixel[k] + 0.5f), 0, 255);
            // The table is indexed by 15 bits, five from each channel. The colour 128, 110, 90
            // becomes 16, 13, 11 and so entry 16384 + 416 + 11 = 16811.
            uint8 index = map->index_map[(channel[0] >> 3) << 10 | (channel[1] >> 3) << 5 | (channel[2] >> 3)];
            bits[int64(y) * frame->BytesPerRow() + x] = index;
            const rgb_color& chosen = map->color_list[index];
            // Measured from the unclamped value, so what the clamp cut off is passed on as well.
            float error[3] = { pixel[0] - chosen.red, pixel[1] - chosen.green, pixel[2] - chosen.blue };
            auto spread = [&](int32 dx, int32 dy, float weight) {
                int32 nx = x + dx, ny = y + dy;
                // Shares that fall outside the picture are dropped. No test for a negative row is
                // needed, as dy is 0 or 1.
                if (nx < 0 || nx >= kWidth || ny >= kHeight)
                    return;
                float* next = &image[(size_t(ny) * kWidth + nx) * 3];
                for (int k = 0; k < 3; ++k)
                    next[k] += error[k] * weight;
            };
            // The weights add up to 16/16 and go to pixels the scan hasn't reached yet, so the
            // loops must run left to right and top to bottom. An error of 16 is split into 7, 3, 5
            // and 1.
            spread(1, 0, 7 / 16.0f);
            spread(-1, 1, 3 / 16.0f);
            spread(0, 1, 5 / 16.0f);
            spread(1, 1, 1 / 16.0f);
        }
    }
    return frame;
}

// The first call builds both frames, whichever is asked for, and they stay until the process ends.
// Callers fetch their frame before the timed loop, and our side and SDL's read the same pixels.
const BBitmap& Frame(Content content)
{
    static BBitmap* sDithered = MakeFrame(Content::Dithered);
    static BBitmap* sNoise = MakeFrame(Content::Noise);
    return content == Content::Dithered ? *sDithered : *sNoise;
}

template<Content kContent>
void BM_PainterDrawBitmap8To32(benchmark::State& state)
{
    const BBitmap& frame = Frame(kContent);
    std::vector<uint8> store(size_t(kWidth) * kHeight * 4);
    zevrin::PaintSurface surface { store.data(), kWidth, kHeight, kWidth * 4, B_RGB32 };
    for (auto _ : state) {
        // Made anew in each iteration, so its set-up counts towards our time.
        zevrin::Painter painter(surface, { 0, 0, kWidth - 1, kHeight - 1 }, B_ORIGIN);
        // Source and destination are the same rectangle, so nothing is scaled.
        painter.DrawBitmap(frame, frame.Bounds(), frame.Bounds());
        benchmark::DoNotOptimize(store.data());
        // Together with the line above, makes the compiler treat the pixels as read, so the writes
        // can't be dropped.
        benchmark::ClobberMemory();
    }
    // Items are pixels, 2,073,600 per iteration.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
// The short names replace the template spellings and are the ones main looks up.
BENCHMARK(BM_PainterDrawBitmap8To32<Content::Dithered>)->Name("BM_PainterDithered")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PainterDrawBitmap8To32<Content::Noise>)->Name("BM_PainterNoise")->Unit(benchmark::kMillisecond);

template<Content kContent>
void BM_SdlBlitIndex8ToXrgb8888(benchmark::State& state)
{
    zevrin::bench::RunSdlBlit(state, Frame(kContent), kWidth, kHeight);
}
BENCHMARK(BM_SdlBlitIndex8ToXrgb8888<Content::Dithered>)->Name("BM_SdlDithered")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlBlitIndex8ToXrgb8888<Content::Noise>)->Name("BM_SdlNoise")->Unit(benchmark::kMillisecond);

// The kernel is a template argument, so both variants run through the same loop and the compiler
// sees which function it calls.
template<void (*Kernel)(const uint8*, uint8*, int32)>
void BM_Row8To32(benchmark::State& state)
{
    const BBitmap& frame = Frame(Content::Dithered);
    std::vector<uint8> store(size_t(kWidth) * kHeight * 4);
    const uint8* bits = static_cast<const uint8*>(frame.Bits());
    for (auto _ : state) {
        // The source advances by the bitmap's own row length, which may include padding, and the
        // target by exactly 7680 bytes.
        for (int32 y = 0; y < kHeight; ++y)
            Kernel(bits + int64(y) * frame.BytesPerRow(), store.data() + int64(y) * kWidth * 4, kWidth);
        benchmark::DoNotOptimize(store.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_Row8To32<zevrin::blit::CopyRow8To32>)->Name("BM_Row8To32Pairs")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Row8To32<zevrin::blit::CopyRow8To32Scalar>)->Name("BM_Row8To32Single")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Our benchmark is named first and SDL's second, so a ratio below 1 means ours is faster.
    PrintTimeRatio(reporter, "Painter::DrawBitmap CMAP8 -> RGB32 / SDL_BlitSurface INDEX8 -> XRGB8888, dithered frame "
                             "(goal <= 1.00)",
        "BM_PainterDithered", "BM_SdlDithered");
    PrintTimeRatio(reporter, "the same, noise frame", "BM_PainterNoise", "BM_SdlNoise");
    PrintTimeRatio(reporter, "pair-table row kernel / one-index row kernel", "BM_Row8To32Pairs", "BM_Row8To32Single");
    benchmark::Shutdown();
    return 0;
}

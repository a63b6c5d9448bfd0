// One frame of the flight view at 1920x1080: the tiling into the 8-bit
// offscreen frame, DrawBitmap into the window and the unlock (DrawMe as the
// animation thread calls it), against the floor of any such frame: a memcpy
// of the same 8-bit frame plus a lookup-table conversion of it to 32 bits.
// Prints the median time ratio at the end (goal: at most 1.5).
//
// The texture is made the way the program's own is: turbulence coloured
// through HSV, dithered to the system palette. Between timed frames the
// benchmark waits until the window has shown the last one, as the 1/15 s
// between real frames does, so the lock is taken uncontended.

#include "app/ZevrinView.h"

#include "imaging/HSV.h"
#include "imaging/MPalette.h"
#include "imaging/Noise.h"
#include "imaging/Reduce.h"
#include "platform/app/Application.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Window.h"

#include "bench/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;
constexpr int32 kTextureSide = 256;

// A tileable texture: turbulence (which repeats every 32 lattice units, so a
// frequency of 32 / side makes the texture seamless) as hue and lightness.
void MakeTexture(MImage* texture)
{
    std::vector<uint32> colour(kTextureSide * kTextureSide);
    const float frequency = 32.0f / kTextureSide;
    for (int32 y = 0; y < kTextureSide; y++) {
        for (int32 x = 0; x < kTextureSide; x++) {
            float t = Mr_Turbulence(MVector3(static_cast<float>(x), static_cast<float>(y), 0), 1, frequency);
            unsigned char r, g, b;
            Mr_HSV_to_RGB(static_cast<unsigned char>(t * 120 + 20), 180, static_cast<unsigned char>(60 + t * 90), &r, &g, &b);
            colour[y * kTextureSide + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    MImage source;
    source.Initialize(kTextureSide, kTextureSide, 4, colour.data());
    texture->Initialize(kTextureSide, kTextureSide, 1);
    Mr_Reduce32To8(true, source.GetImage(), texture->GetImage(), MPalette::GetSystemPalette()->GetPalette());
}

// Waits until the window's thread has shown what was drawn.
void WaitForWindow(BWindow* window)
{
    if (window->Lock()) {
        window->Sync();
        window->Unlock();
    }
}

struct FlightSetup {
    BWindow* window = nullptr;
    ZevrinView* view = nullptr;
};

// A window covering 1920x1080 with the flight view in it, its animation
// stopped so that the benchmark drives the frames, and a texture made in
// memory so that no file reader is measured or needed.
FlightSetup& Flight()
{
    static FlightSetup sSetup = [] {
        FlightSetup setup;
        setup.window = new BWindow(BRect(0, 0, kWidth - 1, kHeight - 1), nullptr, B_BORDERED_WINDOW,
            B_NOT_MOVABLE | B_NOT_RESIZABLE | B_AVOID_FRONT | B_AVOID_FOCUS);
        setup.view = new ZevrinView(setup.window->Bounds(), nullptr, B_FOLLOW_ALL_SIDES);
        setup.view->StopAnimation();
        MakeTexture(setup.view->TextureImage());
        setup.window->AddChild(setup.view);
        setup.window->Show();
        return setup;
    }();
    return sSetup;
}

void BM_FlightFrame(benchmark::State& state)
{
    FlightSetup& flight = Flight();
    if (!flight.view->TextureImage()->IsValid() || !flight.view->OffscreenImage()->IsValid()) {
        state.SkipWithError("the flight view's images could not be made");
        return;
    }
    int32 frame = 0;
    for (auto _ : state) {
        flight.view->DrawMe(frame, frame / 15.0f, 15);
        frame++;
        state.PauseTiming();
        WaitForWindow(flight.window);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FlightFrame)->Unit(benchmark::kMillisecond);

// The same 8-bit frame as the flight draws (composed once here), copied and
// converted through a table of the system palette's 32-bit pixels.
void BM_FrameFloor(benchmark::State& state)
{
    FlightSetup& flight = Flight();
    if (!flight.view->ComposeFrame(0)) {
        state.SkipWithError("the flight view's images could not be made");
        return;
    }
    Mt_image* composed = flight.view->OffscreenImage()->GetImage();
    std::vector<unsigned char> frame(static_cast<size_t>(kWidth) * kHeight), copy(frame.size());
    for (int32 y = 0; y < kHeight; y++)
        std::memcpy(frame.data() + static_cast<size_t>(y) * kWidth, composed->bits + static_cast<size_t>(y) * composed->rowBytes, kWidth);
    std::vector<uint32> converted(frame.size());
    uint32 lookup[256];
    const Mt_palette* palette = MPalette::GetSystemPalette()->GetPalette();
    for (int n = 0; n < 256; n++)
        lookup[n] = 0xFF000000u | palette->colors[n];
    for (auto _ : state) {
        std::memcpy(copy.data(), frame.data(), frame.size());
        benchmark::ClobberMemory();
        const unsigned char* source = copy.data();
        uint32* destination = converted.data();
        for (size_t n = 0; n < copy.size(); n++)
            destination[n] = lookup[source[n]];
        benchmark::DoNotOptimize(converted.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BApplication app("application/x-vnd.zevrin-bench-flight");
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double frame = reporter.Time("BM_FlightFrame"), floor = reporter.Time("BM_FrameFloor");
    if (frame > 0 && floor > 0)
        std::printf("flight frame / (memcpy + 8-to-32 lookup) time ratio: %.2f (goal <= 1.50)\n", frame / floor);
    if (Flight().window->Lock())
        Flight().window->Quit();
    benchmark::Shutdown();
    return 0;
}

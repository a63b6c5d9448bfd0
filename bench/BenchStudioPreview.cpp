// The studio's preview redrawing in a 1920x1080 window: the default recipe's
// 256 x 256 tile tiled 3 x 3, at 1x, at 2x (the smooth enlargement made once,
// as the preview keeps it) and as the flight shows it (8-bit pixels turned to
// the window's 32 bits as they are drawn). One redraw is the view's Draw of
// its whole area and the window showing it. The anchor is the floor of any
// redraw of that window: one 1920x1080 32-bit bitmap drawn into it and shown.
// Prints the redraws per second (goal: at least 30) and the time ratio to
// the anchor.

#include "studio/PreviewView.h"
#include "studio/engine/StudioRender.h"

#include "platform/app/Application.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Window.h"

#include "bench/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;

struct PreviewSetup {
    BWindow* window = nullptr;
    PreviewView* preview = nullptr;
    BBitmap* full = nullptr;
    bool ready = false;
};

PreviewSetup& Preview()
{
    static PreviewSetup sSetup = [] {
        PreviewSetup setup;
        setup.window = new BWindow(BRect(0, 0, kWidth - 1, kHeight - 1), nullptr, B_BORDERED_WINDOW,
            B_NOT_MOVABLE | B_NOT_RESIZABLE | B_AVOID_FRONT | B_AVOID_FOCUS);
        setup.preview = new PreviewView(setup.window->Bounds(), "preview", B_FOLLOW_ALL_SIDES);
        auto texture = std::make_unique<MImage>();
        auto flight = std::make_unique<MImage>();
        setup.ready = RenderRecipe(StudioRecipe(), nullptr, texture.get()) && ReduceForFlight(texture.get(), flight.get());
        setup.preview->SetImages(std::move(texture), std::move(flight));
        setup.preview->SetTiling(PreviewTiling::ThreeByThree);
        setup.window->AddChild(setup.preview);
        // The anchor's picture: a full window of opaque pixels.
        setup.full = new BBitmap(BRect(0, 0, kWidth - 1, kHeight - 1), B_RGB32);
        auto* pixels = static_cast<uint32*>(setup.full->Bits());
        for (int32 n = 0; n < kWidth * kHeight; n++)
            pixels[n] = 0xFF000000u | uint32(n * 2654435761u >> 8);
        setup.window->Show();
        return setup;
    }();
    return sSetup;
}

// Draws with the window locked, as the window's thread would, and waits
// until the window shows it.
template<typename Drawing>
void Redraw(PreviewSetup& setup, Drawing drawing)
{
    if (setup.window->Lock()) {
        drawing();
        setup.window->Sync();
        setup.window->Unlock();
    }
}

void RunPreview(benchmark::State& state, PreviewZoom zoom, PreviewColors colors)
{
    PreviewSetup& setup = Preview();
    if (!setup.ready) {
        state.SkipWithError("the default recipe could not be rendered");
        return;
    }
    Redraw(setup, [&] {
        setup.preview->SetZoom(zoom);
        setup.preview->SetColors(colors);
    });
    BRect bounds = setup.preview->Bounds();
    for (auto _ : state)
        Redraw(setup, [&] { setup.preview->Draw(bounds); });
    state.SetItemsProcessed(state.iterations());
}

void BM_PreviewTiled1x(benchmark::State& state)
{
    RunPreview(state, PreviewZoom::Actual, PreviewColors::Full);
}
BENCHMARK(BM_PreviewTiled1x)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewTiled2x(benchmark::State& state)
{
    RunPreview(state, PreviewZoom::Double, PreviewColors::Full);
}
BENCHMARK(BM_PreviewTiled2x)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewTiledAsFlown(benchmark::State& state)
{
    RunPreview(state, PreviewZoom::Double, PreviewColors::AsFlown);
}
BENCHMARK(BM_PreviewTiledAsFlown)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullWindowBitmap(benchmark::State& state)
{
    PreviewSetup& setup = Preview();
    for (auto _ : state)
        Redraw(setup, [&] { setup.preview->DrawBitmap(setup.full, BPoint(0, 0)); });
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FullWindowBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BApplication app("application/x-vnd.zevrin-bench-studio-preview");
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double anchor = reporter.Time("BM_FullWindowBitmap");
    for (const char* name : { "BM_PreviewTiled1x", "BM_PreviewTiled2x", "BM_PreviewTiledAsFlown" }) {
        double time = reporter.Time(name);
        if (time > 0 && anchor > 0) {
            std::printf("%s: %.0f redraws per second (goal >= 30), time / full-window bitmap: %.2f\n", name,
                1000.0 / time, time / anchor);
        }
    }
    if (Preview().window->Lock())
        Preview().window->Quit();
    benchmark::Shutdown();
    return 0;
}

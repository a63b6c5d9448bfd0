// The display path against SDL's own blit, on SDL's dummy video driver:
//
// - BM_SdlBlit: SDL_BlitSurface of a 1920 x 1080 INDEX8 surface (the system
//   colours as its palette) to an XRGB8888 one: the anchor.
// - BM_DrawBitmap: BView::DrawBitmap of a 1920 x 1080 CMAP8 bitmap into a
//   window's backing store, with the window locked (the conversion and the
//   bookkeeping, nothing shown).
// - BM_DrawBitmapFlushed: a frame's path as an animation runs it: lock,
//   DrawBitmap, Flush (the changed pixels copied into the window's SDL
//   surface; the display thread shows them meanwhile), unlock.
// - BM_DrawBitmapShown: the same, but Sync waits each frame until the
//   display thread has shown it (on the dummy driver this includes SDL's
//   1 ms polling in SDL_WaitEvent).
//
// Each on two frames: noise (the worst case for the conversion) and a
// dithered gradient (what the program's frames look like).
//
// Prints the median time ratios of ours to the blit at the end.

#include "platform/interface/Bitmap.h"
#include "platform/interface/GraphicsDefs.h"
#include "platform/interface/View.h"
#include "platform/interface/Window.h"

#include "bench/MedianReporter.h"
#include "bench/SdlBlitAnchor.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int32 kWidth = 1920;
constexpr int32 kHeight = 1080;

enum class Content {
    // Indices from a linear congruential sequence: no two neighbours alike,
    // the worst case for table-driven conversion.
    Noise,
    // A smooth gradient with an ordered dither through the system colour
    // map's inverse map: what a dithered photograph or texture looks like.
    Dithered,
};

BBitmap* MakeFrame(Content content)
{
    auto* frame = new BBitmap(BRect(0, 0, kWidth - 1, kHeight - 1), B_CMAP8);
    auto* bits = static_cast<uint8*>(frame->Bits());
    const color_map* map = system_colors();
    // clang-format off
    static const int kBayer[4][4] = {
        {  0,  8,  2, 10 },
        { 12,  4, 14,  6 },
        {  3, 11,  1,  9 },
        { 15,  7, 13,  5 },
    };
    // clang-format on
    uint32 state = 12345;
    for (int32 y = 0; y < kHeight; ++y) {
        for (int32 x = 0; x < kWidth; ++x) {
            uint8 index;
            if (content == Content::Noise) {
                state = state * 1664525u + 1013904223u;
                index = uint8(state >> 24);
            } else {
                int offset = kBayer[y & 3][x & 3] / 2 - 4;
                int red = std::clamp(x * 255 / kWidth + offset, 0, 255);
                int green = std::clamp(y * 255 / kHeight + offset, 0, 255);
                int blue = std::clamp(128 + offset, 0, 255);
                index = map->index_map[(red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3)];
            }
            bits[int64(y) * frame->BytesPerRow() + x] = index;
        }
    }
    return frame;
}

const BBitmap& Frame(Content content)
{
    static BBitmap* sNoise = MakeFrame(Content::Noise);
    static BBitmap* sDithered = MakeFrame(Content::Dithered);
    return content == Content::Noise ? *sNoise : *sDithered;
}

template<Content kContent>
void BM_SdlBlit(benchmark::State& state)
{
    zevrin::bench::RunSdlBlit(state, Frame(kContent), kWidth, kHeight);
}
BENCHMARK(BM_SdlBlit<Content::Noise>)->Name("BM_SdlBlitNoise")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlBlit<Content::Dithered>)->Name("BM_SdlBlitDithered")->Unit(benchmark::kMillisecond);

// A full-size window with one view that draws nothing of its own.
struct TestWindow {
    BWindow* window;
    BView* view;

    explicit TestWindow(bool show)
    {
        window = new BWindow(BRect(0, 0, kWidth - 1, kHeight - 1), "bench", B_BORDERED_WINDOW, B_NOT_RESIZABLE);
        view = new BView(window->Bounds(), "frame", B_FOLLOW_ALL_SIDES, 0);
        view->SetViewColor(B_TRANSPARENT_32_BIT);
        window->AddChild(view);
        if (show) {
            window->Show();
            window->Sync();
        }
    }
    ~TestWindow()
    {
        if (window->Lock())
            window->Quit();
    }
};

template<Content kContent>
void BM_DrawBitmap(benchmark::State& state)
{
    const BBitmap& frame = Frame(kContent);
    TestWindow test(false);
    for (auto _ : state) {
        test.window->Lock();
        test.view->DrawBitmap(&frame);
        test.window->Unlock();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_DrawBitmap<Content::Noise>)->Name("BM_DrawBitmapNoise")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawBitmap<Content::Dithered>)->Name("BM_DrawBitmapDithered")->Unit(benchmark::kMillisecond);

template<Content kContent>
void BM_DrawBitmapShown(benchmark::State& state)
{
    const BBitmap& frame = Frame(kContent);
    TestWindow test(true);
    for (auto _ : state) {
        test.window->Lock();
        test.view->DrawBitmap(&frame);
        test.view->Sync();
        test.window->Unlock();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_DrawBitmapShown<Content::Noise>)->Name("BM_DrawBitmapShownNoise")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawBitmapShown<Content::Dithered>)->Name("BM_DrawBitmapShownDithered")->Unit(benchmark::kMillisecond);

template<Content kContent>
void BM_DrawBitmapFlushed(benchmark::State& state)
{
    const BBitmap& frame = Frame(kContent);
    TestWindow test(true);
    for (auto _ : state) {
        test.window->Lock();
        test.view->DrawBitmap(&frame);
        test.view->Flush();
        test.window->Unlock();
    }
    test.window->Sync();
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_DrawBitmapFlushed<Content::Noise>)->Name("BM_DrawBitmapFlushedNoise")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawBitmapFlushed<Content::Dithered>)->Name("BM_DrawBitmapFlushedDithered")->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    // The figures are for SDL's headless driver on a full-HD screen,
    // whatever the session offers.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("ZEVRIN_SCREEN_SIZE", "1920x1080", 1);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* content : { "Noise", "Dithered" }) {
        std::string blit = std::string("BM_SdlBlit") + content;
        std::printf("%s frame, 1920 x 1080, against SDL_BlitSurface INDEX8 -> XRGB8888:\n", content);
        PrintTimeRatio(reporter, "  BView::DrawBitmap into a window's backing store (goal <= 1.00)",
            (std::string("BM_DrawBitmap") + content).c_str(), blit.c_str());
        PrintTimeRatio(reporter, "  DrawBitmap, then Flush: the frame handed to the display (goal <= 1.50)",
            (std::string("BM_DrawBitmapFlushed") + content).c_str(), blit.c_str());
        PrintTimeRatio(reporter, "  DrawBitmap, then Sync: the frame shown by the display thread (goal <= 1.50)",
            (std::string("BM_DrawBitmapShown") + content).c_str(), blit.c_str());
    }
    benchmark::Shutdown();
    return 0;
}

// The anchor that the display and painter benchmarks measure against:
// SDL's own blit of an INDEX8 surface, with the system colour map as its
// palette, into an XRGB8888 surface of the same size. Benchmark code only.

#pragma once

#include "platform/interface/Bitmap.h"
#include "platform/interface/GraphicsDefs.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

namespace zevrin::bench {

// Blits the 8-bit frame with SDL once per iteration.
inline void RunSdlBlit(benchmark::State& state, const BBitmap& frame, int width, int height)
{
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        frame.Bits(), width, height, 8, frame.BytesPerRow(), SDL_PIXELFORMAT_INDEX8);
    SDL_Surface* destination = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888);
    if (source == nullptr || destination == nullptr || source->format->palette == nullptr) {
        state.SkipWithError(SDL_GetError());
        SDL_FreeSurface(source);
        SDL_FreeSurface(destination);
        return;
    }
    SDL_Color colors[256];
    const color_map* map = system_colors();
    for (int i = 0; i < 256; ++i)
        colors[i] = SDL_Color { map->color_list[i].red, map->color_list[i].green, map->color_list[i].blue, 255 };
    SDL_SetPaletteColors(source->format->palette, colors, 0, 256);
    for (auto _ : state) {
        SDL_BlitSurface(source, nullptr, destination, nullptr);
        benchmark::DoNotOptimize(destination->pixels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
    SDL_FreeSurface(source);
    SDL_FreeSurface(destination);
}

} // namespace zevrin::bench

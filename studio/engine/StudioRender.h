// RenderRecipe: paints the texture a recipe describes, seamless and the same
// on every run and every thread. ReduceForFlight: what the flight makes of a
// texture when it loads it.
//
// Rendering keeps no shared state: any number of threads may render at once,
// each into its own images. A large render shares its rows out among up to
// eight threads of its own, which end before it returns. The noise table
// the library reads is built by the first render (or by the application
// object at start-up), once.

#pragma once

#include "studio/engine/StudioRecipe.h"

#include <atomic>

class MImage;

// Milliseconds spent in each stage of the last render. `base` is the
// resampling of a base image; it and noise + ramp exclude each other.
struct StudioRenderTimes {
    double noise = 0, ramp = 0, blur = 0, tint = 0, total = 0;
    double base = 0;
};

// Renders the recipe into `out` (initialised by the call: a 32-bit platform
// bitmap of the recipe's size, every pixel opaque).
//
// The stages: noise (or turbulence) over the tile, every octave repeating a
// whole number of times across it, its values stretched to 0..1 over the
// tile; the ramp, from colorFrom to colorTo per channel or through the HSV
// range; the blur or motion blur, run on a copy padded with wrapped pixels
// so that the tile stays seamless; the tint. `base`, when not null and
// valid (any depth), is resampled to the recipe's size with wrapped
// neighbours and replaces noise and ramp; blur and tint then work on it.
// `base` may be `out` itself (the last texture as the base of the next).
//
// `cancel`, when not null, is polled between rows (between bands of rows in
// the blur). Returns false, with `out` released, when cancelled, when the
// recipe is out of range or when memory runs out; true otherwise. `times`,
// when not null, receives the stage times (also after false, up to the
// stage reached).
bool RenderRecipe(const StudioRecipe& recipe, MImage* base, MImage* out,
    const std::atomic<bool>* cancel = nullptr, StudioRenderTimes* times = nullptr);

// What the flight shows of a texture: its depth-1 load, Mr_Reduce32To8 with
// dither into the system palette exactly as MImage::Initialize(path, 1)
// does, into `out8` (initialised by the call: 8-bit, the same size). False
// when the texture is not a valid 32-bit image or memory runs out.
bool ReduceForFlight(MImage* texture32, MImage* out8);

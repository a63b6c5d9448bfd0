// Pixel kernels of the painter: reading and writing one pixel of every
// colour space the painter draws on, converting rows between colour
// spaces, filling rows and blending coverage. Internal to the painter.
//
// Colours travel between the kernels as 32-bit words 0xAARRGGBB (the
// B_RGB32 pixel read as a little-endian word). 5-bit and 6-bit channels
// widen by repeating their high bits (31 -> 255, 16 -> 132); B_CMAP8
// pixels read through system_colors() and are written through its inverse
// map; B_GRAY8 reads as grey (v, v, v) and is written as the luma
// (77 red + 150 green + 29 blue + 128) / 256. Written pixels are always
// opaque.
//
// Pure functions over the caller's memory; the tables they use are built
// once, on first use, and are safe from any thread.

#pragma once

#include "platform/interface/GraphicsDefs.h"
#include "platform/kernel/SupportDefs.h"

namespace zevrin::blit {

// Bytes per pixel of the colour spaces the painter supports, 0 for others.
int32 PixelBytes(color_space space);

uint32 ReadPixel(color_space space, const uint8* pixel);
void WritePixel(color_space space, uint8* pixel, uint32 color);

// Converts count pixels from one colour space to another; the rows must
// not overlap. Null for a pair the painter does not support.
using RowConverter = void (*)(const uint8* source, uint8* destination, int32 count);
RowConverter FindRowConverter(color_space from, color_space to);

// Writes count copies of one pixel already encoded in the colour space
// (PixelBytes(space) bytes at pixel).
void FillRow(color_space space, uint8* row, int32 count, const uint8* pixel);

// Blends color over count pixels, each by its coverage (0 keeps the pixel,
// 255 replaces it), rounded to nearest in 8-bit fixed point.
void BlendRow(color_space space, uint8* row, const uint8* coverage, int32 count, uint32 color);

// The 256 colours of system_colors() as opaque 32-bit words.
const uint32* SystemColorWords();

// The CMAP8 to 32-bit kernels, for the benchmark and the tests that
// compare them with the reference conversion: one index at a time, and
// two at a time through a table of pixel pairs (the one DrawBitmap uses;
// its table is built on first use).
void CopyRow8To32Scalar(const uint8* source, uint8* destination, int32 count);
void CopyRow8To32(const uint8* source, uint8* destination, int32 count);

} // namespace zevrin::blit

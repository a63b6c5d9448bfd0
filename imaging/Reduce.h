// Colour reduction of 32-bit images to 16-bit and to 8-bit palette images,
// plain or dithered.
//
// Both functions read only the blue, green and red bytes of the source,
// write every pixel of the destination and never the bytes after a row's
// last pixel. Each does nothing unless both records describe images of the
// same width and height at the depths it converts (and, for 8 bits, the
// palette has colours and an inverse map).
//
// Dithering draws offsets from a table of 370 random values filled from the
// standard rand() at the first dithered reduction; the positions in it
// restart with every call, so the same image always reduces the same way
// within one run. Any thread may call these; the table is filled once.

#pragma once

#include "imaging/ImageRecord.h"
#include "imaging/MPalette.h"

// 32-bit to 5-5-5; with dither, each component gets a random offset of 0-7
// before it is cut to 5 bits.
void Mr_Reduce32To16(bool dither, Mt_image* src, Mt_image* dst);

// 32-bit to palette indices through the palette's inverse map; with dither,
// Floyd-Steinberg error diffusion inside the image and random offsets on its
// border (first and last column, last row).
void Mr_Reduce32To8(bool dither, Mt_image* src, Mt_image* dst, Mt_palette* palette);

// The alpha product table and the two alpha-aware operations on 32-bit
// images built beside it: tinting towards a colour and inverting alpha.
//
// The table holds T[a][v] = floor(a * v / 255) for every weight a and value
// v from 0 to 255, stored with a as the row (entry a * 256 + v). It is one
// process-wide table, built once on first need and read-only afterwards;
// every function here may be called from any thread. Mr_TintImage and
// Mr_InvertAlpha change the image in place: the caller keeps other threads
// away from that image meanwhile.

#pragma once

#include "imaging/ImageRecord.h"

// Builds the alpha product table if it is not built yet. A table that is
// already built is left alone, so that threads reading it never see it
// rewritten; concurrent first callers wait until one of them has built it.
void Mi_InitAlphaTables();

// The built table (65,536 bytes, T[a][v] at a * 256 + v), building it first
// when needed.
const unsigned char* Mi_AlphaTable();

// Mixes every pixel of a 32-bit image with (red, green, blue) by the weight
// amount / 255, keeping each pixel's alpha. Does nothing at other depths,
// with amount 0, or on a record without pixels.
void Mr_TintImage(Mt_image* image, unsigned char red, unsigned char green, unsigned char blue, unsigned char amount);

// Replaces the alpha byte of every pixel of a 32-bit image by 255 minus it;
// colour bytes unchanged. Does nothing at other depths or on a record
// without pixels.
void Mr_InvertAlpha(Mt_image* image);

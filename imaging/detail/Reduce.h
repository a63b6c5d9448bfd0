// The reductions' shared dither table and their kernels, internal to the
// imaging library; tests compare the kernels with each other through these.

#pragma once

#include "imaging/ImageRecord.h"
#include "imaging/MPalette.h"
#include "imaging/detail/Kernel.h"

// Entries in the dither table; each is 0-7.
inline constexpr int32 kDitherTableSize = 370;

// The dither table, filled from rand() by the first caller (any thread; the
// others wait for it) and never changed afterwards.
const unsigned char* Mi_DitherTable();

// Mr_Reduce32To8 with a chosen kernel, for tests.
void Mi_Reduce32To8(bool dither, Mt_image* src, Mt_image* dst, Mt_palette* palette, Kernel kernel);
void Mi_Reduce32To16(bool dither, Mt_image* src, Mt_image* dst, Kernel kernel);

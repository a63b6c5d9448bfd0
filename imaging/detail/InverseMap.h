// The inverse colour map builder shared by the palettes. Internal to the
// imaging library.
//
// Entry c of the map is the index of the palette colour nearest, by squared
// red-green-blue distance, to the centre of the 8 x 8 x 8 cell that the
// 15-bit colour c stands for; among equally near colours the lowest index
// wins. Any thread may call it on its own output.

#pragma once

#include "imaging/detail/Kernel.h"
#include "platform/kernel/SupportDefs.h"

// colors: 256 colour words (0xAARRGGBB); map: 32768 bytes. False, with
// the map untouched, when the work tables could not be allocated.
bool Mi_BuildInverseMap(const uint32* colors, unsigned char* map, Kernel kernel = Kernel::Best);

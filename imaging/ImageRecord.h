// Mt_image: the plain record that describes any image's pixels. Every Mr_
// function takes these records and nothing else, so it works on any pixel
// buffer, whoever owns it. The record owns nothing and is copied freely.
//
// Depth codes (pixelBytes): 1 is a palette index (B_CMAP8); 2 is a 5-5-5
// colour in a little-endian 16-bit word, red in bits 10-14, bit 15 zero
// (B_RGB15); 4 is a little-endian 32-bit word with blue in bits 0-7, then
// green, red and alpha (B_RGB32; alpha 255 opaque).

#pragma once

#include "platform/kernel/SupportDefs.h"

struct Mt_image {
    // First byte of the top row; null means there is no image.
    unsigned char* bits;
    // Pixels per row.
    int32 width;
    // Number of rows.
    int32 height;
    // Bytes per pixel: 1, 2 or 4.
    int32 pixelBytes;
    // Distance from one row's start to the next's; at least width *
    // pixelBytes. The bytes after a row's last pixel are not the image's.
    int32 rowBytes;
    // height row pointers: rows[i] == bits + i * rowBytes.
    unsigned char** rows;
};

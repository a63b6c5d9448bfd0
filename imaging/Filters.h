// Convolution filters for 32-bit images: a smooth blur and a motion blur,
// prepared once into an Mt_filterKernel and applied by Mr_FilterImage from a
// source Mt_image into a destination. All pixel arithmetic is integer. Near
// the edges the taps that fall outside the source are left out and the
// divisor shrinks by their weights, so a uniform image stays uniform.
//
// The functions keep no state: a prepared kernel may be read by any number of
// threads at once, and each call touches only the kernel and images it is
// given.

#pragma once

#include "imaging/ImageRecord.h"
#include "platform/kernel/SupportDefs.h"

// The largest radius a kernel can hold: 2 * 31 + 1 = 63 rows and columns.
constexpr int32 kMaxFilterRadius = 31;

struct Mt_filterKernel {
    // r: the kernel covers (2r + 1) x (2r + 1) pixels centred on the pixel
    // being computed. The filter refuses a radius outside 0 to 31.
    int32 radius;
    // The sum of the weights, at least 1; each weighted sum is divided by it.
    int32 divisor;
    // weights[k][m] multiplies the source pixel k - r rows below and m - r
    // columns right of the pixel being computed (a correlation, not
    // mirrored). Only the first 2r + 1 rows and columns are used.
    int32 weights[64][64];
};

// Fills the kernel with a blur whose weights fall smoothly from radius + 1 at
// the centre to 1 at the distance radius and beyond. Radius 0 gives the
// single weight 1 (the identity). A radius outside 0 to 31 writes no weight:
// the kernel keeps that radius, so the filter refuses it, and divisor 1.
void Mr_PrepareBlur(Mt_filterKernel* kernel, int32 radius);

// Fills the kernel with a motion blur `length` pixels long each way along
// `angle` (whole degrees, counter-clockwise from +x with y pointing up).
// Length 0 gives the identity; a length outside 0 to 31 is treated as for
// Mr_PrepareBlur.
void Mr_PrepareMotionBlur(Mt_filterKernel* kernel, int32 length, int32 angle);

// Writes the filtered source into the top-left source-sized area of the
// destination. filterColor filters blue, green and red, filterAlpha the
// alpha; a channel that is not filtered is copied from the source pixel.
// Does nothing when an image is missing, either depth is not 4, the
// destination is smaller than the source, the kernel's radius is outside 0
// to 31 or its divisor is not positive, or no channel is asked for. The
// source and destination may be the same image.
void Mr_FilterImage(Mt_image* src, Mt_image* dst, Mt_filterKernel* kernel, bool filterColor, bool filterAlpha);

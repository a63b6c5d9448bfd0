// Mr_DrawImage: the library's one operation for putting one image into
// another, clipped to the destination, optionally scaled, and for 32-bit
// images optionally blended by the source's alpha or smoothed when
// enlarging.
//
// Both images are plain records; neither is owned. The function reads only
// src and writes only pixels of dst inside the clipped area, never the bytes
// after a row's last pixel. It keeps no state beyond the shared alpha
// product table, so any thread may call it, provided that no other thread
// uses dst (or writes src) meanwhile. src and dst must not overlap.

#pragma once

#include "imaging/ImageRecord.h"

// Draws src into dst with its top-left pixel at (x, y) (either may be
// negative), at width x height destination pixels.
//
// - Unscaled (width and height equal src's): a byte-for-byte row copy, or at
//   depth 4 with blend a composite by the source's alpha; accumulateAlpha
//   then adds the source's alpha into the destination's, saturating at 255.
// - Scaled: nearest pixel in 16.16 fixed point at every depth; at depth 4
//   with smooth (dropped when width < src's width) a two-pass interpolation
//   whose key rows carry alpha 255 and whose filled-in rows carry alpha 0.
//
// Draws nothing when the depths differ, a record has no pixels or breaks its
// own invariants, (x, y) lies at or beyond dst's right or bottom edge, width
// or height is not positive, or the clipped area is empty. Scaled drawing
// takes sources below 32768 pixels in width and height and draws nothing
// for larger ones, whose 16.16 positions would overflow.
void Mr_DrawImage(Mt_image* src, Mt_image* dst, int32 x, int32 y, int32 width, int32 height, bool blend, bool accumulateAlpha, bool smooth);

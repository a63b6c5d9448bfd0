// Where the renderer samples the library's noise for each pixel of a tile,
// kept apart so that the tests' reference rendering samples the same
// points. For the engine and its tests only.
//
// The library's noise repeats every 32 lattice units along each axis. An
// octave whose samples cross a whole number of those periods from one edge
// of the tile to the other wraps exactly. The plain way, every octave on
// the same plane at twice the frequency of the one before (what
// Mr_Turbulence does), puts 2^k identical copies of octave k side by side
// in each direction, and the fine octaves then show as a grid. So each
// octave samples a plane of its own through the 3-D lattice instead:
//
//     X = 32 * R_x * u,   Y = 32 * (u + R_y * v),   Z = 32 * v
//
// (u = x / width and v = y / height, each from 0 to 1 across the tile; R_x
// and R_y the octave's repeats across each side; plus the octave's origin,
// all modulo 32). Crossing the tile moves each of X, Y and Z by a whole
// number of periods, so the tile wraps, and the value at column `width`
// is the value at column 0 (the coordinates are computed from x modulo
// the width, so they are the same numbers). Because the plane is tilted
// (one period of Y across u, one of Z across v), no two points of the tile
// read the same spot of the lattice: the octave's pattern never repeats
// within the tile. Along x the octave still passes R_x periods of the
// lattice, so it has that many features across, and the next octave twice
// as many.

#pragma once

#include "foundation/MVector3.h"
#include "platform/kernel/SupportDefs.h"

#include <vector>

namespace studio::detail {

// The lattice period of the library's noise.
constexpr int32 kLatticePeriod = 32;

// Repeats of the coarsest octave across each side: `scale` across the
// shorter one, and the nearest whole number that keeps the features round
// across the longer one.
void TileRepeats(int32 width, int32 height, int32 scale, int32* repeatsX, int32* repeatsY);

// The lattice coordinates of one octave along the tile's columns and rows;
// a pixel's point is OctavePoint of them.
struct OctaveAxes {
    std::vector<float> columnX, columnY;
    std::vector<float> rowY, rowZ;
};

// Octave k (0 is the coarsest) of a tile with the seed's origin: the same
// seed and octave give the same numbers on every run and every thread.
OctaveAxes MakeOctaveAxes(int32 width, int32 height, int32 scale, int32 seed, int32 k);

inline MVector3 OctavePoint(const OctaveAxes& axes, int32 x, int32 y)
{
    float Y = axes.columnY[size_t(x)] + axes.rowY[size_t(y)];
    if (Y >= float(kLatticePeriod))
        Y -= float(kLatticePeriod);
    return MVector3(axes.columnX[size_t(x)], Y, axes.rowZ[size_t(y)]);
}

} // namespace studio::detail

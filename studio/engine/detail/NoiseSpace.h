// Where the renderer samples the library's noise for each pixel of a tile,
// kept apart so that the tests' reference rendering samples the same
// points. For the engine and its tests only.
//
// The library's noise repeats every 32 lattice units along each axis. An
// octave whose samples cross a whole number of those periods along each
// axis from one edge of the tile to the other wraps exactly. The plain way,
// every octave on the same plane at twice the frequency of the one before
// (what Mr_Turbulence does), puts 2^k identical copies of octave k side by
// side in each direction, and the fine octaves then show as a grid. So
// each octave samples a plane of its own through the 3-D lattice instead:
//
//     P = origin + 32 * (u * U + v * V)   (modulo 32 in each coordinate)
//
// with u = x / width and v = y / height running from 0 to 1 across the
// tile and U, V whole-number vectors: crossing the tile adds 32 * U (or
// 32 * V), whole periods, so the tile wraps, and the value at column
// `width` is the value at column 0 (coordinates are computed from x modulo
// the width, so they are the same numbers). With R_x and R_y the octave's
// repeats across each side, U = (R_x, 1, 0) and V = (-1, R_y, 1): at right
// angles when R_x = R_y, of nearly equal lengths, so features stay round;
// and their cross product (R_x, -R_y, R_x R_y + 1) has no common factor, so
// the plane meets every point of the lattice's period at most once: no part
// of the octave repeats within the tile. Where a side has one repeat the
// plane needs no tilt that way (U = (R_x, 0, 1), V = (0, 1, 0), and
// likewise), and one repeat each way is the plain plane. Along x the
// octave still crosses about R_x periods of the lattice, so it has that
// many features across, and the next octave twice as many.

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

// One octave's part of each lattice coordinate from the tile's columns and
// from its rows; a pixel's point is OctavePoint of them.
struct OctaveAxes {
    std::vector<float> column[3];
    std::vector<float> row[3];
};

// Octave k (0 is the coarsest) of a tile with the seed's origin: the same
// seed and octave give the same numbers on every run and every thread.
OctaveAxes MakeOctaveAxes(int32 width, int32 height, int32 scale, int32 seed, int32 k);

inline float WrapLattice(float value)
{
    return value >= float(kLatticePeriod) ? value - float(kLatticePeriod) : value;
}

inline MVector3 OctavePoint(const OctaveAxes& axes, int32 x, int32 y)
{
    return MVector3(WrapLattice(axes.column[0][size_t(x)] + axes.row[0][size_t(y)]),
        WrapLattice(axes.column[1][size_t(x)] + axes.row[1][size_t(y)]),
        WrapLattice(axes.column[2][size_t(x)] + axes.row[2][size_t(y)]));
}

} // namespace studio::detail

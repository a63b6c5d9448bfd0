// Value noise over 3-D space and turbulence, its sum over several scales.
//
// The field reads a 32 x 32 x 32 table of random values in [-1, 1] at the
// integer lattice points with trilinear interpolation, and repeats every 32
// lattice units along each axis. The table is built at the first call of
// Mr_Noise (by any of the functions below) from the standard library's
// generator seeded with 666, which also moves that process-wide generator
// on by 32768 draws. The build takes no lock: make the first call before
// other threads sample noise (the application object does so at start-up).
// Afterwards every function may be called from any thread at once.
//
// A point is multiplied by `frequency` before the lattice is read. The 2-D
// forms sample the plane z = 1.3 * layer / frequency. A point with a
// coordinate that is not finite after scaling gives NaN.

#pragma once

#include "foundation/MVector2.h"
#include "foundation/MVector3.h"
#include "platform/kernel/SupportDefs.h"

// One sample, in [-amplitude, amplitude].
float Mr_Noise(MVector3 p, float amplitude, float frequency);

// (N(p), N(p + (16, 0, 0)), N(p + (16, 0, 16))).
MVector3 Mr_NoiseVector(MVector3 p, float amplitude, float frequency);

// With q = (p.x, p.y, 1.3 * layer / frequency): (N(q), N(q + (16, 0, 0))).
MVector2 Mr_NoiseVector2D(MVector2 p, float amplitude, float frequency, int32 layer);

// The sum of |Mr_Noise| over octaves at the same point, halving amplitude and
// frequency each step while the frequency stays above 0.001 (a frequency of
// 1 gives 10 octaves). In [0, 2 * amplitude).
float Mr_Turbulence(MVector3 p, float amplitude, float frequency);

// (T(p), T(p + (16, 0, 0)), T(p + (16, 0, 16))).
MVector3 Mr_TurbulenceVector(MVector3 p, float amplitude, float frequency);

// With q as for Mr_NoiseVector2D: (T(q) - amplitude / 2,
// T(q + (16, 0, 0)) - amplitude / 2), in [-amplitude / 2, 1.5 * amplitude).
MVector2 Mr_TurbulenceVector2D(MVector2 p, float amplitude, float frequency, int32 layer);

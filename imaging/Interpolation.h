// Interpolation of one value along a curve: the smooth step between two
// numbers, two cubic spline segments through 2-D control points, and a cubic
// between the values at 0 and 1 shaped by a direction at each end. All use
// the cubic Bernstein weights; intermediate values are double.
//
// Pure functions: any thread may call them.

#pragma once

#include "foundation/MVector2.h"

// from + (3t^2 - 2t^3) * (to - from); t is not clamped.
float Mr_Slerp(float t, float from, float to);

// The cubic with the y components of p0 to p3 as control values, at
// t = (pos - p0.x) / (p3.x - p0.x). The x components of p1 and p2 are not
// used. p0.x == p3.x gives a value that is not finite.
float Mr_SplineInterp(float pos, MVector2 p0, MVector2 p1, MVector2 p2, MVector2 p3);

// The segment from p1 to p2 whose end tangents follow the neighbours p0 and
// p3 (handles 0.3 of the segment long), at t = (pos - p1.x) / (p2.x - p1.x).
// p1.x == p2.x gives a value that is not finite.
float Mr_SplineInterp2(float pos, MVector2 p0, MVector2 p1, MVector2 p2, MVector2 p3);

// The height at abscissa pos of the cubic from (0, from) to (1, to) that
// leaves each end perpendicular to the vector given for it; a vector of
// length 0 takes the other one's quarter turn. pos is found on the curve by
// halving steps to within 0.0001. A pos outside 0 to 1, which the curve
// never reaches, stops the search after a bounded number of steps at the
// nearer end, giving about `from` below 0 and about `to` above 1.
float Mr_Cerp(float pos, float from, float to, MVector2 fromNormal, MVector2 toNormal);

#include "studio/engine/detail/NoiseSpace.h"

#include <algorithm>
#include <cmath>

namespace studio::detail {

void TileRepeats(int32 width, int32 height, int32 scale, int32* repeatsX, int32* repeatsY)
{
    int32 shorter = std::min(width, height);
    auto across = [&](int32 side) {
        return std::max<int32>(1, int32(std::lround(double(scale) * side / shorter)));
    };
    *repeatsX = across(width);
    *repeatsY = across(height);
}

namespace {

    // SplitMix64's finaliser: a well-mixed 64-bit value from any input, with no
    // state kept between calls.
    uint64 Mix(uint64 value)
    {
        value += 0x9E3779B97F4A7C15ull;
        value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
        value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
        return value ^ (value >> 31);
    }

    // One lattice coordinate per position along a side of `size` positions
    // that crosses `periods` periods (any sign), starting at `origin`: 32 *
    // ((i * periods) mod size) / size + origin, modulo 32. Computed in
    // integers and double, so the numbers do not depend on how large i *
    // periods grows.
    std::vector<float> Coordinates(int32 size, int64 periods, double origin)
    {
        std::vector<float> coordinates(static_cast<size_t>(size));
        for (int32 i = 0; i < size; i++) {
            int64 steps = (int64(i) * periods % size + size) % size;
            double value = double(kLatticePeriod) * double(steps) / double(size) + origin;
            if (value >= kLatticePeriod)
                value -= kLatticePeriod;
            // Rounding to float must not reach the period itself.
            float rounded = float(value);
            coordinates[size_t(i)] = rounded < float(kLatticePeriod) ? rounded : 0.0f;
        }
        return coordinates;
    }

} // namespace

OctaveAxes MakeOctaveAxes(int32 width, int32 height, int32 scale, int32 seed, int32 k)
{
    int32 repeatsX, repeatsY;
    TileRepeats(width, height, scale, &repeatsX, &repeatsY);
    int64 rx = int64(repeatsX) << k, ry = int64(repeatsY) << k;
    // U and V of the plane (see the header).
    int64 u[3] = { rx, 1, 0 }, v[3] = { -1, ry, 1 };
    if (rx == 1 && ry == 1) {
        u[1] = 0;
        v[0] = 0;
        v[2] = 0;
    } else if (ry == 1) {
        u[1] = 0;
        u[2] = 1;
        v[0] = 0;
        v[2] = 0;
    } else if (rx == 1) {
        u[1] = 0;
        v[0] = 0;
    }
    // The octave's origin: three 21-bit fractions of the period from the
    // seed and the octave, so octaves of one seed differ from each other
    // and seeds from seeds. The rows start at 0: the origin is added once.
    uint64 bits = Mix(uint64(uint32(seed)) << 4 | uint64(k));
    OctaveAxes axes;
    for (int axis = 0; axis < 3; axis++) {
        double origin = double(bits >> (21 * axis) & 0x1FFFFF) / double(1 << 21) * kLatticePeriod;
        axes.column[axis] = Coordinates(width, u[axis], origin);
        axes.row[axis] = Coordinates(height, v[axis], 0.0);
    }
    return axes;
}

} // namespace studio::detail

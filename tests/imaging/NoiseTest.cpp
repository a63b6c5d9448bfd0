/*
 * Compares Mr_Noise with a slower reference that rebuilds the same 32 x 32 x 32 table of random
 * values and interpolates it in double. Further tests check its general properties: linear in the
 * amplitude, periodic, continuous, and defined for huge or non-finite input. The turbulence and
 * vector functions are then checked against sums and shifted calls of Mr_Noise itself, so they
 * rest on the tests before them. The reference reseeds the C library's generator, which the whole
 * process shares, so the library's table has to be drawn before that.
 */
#include "imaging/Noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// The table rebuilt the way the library documents it, from the same
// generator and seed, read with a plain trilinear interpolation in double.
class NoiseReference {
public:
    NoiseReference()
        : mTable(32768)
    {
        // Make sure the library's table exists before the generator is
        // reseeded here, whichever test runs first.
        Mr_Noise(MVector3(0, 0, 0), 1, 1);
        std::srand(666);
        // Draws run in index order, so entry n is the nth number after seeding. A draw of 0 gives
        // -1, and 2147483647 gives 1 once rounded to float.
        for (float& value : mTable)
            value = static_cast<float>(2.0 * std::rand() * 4.656613e-10 - 1.0);
    }

    // z runs fastest and x slowest, so Table(31, 0, 0) is entry 31744. Each index must already be
    // wrapped to 0 to 31.
    float Table(int ix, int iy, int iz) const { return mTable[ix * 1024 + iy * 32 + iz]; }

    // Meant for finite points of moderate size only: the cell number is converted to an integer,
    // which has no defined result for NaN or for values like 1e30.
    double Sample(MVector3 p, float amplitude, float frequency) const
    {
        // Scaled in float on purpose of the comparison: near 250 neighbouring floats are about
        // 1.5e-5 apart, more than the tolerance of 1e-5 used below, so a double here could land
        // visibly elsewhere.
        const float scaled[3] = { p.x * frequency + 0.001209f, p.y * frequency + 0.001306f, p.z * frequency + 0.001413f };
        int low[3], high[3];
        double fraction[3];
        for (int axis = 0; axis < 3; axis++) {
            double cell = std::floor(scaled[axis]);
            // A negative whole number belongs to the cell below it.
            if (scaled[axis] < 0 && cell == scaled[axis])
                cell -= 1;
            // At a whole negative number such as -2 the cell is -3 and the fraction 1. All the
            // weight then falls on the upper plane, so the value is the same as from cell -2 with
            // fraction 0.
            fraction[axis] = scaled[axis] - cell;
            // The remainder of a negative number is negative or zero in C++, so 32 is added and
            // the remainder taken again: cell -1 gives 31, and its upper neighbour wraps to 0.
            low[axis] = ((static_cast<long long>(cell) % 32) + 32) % 32;
            high[axis] = (low[axis] + 1) % 32;
        }
        double sum = 0;
        // The three bits of corner choose the lower or upper plane for x, y and z. The eight
        // weights are never negative and add up to 1, so the sum stays within the range of the
        // table values.
        for (int corner = 0; corner < 8; corner++) {
            double weight = 1;
            int index[3];
            for (int axis = 0; axis < 3; axis++) {
                bool far = corner >> axis & 1;
                weight *= far ? fraction[axis] : 1 - fraction[axis];
                index[axis] = far ? high[axis] : low[axis];
            }
            sum += weight * Table(index[0], index[1], index[2]);
        }
        return sum * amplitude;
    }

private:
    std::vector<float> mTable;
};

MVector3 RandomPoint(std::mt19937& random, float range)
{
    std::uniform_real_distribution<float> coordinate(-range, range);
    return MVector3(coordinate(random), coordinate(random), coordinate(random));
}

} // namespace

TEST(Mr_Noise, ReadsTheSeededTableTrilinearly)
{
    // Has to come first, as the expected values below are read from its table.
    NoiseReference reference;
    // At the lattice origin itself, once the fixed offsets are taken back.
    EXPECT_FLOAT_EQ(Mr_Noise(MVector3(-0.001209f, -0.001306f, -0.001413f), 1, 1), reference.Table(0, 0, 0));
    // At p = (0, 0, 0) the lattice is read just inside the first cell.
    EXPECT_NEAR(Mr_Noise(MVector3(0, 0, 0), 1, 1), reference.Sample(MVector3(0, 0, 0), 1, 1), 1e-6);
    // The small offsets put the origin slightly inside the cell, so the result is a blend and not
    // the bare table value.
    EXPECT_NE(Mr_Noise(MVector3(0, 0, 0), 1, 1), reference.Table(0, 0, 0));
    // X = -0.5 lies between the planes 31 and 0.
    float x = -0.5f - 0.001209f;
    // The cell is -1, which wraps to plane 31, and the fraction is one half, so the two planes
    // count equally.
    float expected = (reference.Table(31, 0, 0) + reference.Table(0, 0, 0)) / 2;
    EXPECT_NEAR(Mr_Noise(MVector3(x, -0.001306f, -0.001413f), 1, 1), expected, 1e-5);

    const uint32 seed = 4242;
    std::mt19937 random(seed);
    for (int n = 0; n < 5000; n++) {
        MVector3 p = RandomPoint(random, 100);
        // The largest frequency, 2.5, takes the coordinates up to about 250 on either side of
        // zero, which is several times round the table.
        float frequency = n % 3 == 0 ? 1.0f : (n % 3 == 1 ? 0.37f : 2.5f);
        ASSERT_NEAR(Mr_Noise(p, 1.5f, frequency), reference.Sample(p, 1.5f, frequency), 1e-5)
            << "seed " << seed << " sample " << n << " at (" << p.x << ", " << p.y << ", " << p.z << ")";
    }
}

TEST(Mr_Noise, ScalesWithTheAmplitudeAndStaysInRange)
{
    std::mt19937 random(99);
    for (int n = 0; n < 2000; n++) {
        MVector3 p = RandomPoint(random, 50);
        float unit = Mr_Noise(p, 1, 0.8f);
        ASSERT_EQ(Mr_Noise(p, 0, 0.8f), 0.0f);
        // Exact equality holds only if the amplitude is multiplied in once, after the
        // interpolation. Scaling the table values first would round differently.
        ASSERT_EQ(Mr_Noise(p, 3.5f, 0.8f), 3.5f * unit);
        ASSERT_LE(std::fabs(unit), 1.0f);
        ASSERT_LE(std::fabs(Mr_Noise(p, 0.25f, 3)), 0.25f);
    }
}

TEST(Mr_Noise, RepeatsEvery32LatticeUnits)
{
    std::mt19937 random(3);
    // Powers of two, so the periods 32, 64 and 16 are exact and only the addition to the point
    // rounds.
    const float frequencies[] = { 1, 0.5f, 2 };
    for (float frequency : frequencies) {
        float period = 32 / frequency;
        for (int n = 0; n < 300; n++) {
            MVector3 p = RandomPoint(random, 20);
            float value = Mr_Noise(p, 1, frequency);
            // Up to the rounding of the scaled point.
            ASSERT_NEAR(Mr_Noise(MVector3(p.x + period, p.y, p.z), 1, frequency), value, 1e-4);
            ASSERT_NEAR(Mr_Noise(MVector3(p.x, p.y - period, p.z), 1, frequency), value, 1e-4);
            ASSERT_NEAR(Mr_Noise(MVector3(p.x, p.y, p.z + 2 * period), 1, frequency), value, 1e-4);
        }
    }
}

TEST(Mr_Noise, HasNoJumpsAtCellBorders)
{
    const float offsets[3] = { 0.001209f, 0.001306f, 0.001413f };
    const float epsilon = 1e-4f;
    for (int axis = 0; axis < 3; axis++) {
        // Plane 0 is where the table wraps from 31 back to 0, and the negative planes test
        // rounding downwards.
        for (int plane = -33; plane <= 33; plane += 3) {
            float at[3] = { 5.3f, -7.6f, 11.2f };
            // Takes the fixed offset back, so that the scaled coordinate lands on the plane
            // itself.
            at[axis] = plane - offsets[axis];
            float below[3] = { at[0], at[1], at[2] }, above[3] = { at[0], at[1], at[2] };
            below[axis] -= epsilon;
            above[axis] += epsilon;
            // The two points are 2 * epsilon apart and the slope along one axis is at most 2 per
            // unit, so they may differ by 4e-4, plus a little for rounding.
            float a = Mr_Noise(MVector3(below[0], below[1], below[2]), 1, 1);
            float b = Mr_Noise(MVector3(above[0], above[1], above[2]), 1, 1);
            // Neighbouring table values differ by at most 2.
            ASSERT_NEAR(a, b, 2 * 2 * epsilon + 1e-5) << "axis " << axis << " plane " << plane;
        }
    }
}

TEST(Mr_Noise, NonFiniteCoordinatesGiveNaN)
{
    EXPECT_TRUE(std::isnan(Mr_Noise(MVector3(NAN, 0, 0), 1, 1)));
    EXPECT_TRUE(std::isnan(Mr_Noise(MVector3(0, INFINITY, 0), 1, 1)));
    // Such coordinates fit no 32-bit lattice index, yet the result must still be a number.
    EXPECT_TRUE(std::isfinite(Mr_Noise(MVector3(1e30f, -1e30f, 3e9f), 1, 1)));
}

TEST(Mr_Turbulence, SumsOneOctavePerHalvingAboveAThousandth)
{
    struct Case {
        float frequency;
        int octaves;
    };
    // An octave is added while the frequency is above 0.001, and then it is halved. From 1 the
    // last one counted is 1/512, about 0.00195, which makes 10; 0.001 itself gives none.
    const Case cases[] = { { 1, 10 }, { 0.0011f, 1 }, { 0.002001f, 2 }, { 0.001f, 0 }, { 0.0005f, 0 }, { 0, 0 }, { 40, 16 } };
    std::mt19937 random(17);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frequency);
        for (int n = 0; n < 50; n++) {
            MVector3 p = RandomPoint(random, 30);
            double expected = 0, a = 2.0, f = c.frequency;
            // The absolute value is taken per octave, before adding, so octaves cannot cancel each
            // other.
            for (int octave = 0; octave < c.octaves; octave++, a *= 0.5, f *= 0.5)
                expected += std::fabs(Mr_Noise(p, static_cast<float>(a), static_cast<float>(f)));
            float value = Mr_Turbulence(p, 2.0f, c.frequency);
            ASSERT_NEAR(value, expected, 1e-6);
            ASSERT_GE(value, 0.0f);
            // Amplitudes 2 + 1 + 0.5 and so on stay below 4, twice the starting amplitude.
            ASSERT_LT(value, 4.0f);
        }
    }
}

TEST(Mr_NoiseVector, SamplesShiftedPoints)
{
    std::mt19937 random(23);
    for (int n = 0; n < 100; n++) {
        MVector3 p = RandomPoint(random, 10);
        MVector2 flat(p.x, p.y);
        int32 layer = n % 5 - 2;
        // Dividing by the frequency cancels the later scaling, so layers lie 1.3 lattice units
        // apart at any frequency. The steps in double and the final rounding to float matter,
        // because the results are compared exactly.
        float z = static_cast<float>(static_cast<double>(1.3f) * layer / 0.7f);
        // The shift is added before scaling, so at frequency 0.7 it moves the sample by 11.2
        // lattice units. The y component uses the shift in x, the z component the shift in x and
        // z.
        MVector3 shiftX(p.x + 16, p.y, p.z), shiftXZ(p.x + 16, p.y, p.z + 16);

        MVector3 noise = Mr_NoiseVector(p, 2, 0.7f);
        EXPECT_EQ(noise.x, Mr_Noise(p, 2, 0.7f));
        EXPECT_EQ(noise.y, Mr_Noise(shiftX, 2, 0.7f));
        EXPECT_EQ(noise.z, Mr_Noise(shiftXZ, 2, 0.7f));

        MVector3 turbulence = Mr_TurbulenceVector(p, 2, 0.7f);
        EXPECT_EQ(turbulence.x, Mr_Turbulence(p, 2, 0.7f));
        EXPECT_EQ(turbulence.y, Mr_Turbulence(shiftX, 2, 0.7f));
        EXPECT_EQ(turbulence.z, Mr_Turbulence(shiftXZ, 2, 0.7f));

        MVector2 noise2 = Mr_NoiseVector2D(flat, 2, 0.7f, layer);
        EXPECT_EQ(noise2.x, Mr_Noise(MVector3(p.x, p.y, z), 2, 0.7f));
        EXPECT_EQ(noise2.y, Mr_Noise(MVector3(p.x + 16, p.y, z), 2, 0.7f));

        // The plane is fixed by the starting frequency for every octave.
        MVector2 turbulence2 = Mr_TurbulenceVector2D(flat, 2, 0.7f, layer);
        // The 2D version takes off a fixed 1 whatever the amplitude, so with amplitude 2 the range
        // from 0 up to 4 becomes -1 up to 3.
        EXPECT_EQ(turbulence2.x, Mr_Turbulence(MVector3(p.x, p.y, z), 2, 0.7f) - 1);
        EXPECT_EQ(turbulence2.y, Mr_Turbulence(MVector3(p.x + 16, p.y, z), 2, 0.7f) - 1);
        EXPECT_GE(turbulence2.x, -1.0f);
        EXPECT_LT(turbulence2.x, 3.0f);
    }
    // Layer 0 is the plane z = 0.
    EXPECT_EQ(Mr_NoiseVector2D(MVector2(3, 4), 1, 1, 0).x, Mr_Noise(MVector3(3, 4, 0), 1, 1));
}

TEST(Mr_TurbulenceVector2D, ComponentsCanBeNegative)
{
    std::mt19937 random(31);
    bool sawNegative = false;
    for (int n = 0; n < 500 && !sawNegative; n++) {
        MVector3 p = RandomPoint(random, 40);
        // Turbulence itself is never negative, so a value below zero can only come from the 1
        // taken off. The search stops at the first one.
        sawNegative = Mr_TurbulenceVector2D(MVector2(p.x, p.y), 1, 1, 1).x < 0;
    }
    EXPECT_TRUE(sawNegative);
}

/*
 * Compares four interpolation functions with values worked out from their cubic curves, then
 * checks wider properties over random points and a fine grid of positions. Mr_Slerp also serves as
 * the reference for Mr_Cerp, whose curve becomes the same smooth step when both normals point
 * straight up.
 */
#include "imaging/Interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

TEST(Mr_Slerp, FollowsTheSmoothStepWithoutClamping)
{
    // The expected values follow from + (to - from) * t * t * (3 - 2t). For t = 0.25 that is
    // 0.0625 * 2.5 = 0.15625, and for t = 2 it is 4 * -1 = -4, which a clamped t would turn into
    // 1.
    const struct {
        float t, from, to, expected;
    } cases[] = { { 0.25f, 0, 1, 0.15625f }, { 0.5f, 2, 4, 3 }, { 2, 0, 1, -4 }, { -1, 0, 1, 5 }, { 0, 7, 9, 7 }, { 1, 7, 9, 9 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_FLOAT_EQ(Mr_Slerp(c.t, c.from, c.to), c.expected);
    }
}

TEST(Mr_SplineInterp, UsesOnlyTheYOfTheMiddlePoints)
{
    // Both pairs have y = 1 and very different x, so equal results show that the x is ignored. At
    // 0.5 the two middle weights are 0.375 each, giving 0.75.
    const MVector2 middles[][2] = { { { 0.3f, 1 }, { 0.6f, 1 } }, { { -5, 1 }, { 40, 1 } } };
    for (const auto& middle : middles) {
        SCOPED_TRACE(middle[0].x);
        EXPECT_FLOAT_EQ(Mr_SplineInterp(0.5f, { 0, 0 }, middle[0], middle[1], { 1, 0 }), 0.75f);
        EXPECT_FLOAT_EQ(Mr_SplineInterp(0.25f, { 0, 0 }, middle[0], middle[1], { 1, 0 }), 0.5625f);
    }
    // The first and last points share x = 1, so the span to divide by is zero and the result is
    // not finite.
    EXPECT_FALSE(std::isfinite(Mr_SplineInterp(0.5f, { 1, 0 }, { 0, 1 }, { 0, 1 }, { 1, 2 })));
}

TEST(Mr_SplineInterp2, UsesHandlesOfThreeTenths)
{
    const MVector2 p0(0, 0), p1(1, 1), p2(2, 2), p3(3, 3);
    EXPECT_NEAR(Mr_SplineInterp2(1.5f, p0, p1, p2, p3), 1.5f, 1e-6);
    // A quarter of the way along, the weights are 0.421875, 0.421875, 0.140625 and 0.015625. With
    // y values 1, 1.3, 1.7 and 2 they add up to 1.240625.
    EXPECT_NEAR(Mr_SplineInterp2(1.25f, p0, p1, p2, p3), 1.240625f, 1e-6);

    // The segment's ends, whatever the neighbours.
    std::mt19937 random(8);
    std::uniform_real_distribution<float> coordinate(-10, 10);
    for (int n = 0; n < 100; n++) {
        MVector2 a(coordinate(random), coordinate(random)), b(coordinate(random), coordinate(random));
        // Adding 1, 2 or 3 to b.x keeps the segment at least one unit wide and running forward.
        // The outer points a and d may lie anywhere.
        MVector2 c(b.x + 1 + n % 3, coordinate(random)), d(coordinate(random), coordinate(random));
        ASSERT_NEAR(Mr_SplineInterp2(b.x, a, b, c, d), b.y, 1e-5);
        ASSERT_NEAR(Mr_SplineInterp2(c.x, a, b, c, d), c.y, 1e-5);
    }
    // Coincident neighbours normalise to (0, 1) rather than dividing by 0.
    EXPECT_TRUE(std::isfinite(Mr_SplineInterp2(0.5f, { 1, 1 }, { 0, 0 }, { 1, 1 }, { 0, 0 })));
}

TEST(Mr_Cerp, SolvesTheCurveForItsAbscissa)
{
    const MVector2 up(0, 1), none(0, 0), sideways(1, 0);
    // Upright normals make x equal t, so the result is the smooth step. Zero normals put x and y
    // on the same smooth step, so the result is pos itself. Sideways normals make y equal t, and
    // 0.3264 is where the smooth step reaches 0.25.
    const struct {
        const char* name;
        float pos, from, to;
        MVector2 fromNormal, toNormal;
        float expected, tolerance;
    } cases[] = {
        { "middle, no halving", 0.5f, 0, 1, up, up, 0.5f, 1e-6f },
        { "one halving step", 0.25f, 0, 1, up, up, 0.15625f, 1e-6f },
        { "straight line", 0.25f, 0, 1, none, none, 0.2499f, 1e-4f },
        { "vertical handles", 0.25f, 0, 1, sideways, sideways, 0.3264f, 1e-4f },
        { "start", 0, 0, 1, up, up, 0, 1e-4f },
        { "end", 1, 0, 1, up, up, 1, 1e-4f },
        { "flat", 0.5f, 2, 2, up, up, 2, 1e-6f },
        // The curve never reaches these: the search ends at the nearer end.
        { "beyond the end", 3, 0, 1, up, up, 1, 1e-4f },
        { "before the start", -2, 5, 1, up, up, 5, 1e-4f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Mr_Cerp(c.pos, c.from, c.to, c.fromNormal, c.toNormal), c.expected, c.tolerance);
    }
    // A NaN pos stops at once at t = 0.5.
    EXPECT_FLOAT_EQ(Mr_Cerp(NAN, 0, 1, up, up), 0.5f);
}

TEST(Mr_Cerp, WithUprightNormalsFollowsTheSmoothStep)
{
    for (int n = 0; n <= 100; n++) {
        float pos = n / 100.0f;
        // From -3 to 7 the step climbs at most 15 per unit of pos, so 0.01 allows the search to
        // miss t by about 0.0007.
        ASSERT_NEAR(Mr_Cerp(pos, -3, 7, { 0, 1 }, { 0, 1 }), Mr_Slerp(pos, -3, 7), 0.01) << "pos " << pos;
    }
}

TEST(Mr_Cerp, StaysBetweenItsEndsForAnyNormals)
{
    const uint32_t seed = 12;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> component(-1, 1);
    for (int n = 0; n < 2000; n++) {
        MVector2 a(component(random), component(random)), b(component(random), component(random));
        // The remainder runs from 0 to 100, so pos covers both ends exactly as well as the
        // hundredths between.
        float pos = (n % 101) / 100.0f;
        float value = Mr_Cerp(pos, 0, 1, a, b);
        // The handles are a third long at most, so the curve leaves the
        // ends' band by less than that.
        ASSERT_TRUE(value > -0.34f && value < 1.34f) << "seed " << seed << " case " << n << " value " << value;
    }
}

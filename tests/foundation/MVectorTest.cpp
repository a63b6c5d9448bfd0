/*
 * Checks the two- and three-component vectors and the bounding box that gathers points. Ordinary
 * results are compared within a tolerance, but the rotation cache is tested bit by bit, because a
 * reused cosine and sine differ from fresh ones only in the last digits. That cache is shared by
 * the whole process, so the order of the Rotate calls within a test matters, and the check of its
 * initial contents runs in a process of its own.
 */
#include "foundation/MBBox.h"
#include "foundation/MVector2.h"
#include "foundation/MVector3.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

const float kPi = 3.14159265358979f;
const float kTolerance = 1e-6f;

void ExpectNear(const MVector3& v, float x, float y, float z, float tolerance = kTolerance)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

void ExpectNear(const MVector2& v, float x, float y, float tolerance = kTolerance)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
}

// Compares the raw bytes, so a difference in the last bit counts and 0 differs from -0. ExpectNear
// would hide the effects the cache test looks for.
bool SameBits(const MVector3& a, const MVector3& b)
{
    return memcmp(&a, &b, sizeof(a)) == 0;
}

} // namespace

TEST(MVector, ArithmeticAndLengths)
{
    MVector3 v(3, 4, 12);
    // 9 + 16 + 144 = 169, whose root is exactly 13, so plain equality holds in float.
    EXPECT_EQ(v.Mag(), 13.0f);
    EXPECT_EQ(v.SquaredMag(), 169.0f);
    EXPECT_EQ(v.Dot(MVector3(1, 2, 3)), 47.0f);
    ExpectNear(v + MVector3(1, 1, 1), 4, 5, 13);
    ExpectNear(v - MVector3(1, 1, 1), 2, 3, 11);
    ExpectNear(v * 2, 6, 8, 24);
    ExpectNear(2 * v, 6, 8, 24);
    ExpectNear(v / 2, 1.5f, 2, 6);

    MVector2 w(4, 8);
    // The free division divides the vector's components by the number.
    ExpectNear(2 / w, 2, 4);
    ExpectNear(w / 2, 2, 4);
    ExpectNear(2 * w, 8, 16);
    EXPECT_EQ(w.Dot(MVector2(1, 0.5f)), 8.0f);
    EXPECT_EQ(MVector2(3, 4).Mag(), 5.0f);

    // The in-place forms change the vector and return the new value.
    MVector3 u(1, 2, 3);
    // These lines form a chain in which one result is the next start: (1,2,3), (2,3,4), (0,1,2),
    // (0,3,6) and back to (0,1,2).
    ExpectNear(u += MVector3(1, 1, 1), 2, 3, 4);
    ExpectNear(u -= MVector3(2, 2, 2), 0, 1, 2);
    ExpectNear(u *= 3, 0, 3, 6);
    ExpectNear(u /= 3, 0, 1, 2);
    ExpectNear(u, 0, 1, 2);
    // The call operator sets the components and hands back the changed vector.
    ExpectNear(u(7, 8, 9), 7, 8, 9);
    MVector2 t(1, 2);
    ExpectNear(t += MVector2(1, 1), 2, 3);
    ExpectNear(t -= MVector2(2, 2), 0, 1);
    ExpectNear(t *= 4, 0, 4);
    ExpectNear(t /= 2, 0, 2);
    ExpectNear(t(5, 6), 5, 6);

    ExpectNear(MVector3(1, 0, 0).Cross(MVector3(0, 1, 0)), 0, 0, 1);
    ExpectNear(MVector3(0, 1, 0).Cross(MVector3(1, 0, 0)), 0, 0, -1);
}

TEST(MVector, NormMultipliesByTheReciprocalOfTheLength)
{
    ExpectNear(MVector2(3, 4).Norm(), 0.6f, 0.8f);
    // Exact equality on purpose: the expected value follows the same two roundings, first of 1/5
    // and then of the product, which a direct 3/5 need not match.
    EXPECT_EQ(MVector2(3, 4).Norm().x, 3.0f * (1.0f / 5.0f));
    // A zero vector has no direction, so the unit vector of the last axis is returned instead of
    // dividing by zero.
    ExpectNear(MVector2(0, 0).Norm(), 0, 1);
    ExpectNear(MVector3(0, 0, 0).Norm(), 0, 0, 1);
    MVector3 zero(0, 0, 0);
    ExpectNear(zero.NormMe(), 0, 0, 1);
    ExpectNear(zero, 0, 0, 1);
    MVector3 v(0, 3, 4);
    ExpectNear(v.Norm(), 0, 0.6f, 0.8f);
    // Norm returns a new vector, whereas NormMe above changed its own.
    ExpectNear(v, 0, 3, 4);
    // 1/3 rounded to float, times 3, is not 1 in float arithmetic.
    MVector3 three(3, 0, 0);
    EXPECT_EQ(three.Norm().x, 3.0f * (1.0f / 3.0f));
    MVector2 flat(0, 5);
    flat.NormMe();
    ExpectNear(flat, 0, 1);
}

TEST(MVector, RotationsAreRightHanded)
{
    struct Case {
        const char* name;
        MVector3 start;
        // The "axis 3" row casts a value that is none of the three axes; such a turn leaves the
        // vector as it was.
        Mt_axis axis;
        float angle;
        MVector3 expected;
    };
    // clang-format off
    Case cases[] = {
        { "x to y about z", MVector3(1, 0, 0), Mt_zAxis, kPi / 2, MVector3(0, 1, 0) },
        { "y to z about x", MVector3(0, 1, 0), Mt_xAxis, kPi / 2, MVector3(0, 0, 1) },
        { "z to x about y", MVector3(0, 0, 1), Mt_yAxis, kPi / 2, MVector3(1, 0, 0) },
        { "x about x",      MVector3(1, 0, 0), Mt_xAxis, 1.0f,    MVector3(1, 0, 0) },
        { "axis 3",         MVector3(1, 2, 3), Mt_axis(3), 1.0f,  MVector3(1, 2, 3) },
        { "z half turn",    MVector3(1, 2, 3), Mt_zAxis, kPi,     MVector3(-1, -2, 3) },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rotate works in place and the row is const, so a copy is turned.
        MVector3 v = c.start;
        v.Rotate(c.axis, c.angle);
        ExpectNear(v, c.expected.x, c.expected.y, c.expected.z);
    }
    MVector2 w(1, 0);
    w.Rotate(kPi / 2);
    ExpectNear(w, 0, 1);
    w.Rotate(-kPi / 2);
    ExpectNear(w, 1, 0);
}

TEST(MVector, RotationCacheKeepsCosineAndSineForNearbyAngles)
{
    // A fresh computation for each angle, as the cache would give it.
    auto rotated = [](Mt_axis axis, float angle) {
        // The cosine and sine are taken in double and then rounded to float. Another order of
        // rounding could change the last bit and fail SameBits.
        float c = float(std::cos(double(angle)));
        float s = float(std::sin(double(angle)));
        MVector3 v(0.3f, 0.7f, 0.9f);
        // About x, y and z mix while x stays; the other branch serves the y axis, the only other
        // one used in this test.
        if (axis == Mt_xAxis)
            return MVector3(v.x, c * v.y - s * v.z, c * v.z + s * v.y);
        return MVector3(c * v.x + s * v.z, v.y, c * v.z - s * v.x);
    };
    const float nearby = 0.5000005f;
    // If both angles gave the same bits, the checks below could not tell a kept cosine from a
    // fresh one.
    ASSERT_NE(rotated(Mt_xAxis, 0.5f).y, rotated(Mt_xAxis, nearby).y);

    MVector3 first(0.3f, 0.7f, 0.9f);
    first.Rotate(Mt_xAxis, 0.5f);
    EXPECT_TRUE(SameBits(first, rotated(Mt_xAxis, 0.5f)));
    MVector3 second(0.3f, 0.7f, 0.9f);
    // The angle is only 5e-7 away from the last one on the same axis, so the values of 0.5 are
    // used again.
    second.Rotate(Mt_xAxis, nearby);
    EXPECT_TRUE(SameBits(second, rotated(Mt_xAxis, 0.5f))) << "the cosine and sine of 0.5 are kept";

    // A new axis recomputes, even for an angle within the tolerance.
    MVector3 third(0.3f, 0.7f, 0.9f);
    third.Rotate(Mt_yAxis, 0.5f);
    EXPECT_TRUE(SameBits(third, rotated(Mt_yAxis, 0.5f)));
    MVector3 fourth(0.3f, 0.7f, 0.9f);
    // The turn about y replaced the values kept for x, so this one computes from the nearby angle
    // itself, unlike the second turn.
    fourth.Rotate(Mt_xAxis, nearby);
    EXPECT_TRUE(SameBits(fourth, rotated(Mt_xAxis, nearby)));

    // The last angle is stored on every call: creeping by less than the
    // tolerance keeps the first cosine and sine however far it goes.
    MVector3 anchor(0.3f, 0.7f, 0.9f);
    anchor.Rotate(Mt_xAxis, 1.0f);
    MVector3 crept;
    float angle = 1.0f;
    for (int i = 0; i < 20; i++) {
        // Three float steps just above 1 add about 3.6e-7, small enough to keep the cache. Twenty
        // rounds add up to about 7.2e-6.
        angle = std::nextafter(std::nextafter(std::nextafter(angle, 2.0f), 2.0f), 2.0f);
        crept = MVector3(0.3f, 0.7f, 0.9f);
        crept.Rotate(Mt_xAxis, angle);
    }
    // Makes sure the total drift is large enough that a comparison with the starting angle of 1
    // would have recomputed.
    ASSERT_GT(angle - 1.0f, 1e-6f);
    EXPECT_TRUE(SameBits(crept, rotated(Mt_xAxis, 1.0f)));

    // The two-component cache behaves alike.
    MVector2 a(1, 0);
    a.Rotate(0.25f);
    MVector2 b(1, 0);
    b.Rotate(0.2500004f);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    MVector2 c(1, 0);
    // 0.01 away from the last angle is far enough to recompute, so the sine changes.
    c.Rotate(0.26f);
    EXPECT_NE(a.y, c.y);
}

TEST(MVector, OrthogonalsFormARightHandedSet)
{
    const float h = 0.70710678f;
    const float third = 0.57735027f;
    // In the rows with a nonzero v, a has -1 in the two components beside the largest, and that
    // one is solved for a zero dot product before scaling to length 1: (0,2,2) gives (-1,1,-1) /
    // sqrt(3). On a tie the earlier axis counts as largest. The expected b is a cross v, scaled to
    // length 1.
    struct Case {
        const char* name;
        MVector3 v;
        MVector3 a;
        MVector3 b;
    };
    // clang-format off
    Case cases[] = {
        { "zero",        MVector3(0, 0, 0), MVector3(1, 0, 0),  MVector3(0, 1, 0) },
        { "x",           MVector3(1, 0, 0), MVector3(0, -h, -h), MVector3(0, -h, h) },
        { "z",           MVector3(0, 0, 1), MVector3(-h, -h, 0), MVector3(-h, h, 0) },
        { "x tie wins",   MVector3(1, 1, 0), MVector3(third, -third, -third), MVector3(0.40824829f, -0.40824829f, 0.81649658f) },
        { "y tie over z", MVector3(0, 2, 2), MVector3(-third, third, -third), MVector3(0.81649658f, 0.40824829f, -0.40824829f) },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MVector3 a;
        MVector3 b;
        c.v.GetOrthogonals(&a, &b);
        ExpectNear(a, c.a.x, c.a.y, c.a.z, 1e-5f);
        ExpectNear(b, c.b.x, c.b.y, c.b.z, 1e-5f);
        // Any vector has a zero dot product with the zero vector, so only the table's fixed
        // answer, the x and y axes, says something there.
        if (c.v.SquaredMag() > 0) {
            EXPECT_NEAR(a.Dot(c.v), 0, 1e-5f);
            EXPECT_NEAR(b.Dot(c.v), 0, 1e-5f);
            EXPECT_NEAR(a.Dot(b), 0, 1e-5f);
        }
    }
    MVector2 out;
    // A quarter turn counterclockwise: (2,3) becomes (-3,2), and -6 + 6 = 0.
    MVector2(2, 3).GetOrthogonal(&out);
    ExpectNear(out, -3, 2);
}

TEST(MBBox, AccumulatesFromTheClearedBounds)
{
    MBBox box;
    // Clear sets min to 1000000 and max to -1000000, so the first ordinary point replaces both.
    box.Clear();
    EXPECT_TRUE(box.empty);
    MVector3 p(2, 3, 4);
    box.AccumulatePoint(p);
    ExpectNear(box.min, 2, 3, 4);
    ExpectNear(box.max, 2, 3, 4);
    EXPECT_FALSE(box.empty);
    box.AccumulatePoint(MVector3(-1, 5, 4));
    ExpectNear(box.min, -1, 3, 4);
    ExpectNear(box.max, 2, 5, 4);

    box.Clear();
    MVector2 flat(2, 3);
    // A flat point has no z, so the z bounds keep their cleared values while empty still turns
    // false.
    box.AccumulatePoint(flat);
    ExpectNear(box.min, 2, 3, 1000000);
    ExpectNear(box.max, 2, 3, -1000000);
    EXPECT_FALSE(box.empty);

    box.Clear();
    // The first point lies beyond the cleared minimum of 1000000, so x raises max but does not
    // lower min.
    box.AccumulatePoint(MVector3(2000000, 0, 0));
    EXPECT_EQ(box.min.x, 1000000.0f);
    EXPECT_EQ(box.max.x, 2000000.0f);
}

TEST(MVector, RotationCachesStartWithTheirInitialValues)
{
    // The caches are process-wide, so the check runs in a fresh process:
    // the thread-safe death-test style starts the test binary anew.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from its start, so a Rotate placed before this statement
    // would disturb the initial values there too. The result comes back as the exit code, and the
    // empty pattern accepts any error output.
    EXPECT_EXIT(
        {
            // Angle 0 with cosine 1 and sine 0: a turn within the tolerance
            // of 0 leaves the vector exactly as it was.
            MVector2 w(0.3f, 0.7f);
            w.Rotate(5e-7f);
            // Axis x, angle 1000000, cosine and sine 0: a turn by that very
            // angle about x keeps them and flattens y and z to 0.
            MVector3 v(1, 2, 3);
            v.Rotate(Mt_xAxis, 1000000.0f);
            bool fresh = w.x == 0.3f && w.y == 0.7f && v.x == 1 && v.y == 0 && v.z == 0;
            exit(fresh ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The curves are evaluated in double on small local vectors rather than on
// MVector2 and MVector3, whose arithmetic rounds every step to float.

#include "imaging/Interpolation.h"

#include <cmath>

namespace {

struct Vec {
    double x, y, z;

    Vec operator+(const Vec& w) const { return { x + w.x, y + w.y, z + w.z }; }
    Vec operator-(const Vec& w) const { return { x - w.x, y - w.y, z - w.z }; }
    Vec operator*(double s) const { return { x * s, y * s, z * s }; }
    double Dot(const Vec& w) const { return x * w.x + y * w.y + z * w.z; }
    double Mag() const { return std::sqrt(Dot(*this)); }
    Vec Cross(const Vec& w) const { return { y * w.z - z * w.y, z * w.x - x * w.z, x * w.y - y * w.x }; }
    // The unit vector along this one; `zero` stands in for a zero vector.
    Vec Norm(const Vec& zero) const
    {
        double length = Mag();
        return length > 0 ? *this * (1.0 / length) : zero;
    }
};

constexpr Vec kUp2 = { 0, 1, 0 };
constexpr Vec kUp3 = { 0, 0, 1 };

Vec Planar(MVector2 v)
{
    return { v.x, v.y, 0 };
}

double Bernstein(double t, double c0, double c1, double c2, double c3)
{
    double u = 1 - t;
    return u * u * u * c0 + 3 * t * u * u * c1 + 3 * t * t * u * c2 + t * t * t * c3;
}

// Enough halvings to pin t to the last bit of a double; only a pos the curve
// cannot reach gets this far.
constexpr int kMaxHalvings = 64;

} // namespace

float Mr_Slerp(float t, float from, float to)
{
    double s = 3.0 * t * t - 2.0 * t * t * t;
    return static_cast<float>(from + s * (static_cast<double>(to) - from));
}

float Mr_SplineInterp(float pos, MVector2 p0, MVector2 p1, MVector2 p2, MVector2 p3)
{
    double t = (static_cast<double>(pos) - p0.x) / (static_cast<double>(p3.x) - p0.x);
    return static_cast<float>(Bernstein(t, p0.y, p1.y, p2.y, p3.y));
}

float Mr_SplineInterp2(float pos, MVector2 p0, MVector2 p1, MVector2 p2, MVector2 p3)
{
    Vec a = Planar(p0), b = Planar(p1), c = Planar(p2), d = Planar(p3);
    Vec d1 = (c - a).Norm(kUp2);
    Vec d2 = (b - d).Norm(kUp2);
    double m = (c - b).Mag();
    // Handles of 0.3 of the segment, not a third.
    Vec q1 = b + d1 * m * 0.3f;
    Vec q2 = c + d2 * m * 0.3f;
    double t = (static_cast<double>(pos) - p1.x) / (static_cast<double>(p2.x) - p1.x);
    return static_cast<float>(Bernstein(t, b.y, q1.y, q2.y, c.y));
}

float Mr_Cerp(float pos, float from, float to, MVector2 fromNormal, MVector2 toNormal)
{
    Vec P0 = { 0, from, 0 }, P3 = { 1, to, 0 };
    Vec N0 = Planar(fromNormal), N1 = Planar(toNormal);
    if (N0.Mag() < 0.000001f)
        N0 = { N1.y, -N1.x, 0 };
    if (N1.Mag() < 0.000001f)
        N1 = { N0.y, -N0.x, 0 };
    N0 = N0.Norm(kUp3);
    N1 = N1.Norm(kUp3);
    Vec D = P3 - P0;

    // Each handle is perpendicular to its end's normal, on the side facing
    // the other end, and never reaches outside 0 to 1 in x, so X(t) rises
    // monotonically.
    Vec h0 = D.Cross(N0).Cross(N0).Norm(kUp3);
    if (D.Dot(h0) < 0)
        h0 = h0 * -1.0;
    Vec Q1 = P0 + h0 * 0.3333f;
    if (Q1.x < P0.x)
        Q1.x = P0.x;
    Vec h1 = D.Cross(N1).Cross(N1).Norm(kUp3);
    if (D.Dot(h1) > 0)
        h1 = h1 * -1.0;
    Vec Q2 = P3 + h1 * 0.3333f;
    if (Q2.x > P3.x)
        Q2.x = P3.x;

    double t = 0.5, step = 0.25;
    double X = Bernstein(t, P0.x, Q1.x, Q2.x, P3.x);
    // A NaN pos fails the test at once and ends with t = 0.5.
    for (int n = 0; n < kMaxHalvings && std::fabs(X - pos) > 0.0001f; n++) {
        t = X > pos ? t - step : t + step;
        step *= 0.5;
        X = Bernstein(t, P0.x, Q1.x, Q2.x, P3.x);
    }
    return static_cast<float>(Bernstein(t, P0.y, Q1.y, Q2.y, P3.y));
}

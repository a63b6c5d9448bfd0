// MVector3: a three-component single-precision vector, passed and returned by
// value. The components are public. Lengths and products are computed in
// float and rounded to float.
//
// Rotate keeps the axis, angle, cosine and sine it last used in one
// process-wide cache shared by every MVector3; the cache is not locked, so
// rotations on different threads at once may use each other's cosine and
// sine (never torn values of one component).

#pragma once

#include "foundation/Mt_axis.h"

class MVector3 {
public:
    MVector3()
        : x(0)
        , y(0)
        , z(0)
    {
    }
    MVector3(float x, float y, float z)
        : x(x)
        , y(y)
        , z(z)
    {
    }

    MVector3 operator()(float newX, float newY, float newZ);

    MVector3 operator+(const MVector3& w) const;
    MVector3 operator-(const MVector3& w) const;
    MVector3 operator+=(const MVector3& w);
    MVector3 operator-=(const MVector3& w);
    MVector3 operator*(float s) const;
    MVector3 operator/(float s) const;
    MVector3 operator*=(float s);
    MVector3 operator/=(float s);

    float Dot(const MVector3& w) const;
    float SquaredMag() const;
    float Mag() const;
    // v times the reciprocal of its length; (0, 0, 1) when the length is 0.
    MVector3 Norm() const;
    MVector3 NormMe();

    MVector3 Cross(const MVector3& w) const;
    // Right-handed rotation of v about one coordinate axis; any other axis
    // value leaves v unchanged.
    void Rotate(Mt_axis axis, float angle);
    // Two unit vectors perpendicular to v and to each other, such that a, v,
    // b form a right-handed set.
    void GetOrthogonals(MVector3* a, MVector3* b) const;

    float x;
    float y;
    float z;
};

MVector3 operator*(float s, const MVector3& w);
// Each component of w divided by s, the same as w / s.
MVector3 operator/(float s, const MVector3& w);

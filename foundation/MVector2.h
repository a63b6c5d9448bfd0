// MVector2: a two-component single-precision vector, passed and returned by
// value. The components are public. Lengths and products are computed in
// float and rounded to float.
//
// Rotate keeps the cosine and sine of the angle it last used in one
// process-wide cache shared by every MVector2; the cache is not locked, so
// rotations on different threads at once may use each other's cosine and
// sine (never torn values of one component).

#pragma once

class MVector2 {
public:
    MVector2()
        : x(0)
        , y(0)
    {
    }
    MVector2(float x, float y)
        : x(x)
        , y(y)
    {
    }

    MVector2 operator()(float newX, float newY);

    MVector2 operator+(const MVector2& w) const;
    MVector2 operator-(const MVector2& w) const;
    MVector2 operator+=(const MVector2& w);
    MVector2 operator-=(const MVector2& w);
    MVector2 operator*(float s) const;
    MVector2 operator/(float s) const;
    MVector2 operator*=(float s);
    MVector2 operator/=(float s);

    float Dot(const MVector2& w) const;
    float SquaredMag() const;
    float Mag() const;
    // v times the reciprocal of its length; (0, 1) when the length is 0.
    MVector2 Norm() const;
    MVector2 NormMe();

    // Turns v by angle radians, the x axis towards the y axis.
    void Rotate(float angle);
    // v turned by a quarter turn in the positive direction: (-y, x).
    void GetOrthogonal(MVector2* out) const;

    float x;
    float y;
};

MVector2 operator*(float s, const MVector2& w);
// Each component of w divided by s, the same as w / s.
MVector2 operator/(float s, const MVector2& w);

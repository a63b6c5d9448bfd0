#include "foundation/MVector2.h"

#include <atomic>
#include <cmath>

namespace {

// The cosine and sine of the angle last used by Rotate. Each value is an
// atomic of its own: threads that rotate at once may mix each other's
// values, as the cache has always allowed, but never see a torn float.
std::atomic<float> sLastAngle { 0.0f };
std::atomic<float> sCosine { 1.0f };
std::atomic<float> sSine { 0.0f };

const float kAngleTolerance = 1e-6f;

} // namespace

MVector2 MVector2::operator()(float newX, float newY)
{
    x = newX;
    y = newY;
    return *this;
}

MVector2 MVector2::operator+(const MVector2& w) const
{
    return MVector2(x + w.x, y + w.y);
}

MVector2 MVector2::operator-(const MVector2& w) const
{
    return MVector2(x - w.x, y - w.y);
}

MVector2 MVector2::operator+=(const MVector2& w)
{
    x += w.x;
    y += w.y;
    return *this;
}

MVector2 MVector2::operator-=(const MVector2& w)
{
    x -= w.x;
    y -= w.y;
    return *this;
}

MVector2 MVector2::operator*(float s) const
{
    return MVector2(s * x, s * y);
}

MVector2 MVector2::operator/(float s) const
{
    return MVector2(x / s, y / s);
}

MVector2 MVector2::operator*=(float s)
{
    x *= s;
    y *= s;
    return *this;
}

MVector2 MVector2::operator/=(float s)
{
    x /= s;
    y /= s;
    return *this;
}

float MVector2::Dot(const MVector2& w) const
{
    return x * w.x + y * w.y;
}

float MVector2::SquaredMag() const
{
    return x * x + y * y;
}

float MVector2::Mag() const
{
    return float(std::sqrt(double(SquaredMag())));
}

MVector2 MVector2::Norm() const
{
    MVector2 result(*this);
    return result.NormMe();
}

MVector2 MVector2::NormMe()
{
    float length = Mag();
    if (length == 0.0f)
        return (*this)(0.0f, 1.0f);
    float reciprocal = 1.0f / length;
    x *= reciprocal;
    y *= reciprocal;
    return *this;
}

void MVector2::Rotate(float angle)
{
    // Recompute unless the angle is within the tolerance of the last one;
    // a NaN angle, which compares with nothing, always recomputes.
    float difference = angle - sLastAngle.load(std::memory_order_relaxed);
    if (!(difference <= kAngleTolerance && difference >= -kAngleTolerance)) {
        sCosine.store(float(std::cos(double(angle))), std::memory_order_relaxed);
        sSine.store(float(std::sin(double(angle))), std::memory_order_relaxed);
    }
    sLastAngle.store(angle, std::memory_order_relaxed);

    float c = sCosine.load(std::memory_order_relaxed);
    float s = sSine.load(std::memory_order_relaxed);
    float oldX = x;
    x = c * oldX - s * y;
    y = c * y + s * oldX;
}

void MVector2::GetOrthogonal(MVector2* out) const
{
    out->x = -y;
    out->y = x;
}

MVector2 operator*(float s, const MVector2& w)
{
    return w * s;
}

MVector2 operator/(float s, const MVector2& w)
{
    return w / s;
}

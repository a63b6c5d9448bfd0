#include "foundation/MVector3.h"

#include <atomic>
#include <cmath>

namespace {

// The axis, angle, cosine and sine last used by Rotate. Each value is an
// atomic of its own: threads that rotate at once may mix each other's
// values, as the cache has always allowed, but never see a torn float. The
// first angle is far from any that a caller uses, so the first rotation
// always computes its cosine and sine.
std::atomic<int> sLastAxis { Mt_xAxis };
std::atomic<float> sLastAngle { 1000000.0f };
std::atomic<float> sCosine { 0.0f };
std::atomic<float> sSine { 0.0f };

const float kAngleTolerance = 1e-6f;

} // namespace

MVector3 MVector3::operator()(float newX, float newY, float newZ)
{
    x = newX;
    y = newY;
    z = newZ;
    return *this;
}

MVector3 MVector3::operator+(const MVector3& w) const
{
    return MVector3(x + w.x, y + w.y, z + w.z);
}

MVector3 MVector3::operator-(const MVector3& w) const
{
    return MVector3(x - w.x, y - w.y, z - w.z);
}

MVector3 MVector3::operator+=(const MVector3& w)
{
    x += w.x;
    y += w.y;
    z += w.z;
    return *this;
}

MVector3 MVector3::operator-=(const MVector3& w)
{
    x -= w.x;
    y -= w.y;
    z -= w.z;
    return *this;
}

MVector3 MVector3::operator*(float s) const
{
    return MVector3(s * x, s * y, s * z);
}

MVector3 MVector3::operator/(float s) const
{
    return MVector3(x / s, y / s, z / s);
}

MVector3 MVector3::operator*=(float s)
{
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

MVector3 MVector3::operator/=(float s)
{
    x /= s;
    y /= s;
    z /= s;
    return *this;
}

float MVector3::Dot(const MVector3& w) const
{
    return x * w.x + y * w.y + z * w.z;
}

float MVector3::SquaredMag() const
{
    return x * x + y * y + z * z;
}

float MVector3::Mag() const
{
    return float(std::sqrt(double(SquaredMag())));
}

MVector3 MVector3::Norm() const
{
    MVector3 result(*this);
    return result.NormMe();
}

MVector3 MVector3::NormMe()
{
    float length = Mag();
    if (length == 0.0f)
        return (*this)(0.0f, 0.0f, 1.0f);
    float reciprocal = 1.0f / length;
    x *= reciprocal;
    y *= reciprocal;
    z *= reciprocal;
    return *this;
}

MVector3 MVector3::Cross(const MVector3& w) const
{
    return MVector3(y * w.z - z * w.y, z * w.x - x * w.z, x * w.y - y * w.x);
}

void MVector3::Rotate(Mt_axis axis, float angle)
{
    // Recompute on a new axis or unless the angle is within the tolerance of
    // the last one; a NaN angle, which compares with nothing, always
    // recomputes. The last angle is stored on every call, so an angle that
    // creeps by less than the tolerance keeps an earlier cosine and sine.
    float difference = angle - sLastAngle.load(std::memory_order_relaxed);
    if (axis != sLastAxis.load(std::memory_order_relaxed)
        || !(difference <= kAngleTolerance && difference >= -kAngleTolerance)) {
        sCosine.store(float(std::cos(double(angle))), std::memory_order_relaxed);
        sSine.store(float(std::sin(double(angle))), std::memory_order_relaxed);
    }
    sLastAxis.store(axis, std::memory_order_relaxed);
    sLastAngle.store(angle, std::memory_order_relaxed);

    float c = sCosine.load(std::memory_order_relaxed);
    float s = sSine.load(std::memory_order_relaxed);
    float oldX = x;
    float oldY = y;
    switch (axis) {
    case Mt_xAxis:
        y = c * oldY - s * z;
        z = c * z + s * oldY;
        break;
    case Mt_yAxis:
        x = c * oldX + s * z;
        z = c * z - s * oldX;
        break;
    case Mt_zAxis:
        x = c * oldX - s * oldY;
        y = c * oldY + s * oldX;
        break;
    default:
        break;
    }
}

void MVector3::GetOrthogonals(MVector3* a, MVector3* b) const
{
    if (x == 0.0f && y == 0.0f && z == 0.0f) {
        (*a)(1.0f, 0.0f, 0.0f);
        (*b)(0.0f, 1.0f, 0.0f);
        return;
    }
    float absX = std::fabs(x);
    float absY = std::fabs(y);
    float absZ = std::fabs(z);
    MVector3 first;
    if (absX >= absY && absX >= absZ)
        first = MVector3((y + z) / x, -1.0f, -1.0f);
    else if (absY >= absX && absY >= absZ)
        first = MVector3(-1.0f, (x + z) / y, -1.0f);
    else
        first = MVector3(-1.0f, -1.0f, (x + y) / z);
    first.NormMe();
    MVector3 second = first.Cross(*this);
    second.NormMe();
    *a = first;
    *b = second;
}

MVector3 operator*(float s, const MVector3& w)
{
    return w * s;
}

MVector3 operator/(float s, const MVector3& w)
{
    return w / s;
}

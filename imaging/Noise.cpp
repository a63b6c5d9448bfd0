// The noise table and its trilinear reading.
//
// The table's values come from the platform's rand(): another C library
// gives another, equally valid, field. The values are stored z fastest, so
// consecutive draws fill consecutive z, at ix * 1024 + iy * 32 + iz.

#include "imaging/Noise.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr int kLattice = 32;

float sNoiseTable[kLattice * kLattice * kLattice];
bool sNoiseReady = false;

void BuildNoiseTable()
{
    std::srand(666);
    for (int n = 0; n < kLattice * kLattice * kLattice; n++) {
        int r = std::rand();
        // 2^-31 is exact in float; rand() spans 0 to 2^31 - 1 here.
        sNoiseTable[n] = static_cast<float>(2.0 * r * 4.656613e-10 - 1.0);
    }
    sNoiseReady = true;
}

// The lattice cell of one coordinate: the indices of its two planes, wrapped
// into 0-31, and the fraction of the way across. A negative whole number
// lies at the far side of the cell below it (-2 is cell -3, fraction 1).
struct Cell {
    int i0;
    int i1;
    float fraction;
};

Cell CellOf(float value)
{
    if (value > -1e9f && value < 1e9f) {
        int whole = static_cast<int>(value);
        if (value < 0)
            whole -= 1;
        // Two's complement: the low five bits are the index wrapped into
        // 0-31, also for negative cells.
        int i0 = whole & (kLattice - 1);
        return { i0, (i0 + 1) & (kLattice - 1), static_cast<float>(value - static_cast<double>(whole)) };
    }
    // Beyond the int range: whole numbers already, wrapped in double; the
    // remainder of an integer-valued double by 32 is exact.
    double whole = std::trunc(static_cast<double>(value));
    if (value < 0)
        whole -= 1;
    int i0 = static_cast<int>(std::fmod(whole, kLattice));
    if (i0 < 0)
        i0 += kLattice;
    return { i0, (i0 + 1) % kLattice, static_cast<float>(value - whole) };
}

inline float Lerp(float u, float w, float t)
{
    return u + (w - u) * t;
}

inline float TableAt(int ix, int iy, int iz)
{
    return sNoiseTable[ix * kLattice * kLattice + iy * kLattice + iz];
}

// The plane that the 2-D forms sample, fixed by the starting frequency.
float PlaneOf(int32 layer, float frequency)
{
    return static_cast<float>(static_cast<double>(1.3f) * layer / frequency);
}

} // namespace

float Mr_Noise(MVector3 p, float amplitude, float frequency)
{
    if (!sNoiseReady)
        BuildNoiseTable();
    float X = p.x * frequency + 0.001209f;
    float Y = p.y * frequency + 0.001306f;
    float Z = p.z * frequency + 0.001413f;
    if (!std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z))
        return std::numeric_limits<float>::quiet_NaN();
    Cell cx = CellOf(X), cy = CellOf(Y), cz = CellOf(Z);

    float e00 = Lerp(TableAt(cx.i0, cy.i0, cz.i0), TableAt(cx.i1, cy.i0, cz.i0), cx.fraction);
    float e10 = Lerp(TableAt(cx.i0, cy.i1, cz.i0), TableAt(cx.i1, cy.i1, cz.i0), cx.fraction);
    float e01 = Lerp(TableAt(cx.i0, cy.i0, cz.i1), TableAt(cx.i1, cy.i0, cz.i1), cx.fraction);
    float e11 = Lerp(TableAt(cx.i0, cy.i1, cz.i1), TableAt(cx.i1, cy.i1, cz.i1), cx.fraction);
    float f0 = Lerp(e00, e10, cy.fraction);
    float f1 = Lerp(e01, e11, cy.fraction);
    return Lerp(f0, f1, cz.fraction) * amplitude;
}

MVector3 Mr_NoiseVector(MVector3 p, float amplitude, float frequency)
{
    return MVector3(Mr_Noise(p, amplitude, frequency),
        Mr_Noise(MVector3(p.x + 16.0f, p.y, p.z), amplitude, frequency),
        Mr_Noise(MVector3(p.x + 16.0f, p.y, p.z + 16.0f), amplitude, frequency));
}

MVector2 Mr_NoiseVector2D(MVector2 p, float amplitude, float frequency, int32 layer)
{
    float z = PlaneOf(layer, frequency);
    return MVector2(Mr_Noise(MVector3(p.x, p.y, z), amplitude, frequency),
        Mr_Noise(MVector3(p.x + 16.0f, p.y, z), amplitude, frequency));
}

float Mr_Turbulence(MVector3 p, float amplitude, float frequency)
{
    double sum = 0;
    double a = amplitude;
    double f = frequency;
    while (f > 0.001f) {
        sum += std::fabs(Mr_Noise(p, static_cast<float>(a), static_cast<float>(f)));
        a *= 0.5;
        f *= 0.5;
    }
    return static_cast<float>(sum);
}

MVector3 Mr_TurbulenceVector(MVector3 p, float amplitude, float frequency)
{
    return MVector3(Mr_Turbulence(p, amplitude, frequency),
        Mr_Turbulence(MVector3(p.x + 16.0f, p.y, p.z), amplitude, frequency),
        Mr_Turbulence(MVector3(p.x + 16.0f, p.y, p.z + 16.0f), amplitude, frequency));
}

MVector2 Mr_TurbulenceVector2D(MVector2 p, float amplitude, float frequency, int32 layer)
{
    float z = PlaneOf(layer, frequency);
    float half = amplitude / 2;
    return MVector2(Mr_Turbulence(MVector3(p.x, p.y, z), amplitude, frequency) - half,
        Mr_Turbulence(MVector3(p.x + 16.0f, p.y, z), amplitude, frequency) - half);
}

// The arithmetic keeps float where the stored colour model rounds to float
// (the scaled inputs, the lightness and the channel range used as a
// divisor) and double everywhere else; the mix only decides values that land
// on a half-way point between two bytes.

#include "imaging/HSV.h"

namespace {

// The float nearest to 1/255, slightly above it.
constexpr float kByteScale = 0.003921569f;

// Half away from zero, then clamped into a byte.
unsigned char ToByte(double x)
{
    if (x >= 255.0)
        return 255;
    if (x <= 0.0)
        return 0;
    return static_cast<unsigned char>(static_cast<int>(x + 0.5));
}

} // namespace

void Mr_RGB_to_HSV(unsigned char red, unsigned char green, unsigned char blue, unsigned char* hue, unsigned char* saturation, unsigned char* lightness)
{
    float R = red * kByteScale;
    float G = green * kByteScale;
    float B = blue * kByteScale;

    float max = R > G ? R : G;
    max = B > max ? B : max;
    float min = R < G ? R : G;
    min = B < min ? B : min;

    // Ties go to green over red and blue, and to red over blue.
    enum class Dominant { Red,
        Green,
        Blue };
    Dominant dominant;
    if (B > R && B > G)
        dominant = Dominant::Blue;
    else if (R > G)
        dominant = Dominant::Red;
    else
        dominant = Dominant::Green;

    double L = (static_cast<double>(max) + min) * 0.5;
    float Lf = static_cast<float>(L);
    if (L <= 0) {
        *saturation = 0;
        *lightness = 0;
        return;
    }
    double delta = static_cast<double>(max) - min;
    if (delta <= 0) {
        *saturation = 0;
        *lightness = red;
        return;
    }
    double S = Lf < 0.5f ? delta / (static_cast<double>(max) + min) : delta / (2.0 - max - min);
    float deltaF = static_cast<float>(delta);
    double rc = (static_cast<double>(max) - R) / deltaF;
    double gc = (static_cast<double>(max) - G) / deltaF;
    double bc = (static_cast<double>(max) - B) / deltaF;

    double h6;
    switch (dominant) {
    case Dominant::Red:
        h6 = G == min ? 5 + bc : 1 - gc;
        break;
    case Dominant::Green:
        h6 = B == min ? 1 + rc : 3 - bc;
        break;
    case Dominant::Blue:
    default:
        h6 = R == min ? 3 + gc : 5 - rc;
        break;
    }
    unsigned char h = ToByte(h6 / 6 * 255);
    *hue = h == 255 ? 0 : h;
    *saturation = ToByte(S * 255);
    *lightness = ToByte(static_cast<float>(255 * Lf));
}

void Mr_HSV_to_RGB(unsigned char hue, unsigned char saturation, unsigned char lightness, unsigned char* red, unsigned char* green, unsigned char* blue)
{
    if (hue == 255)
        hue = 0;
    double H = static_cast<double>(hue * kByteScale);
    double S = static_cast<double>(saturation * kByteScale);
    double L = static_cast<double>(lightness * kByteScale);

    double m2 = L < 0.5 ? L + L * S : L + S - L * S;
    if (m2 <= 0) {
        *red = *green = *blue = 0;
        return;
    }
    double m1 = 2 * L - m2;
    double h6 = 6 * H;
    int sector = static_cast<int>(h6);
    double f = h6 - sector;
    double rise = m1 + (m2 - m1) * f;
    double fall = m2 - (m2 - m1) * f;

    double r, g, b;
    switch (sector) {
    case 0:
        r = m2, g = rise, b = m1;
        break;
    case 1:
        r = fall, g = m2, b = m1;
        break;
    case 2:
        r = m1, g = m2, b = rise;
        break;
    case 3:
        r = m1, g = fall, b = m2;
        break;
    case 4:
        r = rise, g = m1, b = m2;
        break;
    default:
        r = m2, g = m1, b = fall;
        break;
    }
    *red = ToByte(r * 255);
    *green = ToByte(g * 255);
    *blue = ToByte(b * 255);
}

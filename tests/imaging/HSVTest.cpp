#include "imaging/HSV.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

struct Triple {
    int a, b, c;
    bool operator==(const Triple&) const = default;
};

std::string Describe(const Triple& t)
{
    return "(" + std::to_string(t.a) + ", " + std::to_string(t.b) + ", " + std::to_string(t.c) + ")";
}

} // namespace

TEST(Mr_RGB_to_HSV, GivesTheDoubleConeValues)
{
    // clang-format off
    const struct {
        Triple rgb; // red, green, blue
        Triple hsl; // hue, saturation, lightness
    } cases[] = {
        { { 255, 0, 0 }, { 0, 255, 128 } }, // hue 255 is written as 0
        { { 0, 255, 0 }, { 85, 255, 128 } },
        { { 0, 0, 255 }, { 170, 255, 128 } },
        { { 0, 255, 255 }, { 128, 255, 128 } },
        { { 255, 0, 255 }, { 213, 255, 128 } },
        { { 255, 255, 0 }, { 43, 255, 128 } },
        { { 200, 100, 50 }, { 14, 153, 125 } },
        { { 50, 100, 200 }, { 156, 153, 125 } },
        { { 128, 64, 64 }, { 0, 85, 96 } },
        { { 10, 20, 30 }, { 149, 128, 20 } },
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.rgb));
        unsigned char h = 77, s = 77, l = 77;
        Mr_RGB_to_HSV(c.rgb.a, c.rgb.b, c.rgb.c, &h, &s, &l);
        EXPECT_EQ((Triple { h, s, l }), c.hsl) << Describe({ h, s, l });
    }
}

TEST(Mr_RGB_to_HSV, BlackAndGreyLeaveTheHueAlone)
{
    const struct {
        Triple rgb;
        int saturation, lightness;
    } cases[] = { { { 0, 0, 0 }, 0, 0 }, { { 255, 255, 255 }, 0, 255 }, { { 100, 100, 100 }, 0, 100 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.rgb));
        for (unsigned char before : { 0, 42, 255 }) {
            unsigned char h = before, s = 99, l = 99;
            Mr_RGB_to_HSV(c.rgb.a, c.rgb.b, c.rgb.c, &h, &s, &l);
            EXPECT_EQ(h, before);
            EXPECT_EQ(s, c.saturation);
            EXPECT_EQ(l, c.lightness);
        }
    }
}

TEST(Mr_HSV_to_RGB, GivesTheColours)
{
    // clang-format off
    const struct {
        Triple hsl; // hue, saturation, lightness
        Triple rgb; // red, green, blue
    } cases[] = {
        // Lightness 128 is just above one half, so the low channel is 1.
        { { 0, 255, 128 }, { 255, 1, 1 } },
        { { 85, 255, 128 }, { 1, 255, 1 } },
        { { 170, 255, 128 }, { 1, 1, 255 } },
        { { 43, 255, 128 }, { 252, 255, 1 } },
        { { 42, 255, 128 }, { 255, 252, 1 } },
        { { 255, 255, 128 }, { 255, 1, 1 } }, // hue 255 is hue 0
        { { 0, 0, 128 }, { 128, 128, 128 } },
        { { 0, 255, 0 }, { 0, 0, 0 } },
        { { 0, 255, 255 }, { 255, 255, 255 } },
        // There and back may move a channel by one step.
        { { 14, 153, 125 }, { 200, 99, 50 } },
        { { 149, 128, 20 }, { 10, 20, 30 } },
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe(c.hsl));
        unsigned char r = 0, g = 0, b = 0;
        Mr_HSV_to_RGB(c.hsl.a, c.hsl.b, c.hsl.c, &r, &g, &b);
        EXPECT_EQ((Triple { r, g, b }), c.rgb) << Describe({ r, g, b });
    }
}

// Every colour survives the round trip within a couple of steps per
// channel: the byte hue and saturation lose a little, never a whole sector.
TEST(Mr_HSV_to_RGB, RoundTripStaysClose)
{
    int worst = 0;
    for (int red = 0; red < 256; red += 3) {
        for (int green = 0; green < 256; green += 5) {
            for (int blue = 0; blue < 256; blue += 7) {
                unsigned char h = 0, s = 0, l = 0, r = 0, g = 0, b = 0;
                Mr_RGB_to_HSV(red, green, blue, &h, &s, &l);
                Mr_HSV_to_RGB(h, s, l, &r, &g, &b);
                int error = std::max({ std::abs(r - red), std::abs(g - green), std::abs(b - blue) });
                worst = std::max(worst, error);
                ASSERT_LE(error, 6) << Describe({ red, green, blue }) << " came back as " << Describe({ r, g, b });
            }
        }
    }
}

// A painter surface for tests, fenced by sentinel bytes on every side, with
// a plain reference of the pixel formats to compute expected pixels from.
// The reference is written from the formats' definitions, independently of
// the painter's kernels.

#pragma once

#include "platform/interface/GraphicsDefs.h"
#include "platform/interface/detail/Painter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace painter_test {

inline constexpr uint8 kSentinel = 0xA5;
inline constexpr int32 kFence = 16; // bytes left and right, rows above and below

inline int32 Bytes(color_space space)
{
    return bytes_per_pixel(space);
}

inline const char* SpaceName(color_space space)
{
    switch (space) {
    case B_CMAP8:
        return "CMAP8";
    case B_GRAY8:
        return "GRAY8";
    case B_RGB15:
        return "RGB15";
    case B_RGBA15:
        return "RGBA15";
    case B_RGB16:
        return "RGB16";
    case B_RGB24:
        return "RGB24";
    case B_RGB32:
        return "RGB32";
    case B_RGBA32:
        return "RGBA32";
    default:
        return "?";
    }
}

inline constexpr color_space kSpaces[] = { B_CMAP8, B_GRAY8, B_RGB15, B_RGB16, B_RGB24, B_RGB32, B_RGBA32 };

struct Rgb {
    int red, green, blue;
};

// The colour a pixel shows.
inline Rgb Decode(color_space space, const uint8* pixel)
{
    switch (space) {
    case B_CMAP8: {
        rgb_color color = system_colors()->color_list[pixel[0]];
        return { color.red, color.green, color.blue };
    }
    case B_GRAY8:
        return { pixel[0], pixel[0], pixel[0] };
    case B_RGB15:
    case B_RGBA15: {
        int value = pixel[0] | pixel[1] << 8;
        int r = (value >> 10) & 31, g = (value >> 5) & 31, b = value & 31;
        return { r << 3 | r >> 2, g << 3 | g >> 2, b << 3 | b >> 2 };
    }
    case B_RGB16: {
        int value = pixel[0] | pixel[1] << 8;
        int r = (value >> 11) & 31, g = (value >> 5) & 63, b = value & 31;
        return { r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2 };
    }
    case B_RGB24:
        return { pixel[2], pixel[1], pixel[0] };
    default:
        return { pixel[2], pixel[1], pixel[0] };
    }
}

// The bytes that show a colour, opaque.
inline std::vector<uint8> Encode(color_space space, Rgb color)
{
    int r = color.red, g = color.green, b = color.blue;
    switch (space) {
    case B_CMAP8:
        return { system_colors()->index_map[(r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)] };
    case B_GRAY8:
        return { uint8((r * 77 + g * 150 + b * 29 + 128) / 256) };
    case B_RGB15: {
        int value = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        return { uint8(value), uint8(value >> 8) };
    }
    case B_RGBA15: {
        int value = 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        return { uint8(value), uint8(value >> 8) };
    }
    case B_RGB16: {
        int value = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
        return { uint8(value), uint8(value >> 8) };
    }
    case B_RGB24:
        return { uint8(b), uint8(g), uint8(r) };
    default:
        return { uint8(b), uint8(g), uint8(r), 255 };
    }
}

inline Rgb ToRgb(rgb_color color)
{
    return { color.red, color.green, color.blue };
}

// A width x height surface inside a fence of sentinel bytes. The pixels
// start as seeded noise, so that a pixel the painter should leave alone is
// told apart from one it rewrote.
class FencedSurface {
public:
    FencedSurface(int32 width, int32 height, color_space space, uint32 seed = 1)
        : mWidth(width)
        , mHeight(height)
        , mSpace(space)
        , mRowBytes(width * Bytes(space) + 2 * kFence + 3) // odd padding on purpose
        , mStorage(size_t(mRowBytes) * size_t(height + 2 * kFence), kSentinel)
    {
        std::mt19937 random(seed);
        for (int32 y = 0; y < height; ++y)
            for (int32 x = 0; x < width * Bytes(space); ++x)
                Row(y)[x] = uint8(random());
        mExpected = Pixels();
    }

    zevrin::PaintSurface Surface()
    {
        return { Row(0), mWidth, mHeight, int32(mRowBytes), mSpace };
    }
    zevrin::PixelRect Whole() const { return { 0, 0, mWidth - 1, mHeight - 1 }; }

    uint8* Row(int32 y) { return mStorage.data() + size_t(y + kFence) * mRowBytes + kFence; }
    uint8* At(int32 x, int32 y) { return Row(y) + x * Bytes(mSpace); }

    // The pixels, row after row, without padding.
    std::vector<uint8> Pixels()
    {
        std::vector<uint8> pixels;
        for (int32 y = 0; y < mHeight; ++y)
            pixels.insert(pixels.end(), Row(y), Row(y) + mWidth * Bytes(mSpace));
        return pixels;
    }

    // What the test expects the pixels to be; starts as the initial ones.
    void Expect(int32 x, int32 y, const std::vector<uint8>& pixel)
    {
        std::memcpy(mExpected.data() + (size_t(y) * mWidth + x) * Bytes(mSpace), pixel.data(), pixel.size());
    }
    const uint8* Expected(int32 x, int32 y) const
    {
        return mExpected.data() + (size_t(y) * mWidth + x) * Bytes(mSpace);
    }

    // Every byte of the fence still holds the sentinel.
    bool FenceIntact()
    {
        for (size_t i = 0; i < mStorage.size(); ++i) {
            size_t row = i / mRowBytes, column = i % mRowBytes;
            bool inside = row >= size_t(kFence) && row < size_t(kFence + mHeight) && column >= size_t(kFence)
                && column < size_t(kFence + mWidth * Bytes(mSpace));
            if (!inside && mStorage[i] != kSentinel)
                return false;
        }
        return true;
    }

    // Compares every pixel with the expected one and the fence with the
    // sentinel; reports the first few differences.
    void Check()
    {
        EXPECT_TRUE(FenceIntact()) << "a write landed outside the surface";
        int reported = 0;
        int32 bytes = Bytes(mSpace);
        for (int32 y = 0; y < mHeight; ++y) {
            for (int32 x = 0; x < mWidth; ++x) {
                if (std::memcmp(At(x, y), Expected(x, y), size_t(bytes)) == 0)
                    continue;
                if (reported++ < 4) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") of " << SpaceName(mSpace) << " is "
                                  << Hex(At(x, y)) << ", expected " << Hex(Expected(x, y));
                }
            }
        }
        EXPECT_EQ(reported, 0) << "pixels differ";
    }

    int32 Width() const { return mWidth; }
    int32 Height() const { return mHeight; }
    color_space Space() const { return mSpace; }

private:
    std::string Hex(const uint8* pixel) const
    {
        static const char kDigits[] = "0123456789abcdef";
        std::string text;
        for (int32 i = 0; i < Bytes(mSpace); ++i) {
            text += kDigits[pixel[i] >> 4];
            text += kDigits[pixel[i] & 15];
        }
        return text;
    }

    int32 mWidth;
    int32 mHeight;
    color_space mSpace;
    size_t mRowBytes;
    std::vector<uint8> mStorage;
    std::vector<uint8> mExpected;
};

} // namespace painter_test

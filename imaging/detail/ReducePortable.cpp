// The reductions in plain code, one pixel after another: the definition the
// vector kernels are checked against, and the kernels on other processors.

#include "imaging/detail/Reduce.h"
#include "imaging/detail/ReduceKernels.h"

#include <memory>
#include <new>
#include <utility>

namespace {

// Turns 32-bit images into 15-bit colour codes or palette indices, pixel by pixel in row order.
// Both 8-bit conversions look up each pixel's 15-bit code in the inverse map; the dithering one
// also passes the colour error of interior pixels on to their neighbours. Dither offsets are read
// at a position that starts at 0 and runs on across rows, so the visiting order is part of the
// result.
inline int32_t AddLimited(int32_t value, int32_t offset)
{
    int32_t sum = value + offset;
    return sum > 255 ? 255 : sum;
}

inline int32_t Limit(int32_t value)
{
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

// Components must be 0-255: red 255, green 128 and blue 8 give 31 << 10 | 16 << 5 | 1 = 32257.
inline uint32_t Code(int32_t red, int32_t green, int32_t blue)
{
    return uint32_t(red >> 3) << 10 | uint32_t(green >> 3) << 5 | uint32_t(blue >> 3);
}

inline int32_t NextPosition(int32_t position)
{
    return position == kDitherTableSize - 1 ? 0 : position + 1;
}

} // namespace

void ReduceTo16Portable(const Mt_image& src, const Mt_image& dst, const unsigned char* ditherTable)
{
    int32_t position = 0;
    for (int32_t y = 0; y < src.height; ++y) {
        const uint8_t* in = SourceRow(src, y);
        uint8_t* out = DestinationRow(dst, y);
        for (int32_t x = 0; x < src.width; ++x) {
            int32_t blue = in[4 * x];
            int32_t green = in[4 * x + 1];
            int32_t red = in[4 * x + 2];
            if (ditherTable != nullptr) {
                // Each pixel takes three entries, red first. With 370 in the table, pixel 123
                // takes red from entry 369, then green and blue from entries 0 and 1.
                red = AddLimited(red, ditherTable[position]);
                position = NextPosition(position);
                green = AddLimited(green, ditherTable[position]);
                position = NextPosition(position);
                blue = AddLimited(blue, ditherTable[position]);
                position = NextPosition(position);
            }
            uint32_t code = Code(red, green, blue);
            // Low byte first, whatever the processor's byte order.
            out[2 * x] = uint8_t(code);
            out[2 * x + 1] = uint8_t(code >> 8);
        }
    }
}

void ReduceTo8Portable(const Mt_image& src, const Mt_image& dst, const unsigned char* inverseMap)
{
    for (int32_t y = 0; y < src.height; ++y) {
        const uint8_t* in = SourceRow(src, y);
        uint8_t* out = DestinationRow(dst, y);
        for (int32_t x = 0; x < src.width; ++x)
            out[x] = inverseMap[Code(in[4 * x + 2], in[4 * x + 1], in[4 * x])];
    }
}

void ReduceTo8DitherPortable(const Mt_image& src, const Mt_image& dst, const unsigned char* inverseMap,
    const DitherPalette& colors, const unsigned char* ditherTable)
{
    int32_t width = src.width;
    int32_t height = src.height;
    // Current and next row of red, green and blue, holding the source plus
    // the errors diffused into it.
    std::unique_ptr<int32_t[]> work(new (std::nothrow) int32_t[size_t(width) * 6]);
    if (work == nullptr)
        return;
    int32_t* current[3] = { &work[0], &work[size_t(width)], &work[size_t(width) * 2] };
    int32_t* next[3] = { &work[size_t(width) * 3], &work[size_t(width) * 4], &work[size_t(width) * 5] };
    auto load = [&](int32_t* const rows[3], int32_t y) {
        const uint8_t* in = SourceRow(src, y);
        for (int32_t x = 0; x < width; ++x) {
            rows[0][x] = in[4 * x + 2];
            rows[1][x] = in[4 * x + 1];
            rows[2][x] = in[4 * x];
        }
    };
    const int32_t* palette[3] = { colors.red, colors.green, colors.blue };

    int32_t position = 0;
    for (int32_t y = 0; y < height; ++y) {
        bool lastRow = y == height - 1;
        if (!lastRow) {
            if (y == 0) {
                load(current, 0);
            } else {
                for (int channel = 0; channel < 3; ++channel)
                    std::swap(current[channel], next[channel]);
            }
            // Row y + 1 must be loaded before row y is diffused, since the errors are added to it;
            // after the swap, next holds the finished row and can be overwritten.
            load(next, y + 1);
        }
        const uint8_t* in = SourceRow(src, y);
        uint8_t* out = DestinationRow(dst, y);
        for (int32_t x = 0; x < width; ++x) {
            // Border pixels read the source directly, so errors sent to them are dropped, and x -
            // 1, x + 1 and the next row always exist below. One table entry serves all three
            // channels.
            if (lastRow || x == 0 || x == width - 1) {
                int32_t offset = ditherTable[position];
                position = NextPosition(position);
                out[x] = inverseMap[Code(AddLimited(in[4 * x + 2], offset), AddLimited(in[4 * x + 1], offset),
                    AddLimited(in[4 * x], offset))];
                continue;
            }
            int32_t value[3];
            // Limiting keeps the code within the map's 32768 entries; diffused sums can be
            // negative or exceed 255.
            for (int channel = 0; channel < 3; ++channel)
                value[channel] = current[channel][x] = Limit(current[channel][x]);
            uint8_t index = inverseMap[Code(value[0], value[1], value[2])];
            out[x] = index;
            for (int channel = 0; channel < 3; ++channel) {
                // Each share is rounded down separately, so the shares need not add up to the
                // error: 10 gives 4, 0, 3 and 1, while -10 gives -5, -1, -4 and -2.
                int32_t error = value[channel] - palette[channel][index];
                current[channel][x + 1] += (7 * error) >> 4;
                next[channel][x + 1] += error >> 4;
                next[channel][x] += (5 * error) >> 4;
                next[channel][x - 1] += (3 * error) >> 4;
            }
        }
    }
}

// The system colour map: the 256 colours of the platform's 8-bit mode and
// the inverse map from 15-bit colours to the nearest of them.
//
// Layout. The colours are a 6 x 6 x 6 colour cube (every channel in steps
// of 51: 0, 51, 102, 153, 204, 255) and a ramp of 40 greys that falls
// between the cube's own six greys, eight in each gap, so that the greys
// together run from black to white in 45 even steps of 51/9.
//
//   index 0          black (the cube's first corner)
//   indices 1-214    the rest of the cube but white, red slowest and blue
//                    fastest: red * 36 + green * 6 + blue for levels 0-5
//   indices 215-254  the 40 extra greys, darkest first
//   index 255        white (the cube's last corner)
//
// Why. Photographs are mostly smooth gradients, and error diffusion dithers
// a gradient well when the palette spans the colour space evenly: the
// errors it carries stay small in every direction. A cube with equal steps
// per channel does that; the grey ramp serves the many near-neutral areas
// of photographs (shadows, overcast skies, black-and-white pictures), where
// dithering across the cube's coarse grey steps shows as coloured noise.
// Measured on smooth, noisy photograph-like images (gradients, sky, skin
// tones, a grey area) with our Floyd-Steinberg reduction, as the mean
// per-channel error in 0-255 units after a 3 x 3 box blur of both images:
// this layout 2.80, the generic palette 3.11 (the imaging tests print the
// figure for their picture).
//
// Rejected, on the same pictures: a 6 x 7 x 6 cube with 4 extra greys
// (finer green steps, but almost no grey ramp) 2.82, and worse in grey
// areas; 7 x 8 x 4 with 32 greys 2.97 (blue too coarse); a 3-3-2 bit
// layout (8 x 8 x 4) 3.12, no better than the generic palette. Layouts such
// as 6 x 8 x 5 or 7 x 7 x 5 with short grey ramps came within 2% of this
// one, better on one picture and worse on another; the plain cube with
// the long ramp was the steadiest.

#include "platform/interface/GraphicsDefs.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>

namespace {

constexpr int kCubeLevels = 6;
constexpr int kCubeStep = 51;
constexpr int kGreysPerGap = 8;

color_map sSystemColors;

rgb_color Color(int red, int green, int blue)
{
    return rgb_color { uint8(red), uint8(green), uint8(blue), 255 };
}

void FillColorList(rgb_color* list)
{
    int index = 0;
    for (int red = 0; red < kCubeLevels; ++red) {
        for (int green = 0; green < kCubeLevels; ++green) {
            for (int blue = 0; blue < kCubeLevels; ++blue) {
                bool white = red == kCubeLevels - 1 && green == kCubeLevels - 1 && blue == kCubeLevels - 1;
                if (!white)
                    list[index++] = Color(red * kCubeStep, green * kCubeStep, blue * kCubeStep);
            }
        }
    }
    for (int gap = 0; gap < kCubeLevels - 1; ++gap) {
        for (int step = 1; step <= kGreysPerGap; ++step) {
            // Rounded to the nearest level: gap * 51 + step * 51 / 9.
            int grey = gap * kCubeStep + (step * kCubeStep * 2 + kGreysPerGap + 1) / (2 * (kGreysPerGap + 1));
            list[index++] = Color(grey, grey, grey);
        }
    }
    list[index] = Color(255, 255, 255);
}

// The lowest index among the colours nearest to (red, green, blue) by
// squared distance.
uint8 NearestIndex(const rgb_color* list, int red, int green, int blue)
{
    int best = INT_MAX;
    uint8 index = 0;
    for (int i = 0; i < 256; ++i) {
        int dr = red - list[i].red;
        int dg = green - list[i].green;
        int db = blue - list[i].blue;
        int distance = dr * dr + dg * dg + db * db;
        if (distance < best) {
            best = distance;
            index = uint8(i);
        }
    }
    return index;
}

// Each 15-bit colour maps to the colour nearest the centre of its cell,
// the lowest index among equals: the smallest key (squared distance << 8 |
// index), whose order is exactly "nearer, then lower index". Distances stay
// below 3 * 255^2 < 2^18, so the keys fit 31 bits.
//
// Every program pays for this map at start-up, so it is built a row of
// cells at a time: for one red and green step, the 32 blue cells keep
// their smallest keys in four vectors of eight, in registers, while the
// 256 colours go by; the red and green part of a key is one number per
// colour and row, and the blue part a table per colour. The inner loop is
// then an add and a minimum per vector, in AVX2 where the processor has it.
typedef int32 KeyLanes __attribute__((vector_size(32)));

struct KeyTables {
    // blue[i][k][j]: the blue part of colour i's key for cell 8k + j.
    KeyLanes blue[256][4];
    int32 red[32][256];
    int32 green[32][256];
};

// The rows' loop, compiled into each of the two below.
__attribute__((always_inline)) inline void FillIndexRowsWith(const KeyTables& tables, uint8* map)
{
    for (int r = 0; r < 32; ++r) {
        for (int g = 0; g < 32; ++g) {
            KeyLanes best0 = KeyLanes {} + INT32_MAX;
            KeyLanes best1 = best0;
            KeyLanes best2 = best0;
            KeyLanes best3 = best0;
            const int32* red = tables.red[r];
            const int32* green = tables.green[g];
            for (int i = 0; i < 256; ++i) {
                KeyLanes base = KeyLanes {} + (red[i] + green[i]);
                const KeyLanes* blue = tables.blue[i];
                KeyLanes key0 = base + blue[0];
                KeyLanes key1 = base + blue[1];
                KeyLanes key2 = base + blue[2];
                KeyLanes key3 = base + blue[3];
                best0 = key0 < best0 ? key0 : best0;
                best1 = key1 < best1 ? key1 : best1;
                best2 = key2 < best2 ? key2 : best2;
                best3 = key3 < best3 ? key3 : best3;
            }
            uint8* cells = map + (r << 10 | g << 5);
            for (int j = 0; j < 8; ++j) {
                cells[j] = uint8(best0[j]);
                cells[8 + j] = uint8(best1[j]);
                cells[16 + j] = uint8(best2[j]);
                cells[24 + j] = uint8(best3[j]);
            }
        }
    }
}

void FillIndexRowsPlain(const KeyTables& tables, uint8* map)
{
    FillIndexRowsWith(tables, map);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void FillIndexRowsAvx2(const KeyTables& tables, uint8* map)
{
    FillIndexRowsWith(tables, map);
}
#endif

// Chosen at run time rather than by an ifunc, which the sanitizers' run
// times cannot follow before they are set up.
void FillIndexRows(const KeyTables& tables, uint8* map)
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
        FillIndexRowsAvx2(tables, map);
        return;
    }
#endif
    FillIndexRowsPlain(tables, map);
}

void FillIndexMap(const rgb_color* list, uint8* map)
{
    auto tables = std::make_unique<KeyTables>();
    for (int i = 0; i < 256; ++i) {
        const rgb_color& color = list[i];
        for (int c = 0; c < 32; ++c) {
            int centre = c * 8 + 4;
            int dr = centre - color.red;
            int dg = centre - color.green;
            int db = centre - color.blue;
            tables->blue[i][c / 8][c % 8] = db * db << 8 | i;
            tables->red[c][i] = dr * dr << 8;
            tables->green[c][i] = dg * dg << 8;
        }
    }
    FillIndexRows(*tables, map);
}

} // namespace

const color_map* system_colors()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sSystemColors.id = 0;
        FillColorList(sSystemColors.color_list);
        FillIndexMap(sSystemColors.color_list, sSystemColors.index_map);
        // Each colour's complement, for inverting 8-bit pixels. The layout
        // is symmetric, so every complement is itself in the list.
        for (int i = 0; i < 256; ++i) {
            const rgb_color& color = sSystemColors.color_list[i];
            sSystemColors.inversion_map[i] = NearestIndex(sSystemColors.color_list, 255 - color.red,
                255 - color.green, 255 - color.blue);
        }
    });
    return &sSystemColors;
}

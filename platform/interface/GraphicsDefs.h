// Colours, colour spaces and the system's 8-bit colour map.
//
// system_colors() returns one process-wide table, built on first use and
// read-only afterwards; any thread may call it.

#pragma once

#include "platform/kernel/SupportDefs.h"

struct rgb_color {
    uint8 red;
    uint8 green;
    uint8 blue;
    uint8 alpha;

    constexpr bool operator==(const rgb_color& other) const
    {
        return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
    }
    constexpr bool operator!=(const rgb_color& other) const { return !(*this == other); }
};

// The view colour that tells the platform never to erase a view.
inline constexpr rgb_color B_TRANSPARENT_32_BIT = { 0x77, 0x74, 0x77, 0x00 };
inline constexpr rgb_color B_TRANSPARENT_COLOR = B_TRANSPARENT_32_BIT;
// The index of B_TRANSPARENT_32_BIT in 8-bit bitmaps.
inline constexpr uint8 B_TRANSPARENT_8_BIT = 0xff;

enum color_space : uint32 {
    B_NO_COLOR_SPACE = 0x0000,
    B_GRAY1 = 0x0001,
    B_GRAY8 = 0x0002,
    B_CMAP8 = 0x0004,
    B_RGB32 = 0x0008, // bytes blue, green, red, alpha (ignored when shown)
    B_RGB24 = 0x0003, // bytes blue, green, red
    B_RGB16 = 0x0005, // 5-6-5, little-endian
    B_RGB15 = 0x0010, // 5-5-5, little-endian, bit 15 unused
    B_RGBA32 = 0x2008, // bytes blue, green, red, alpha
    B_RGBA15 = 0x2010,
};

// The 8-bit colour map: 256 colours and the inverse map from 15-bit colours
// (red in bits 10-14, green 5-9, blue 0-4) to the nearest of them.
struct color_map {
    int32 id;
    rgb_color color_list[256];
    uint8 inversion_map[256];
    uint8 index_map[32768];
};

const color_map* system_colors();

// Bytes one pixel takes in a colour space, or 0 for one the platform does
// not lay out in whole bytes.
int32 bytes_per_pixel(color_space space);

enum drawing_mode : uint32 {
    B_OP_COPY,
    B_OP_OVER,
    B_OP_ERASE,
    B_OP_INVERT,
    B_OP_ADD,
    B_OP_SUBTRACT,
    B_OP_BLEND,
    B_OP_MIN,
    B_OP_MAX,
    B_OP_SELECT,
    B_OP_ALPHA,
};

struct pattern {
    uint8 data[8];
};

inline constexpr pattern B_SOLID_HIGH = { { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff } };
inline constexpr pattern B_SOLID_LOW = { { 0, 0, 0, 0, 0, 0, 0, 0 } };
inline constexpr pattern B_MIXED_COLORS = { { 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55 } };

// Palettes: 256 colour words with an inverse colour map from every 15-bit
// colour to the nearest palette index, the shared system palette and the
// fixed generic palette.
//
// A colour word has the layout of a 32-bit pixel: blue in bits 0-7, green
// 8-15, red 16-23 and 255 in the top byte. A 15-bit colour code is
// (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3).
//
// An MPalette owns its colours and its map. Setting one up is not
// thread-safe; a palette that is set up may be read from any thread. The
// system palette is set up once, by the first GetSystemPalette call (safe
// from any thread), and only read afterwards.

#pragma once

#include "platform/kernel/SupportDefs.h"

// A palette's plain record, for the Mr_ functions. It owns nothing.
struct Mt_palette {
    // 256 when the palette is set up, 0 when it is empty.
    int32 count;
    // count colour words; index i is colour i.
    uint32* colors;
    // 32768 bytes: entry c is the index nearest to the 15-bit colour c.
    // Null when the palette was set up without a map.
    unsigned char* inverseMap;
};

// The fixed generic palette (black at 0, white at 255).
extern const uint32 gGenericPal[256];

class MPalette {
public:
    static constexpr int32 kColorCount = 256;
    static constexpr int32 kInverseMapSize = 32768;

    // Constant: the shared system palette is empty before any code runs,
    // whatever order the program's static objects are made in.
    constexpr MPalette()
        : mPalette { 0, nullptr, nullptr }
    {
    }
    ~MPalette();

    MPalette(const MPalette&) = delete;
    MPalette& operator=(const MPalette&) = delete;

    // Empties the palette and frees its colours and map.
    void FreeMe();
    // The platform's system palette; with makeMap, also its inverse map.
    bool Initialize(bool makeMap);
    // The generic palette gGenericPal.
    bool InitializeGeneric(bool makeMap);
    // Builds the inverse map when makeMap is true.
    void FinishInitialize(bool makeMap);

    // The shared system palette with its map, set up by the first call.
    static MPalette* GetSystemPalette();

    Mt_palette* GetPalette();
    bool FillPalette(Mt_palette* out);
    bool IsValid();
    // The map's entry for the colour, or 0 when there is no map.
    unsigned char IndexFromColor(unsigned char red, unsigned char green, unsigned char blue);

    static MPalette gSysPalette;
    static bool gSysPaletteReady;

private:
    bool SetColors(const uint32* colors, bool makeMap);

    Mt_palette mPalette;
};

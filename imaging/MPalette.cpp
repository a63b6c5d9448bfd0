// Palettes and their inverse colour maps.

#include "imaging/MPalette.h"

#include "imaging/detail/InverseMap.h"
#include "platform/interface/GraphicsDefs.h"

#include <cstring>
#include <mutex>
#include <new>

// The generic palette. Most entries lie on a lattice of red in {00, 2A, 55,
// 7F, AA, D4, FF}, green in {00, 1F, 3F, ..., FF} and blue in {00, 55, AA,
// FF}; entries 0-9, 212-217 and 246-255 are fixed colours outside it.
// clang-format off
const uint32 gGenericPal[256] = {
    // Colour words 0xAARRGGBB, eight per line; the comment is the first index.
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFF808080, // 0
    0xFFC0DCC0, 0xFFA6CAF0, 0xFF2A3FAA, 0xFF2A3FFF, 0xFF2A5F00, 0xFF2A5F55, 0xFF2A5FAA, 0xFF2A5FFF, // 8
    0xFF2A7F00, 0xFF2A7F55, 0xFF2A7FAA, 0xFF2A7FFF, 0xFF2A9F00, 0xFF2A9F55, 0xFF2A9FAA, 0xFF2A9FFF, // 16
    0xFF2ABF00, 0xFF2ABF55, 0xFF2ABFAA, 0xFF2ABFFF, 0xFF2ADF00, 0xFF2ADF55, 0xFF2ADFAA, 0xFF2ADFFF, // 24
    0xFF2AFF00, 0xFF2AFF55, 0xFF2AFFAA, 0xFF2AFFFF, 0xFF550000, 0xFF550055, 0xFF5500AA, 0xFF5500FF, // 32
    0xFF551F00, 0xFF551F55, 0xFF551FAA, 0xFF551FFF, 0xFF553F00, 0xFF553F55, 0xFF553FAA, 0xFF553FFF, // 40
    0xFF555F00, 0xFF555F55, 0xFF555FAA, 0xFF555FFF, 0xFF557F00, 0xFF557F55, 0xFF557FAA, 0xFF557FFF, // 48
    0xFF559F00, 0xFF559F55, 0xFF559FAA, 0xFF559FFF, 0xFF55BF00, 0xFF55BF55, 0xFF55BFAA, 0xFF55BFFF, // 56
    0xFF55DF00, 0xFF55DF55, 0xFF55DFAA, 0xFF55DFFF, 0xFF55FF00, 0xFF55FF55, 0xFF55FFAA, 0xFF55FFFF, // 64
    0xFF7F0000, 0xFF7F0055, 0xFF7F00AA, 0xFF7F00FF, 0xFF7F1F00, 0xFF7F1F55, 0xFF7F1FAA, 0xFF7F1FFF, // 72
    0xFF7F3F00, 0xFF7F3F55, 0xFF7F3FAA, 0xFF7F3FFF, 0xFF7F5F00, 0xFF7F5F55, 0xFF7F5FAA, 0xFF7F5FFF, // 80
    0xFF7F7F00, 0xFF7F7F55, 0xFF7F7FAA, 0xFF7F7FFF, 0xFF7F9F00, 0xFF7F9F55, 0xFF7F9FAA, 0xFF7F9FFF, // 88
    0xFF7FBF00, 0xFF7FBF55, 0xFF7FBFAA, 0xFF7FBFFF, 0xFF7FDF00, 0xFF7FDF55, 0xFF7FDFAA, 0xFF7FDFFF, // 96
    0xFF7FFF00, 0xFF7FFF55, 0xFF7FFFAA, 0xFF7FFFFF, 0xFFAA0000, 0xFFAA0055, 0xFFAA00AA, 0xFFAA00FF, // 104
    0xFFAA1F00, 0xFFAA1F55, 0xFFAA1FAA, 0xFFAA1FFF, 0xFFAA3F00, 0xFFAA3F55, 0xFFAA3FAA, 0xFFAA3FFF, // 112
    0xFFAA5F00, 0xFFAA5F55, 0xFFAA5FAA, 0xFFAA5FFF, 0xFFAA7F00, 0xFFAA7F55, 0xFFAA7FAA, 0xFFAA7FFF, // 120
    0xFFAA9F00, 0xFFAA9F55, 0xFFAA9FAA, 0xFFAA9FFF, 0xFFAABF00, 0xFFAABF55, 0xFFAABFAA, 0xFFAABFFF, // 128
    0xFFAADF00, 0xFFAADF55, 0xFFAADFAA, 0xFFAADFFF, 0xFFAAFF00, 0xFFAAFF55, 0xFFAAFFAA, 0xFFAAFFFF, // 136
    0xFFD40000, 0xFFD40055, 0xFFD400AA, 0xFFD400FF, 0xFFD41F00, 0xFFD41F55, 0xFFD41FAA, 0xFFD41FFF, // 144
    0xFFD43F00, 0xFFD43F55, 0xFFD43FAA, 0xFFD43FFF, 0xFFD45F00, 0xFFD45F55, 0xFFD45FAA, 0xFFD45FFF, // 152
    0xFFD47F00, 0xFFD47F55, 0xFFD47FAA, 0xFFD47FFF, 0xFFD49F00, 0xFFD49F55, 0xFFD49FAA, 0xFFD49FFF, // 160
    0xFFD4BF00, 0xFFD4BF55, 0xFFD4BFAA, 0xFFD4BFFF, 0xFFD4DF00, 0xFFD4DF55, 0xFFD4DFAA, 0xFFD4DFFF, // 168
    0xFFD4FF00, 0xFFD4FF55, 0xFFD4FFAA, 0xFFD4FFFF, 0xFFFF0055, 0xFFFF00AA, 0xFFFF1F00, 0xFFFF1F55, // 176
    0xFFFF1FAA, 0xFFFF1FFF, 0xFFFF3F00, 0xFFFF3F55, 0xFFFF3FAA, 0xFFFF3FFF, 0xFFFF5F00, 0xFFFF5F55, // 184
    0xFFFF5FAA, 0xFFFF5FFF, 0xFFFF7F00, 0xFFFF7F55, 0xFFFF7FAA, 0xFFFF7FFF, 0xFFFF9F00, 0xFFFF9F55, // 192
    0xFFFF9FAA, 0xFFFF9FFF, 0xFFFFBF00, 0xFFFFBF55, 0xFFFFBFAA, 0xFFFFBFFF, 0xFFFFDF00, 0xFFFFDF55, // 200
    0xFFFFDFAA, 0xFFFFDFFF, 0xFFFFFF55, 0xFFFFFFAA, 0xFFCCCCFF, 0xFFFFCCFF, 0xFF33FFFF, 0xFF66FFFF, // 208
    0xFF99FFFF, 0xFFCCFFFF, 0xFF007F00, 0xFF007F55, 0xFF007FAA, 0xFF007FFF, 0xFF009F00, 0xFF009F55, // 216
    0xFF009FAA, 0xFF009FFF, 0xFF00BF00, 0xFF00BF55, 0xFF00BFAA, 0xFF00BFFF, 0xFF00DF00, 0xFF00DF55, // 224
    0xFF00DFAA, 0xFF00DFFF, 0xFF00FF55, 0xFF00FFAA, 0xFF2A0000, 0xFF2A0055, 0xFF2A00AA, 0xFF2A00FF, // 232
    0xFF2A1F00, 0xFF2A1F55, 0xFF2A1FAA, 0xFF2A1FFF, 0xFF2A3F00, 0xFF2A3F55, 0xFFFFFBF0, 0xFFA0A0A4, // 240
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF, // 248
};
// clang-format on

constinit MPalette MPalette::gSysPalette;
// Turns true once GetSystemPalette has made its set-up attempt, even one that ran out of memory;
// IsValid on the palette tells whether it holds colours.
constinit bool MPalette::gSysPaletteReady = false;

MPalette::~MPalette()
{
    FreeMe();
}

// Deleting null does nothing and both pointers are reset, so this may run on an empty palette or
// several times in a row. It also ends the life of the arrays behind any record obtained through
// GetPalette or FillPalette.
void MPalette::FreeMe()
{
    mPalette.count = 0;
    delete[] mPalette.colors;
    mPalette.colors = nullptr;
    delete[] mPalette.inverseMap;
    mPalette.inverseMap = nullptr;
}

// Expects 256 readable words in colors and an already emptied palette: the old pointer is
// overwritten without being freed, which is why both Initialize functions call FreeMe first. The
// words are copied, so the caller keeps its own array.
bool MPalette::SetColors(const uint32* colors, bool makeMap)
{
    mPalette.colors = new (std::nothrow) uint32[kColorCount];
    if (mPalette.colors == nullptr)
        return false;
    std::memcpy(mPalette.colors, colors, sizeof(uint32) * kColorCount);
    // Set only after the copy, because IsValid takes a non-zero count to mean that the colours are
    // there.
    mPalette.count = kColorCount;
    FinishInitialize(makeMap);
    // A map that was asked for but could not be allocated leaves the
    // palette empty rather than silently without its map.
    if (makeMap && mPalette.inverseMap == nullptr)
        FreeMe();
    return IsValid();
}

// Any earlier contents are dropped at the start, so a failed call leaves the palette empty, not as
// it was.
bool MPalette::Initialize(bool makeMap)
{
    FreeMe();
    const color_map* map = system_colors();
    uint32 colors[kColorCount];
    for (int32 i = 0; i < kColorCount; ++i) {
        const rgb_color& color = map->color_list[i];
        // Each component is widened to uint32 before its shift, since 255 shifted by 24 would not
        // fit a signed int. Red 2A, green 3F and blue AA give FF2A3FAA; the platform's alpha is
        // ignored in favour of 255.
        colors[i] = uint32(255) << 24 | uint32(color.red) << 16 | uint32(color.green) << 8 | color.blue;
    }
    // Passing false keeps SetColors from building a map. The return covers two cases: false when
    // the colours could not be allocated, true when they are set and no map was wanted.
    if (!SetColors(colors, false) || !makeMap)
        return IsValid();
    // The platform's own inverse map follows the same rule (the colour
    // nearest the centre of each cell, the lowest index among equals), and
    // every program builds it at start-up: it is copied, not built again.
    mPalette.inverseMap = new (std::nothrow) unsigned char[kInverseMapSize];
    if (mPalette.inverseMap == nullptr) {
        FreeMe();
        return false;
    }
    std::memcpy(mPalette.inverseMap, map->index_map, kInverseMapSize);
    return true;
}

// There is no ready-made map for these colours, so with makeMap it is computed from them through
// FinishInitialize.
bool MPalette::InitializeGeneric(bool makeMap)
{
    FreeMe();
    return SetColors(gGenericPal, makeMap);
}

// Reports nothing itself: a caller that needs the map must test inverseMap afterwards, as
// SetColors does. Without colours it leaves the palette unchanged.
void MPalette::FinishInitialize(bool makeMap)
{
    if (!makeMap || mPalette.colors == nullptr)
        return;
    // Frees an earlier map so that a repeated call does not leak it. If the new one then fails,
    // the palette keeps its colours but has no map.
    delete[] mPalette.inverseMap;
    mPalette.inverseMap = new (std::nothrow) unsigned char[kInverseMapSize];
    // The builder returns false when it cannot allocate its work tables, and then the map's bytes
    // were never written. Dropping the map keeps the rule that a non-null map is a filled one.
    if (mPalette.inverseMap != nullptr && !Mi_BuildInverseMap(mPalette.colors, mPalette.inverseMap)) {
        delete[] mPalette.inverseMap;
        mPalette.inverseMap = nullptr;
    }
}

MPalette* MPalette::GetSystemPalette()
{
    // Built once per run, whichever thread asks first; the others wait.
    static std::once_flag once;
    // A failed Initialize still returns normally, so call_once counts it as done and later calls
    // do not retry; they get the same empty palette.
    std::call_once(once, [] {
        gSysPalette.Initialize(true);
        gSysPaletteReady = true;
    });
    return &gSysPalette;
}

// Gives the live record, not a copy: later changes to the palette show through it, and the arrays
// still belong to the palette.
Mt_palette* MPalette::GetPalette()
{
    return &mPalette;
}

// Copies the record but not the arrays, so the pointers in out are valid only until this palette
// is freed or set up again. An empty palette is copied too, with count 0 and null pointers, and
// gives false.
bool MPalette::FillPalette(Mt_palette* out)
{
    if (out == nullptr)
        return false;
    *out = mPalette;
    return mPalette.count != 0;
}

// Speaks for the colours only; a valid palette may have no map.
bool MPalette::IsValid()
{
    return mPalette.count != 0;
}

unsigned char MPalette::IndexFromColor(unsigned char red, unsigned char green, unsigned char blue)
{
    if (mPalette.inverseMap == nullptr)
        return 0;
    // Dropping three bits makes eight neighbouring values of a component share a cell. Red 255,
    // green 128, blue 0 become 31, 16, 0, giving entry 31744 + 512 + 0 = 32256; white gives 32767,
    // the last entry, so no input reads past the map.
    return mPalette.inverseMap[(red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3)];
}

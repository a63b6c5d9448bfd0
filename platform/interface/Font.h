// A font: one of the system's faces at a size. Sizes are in points, and a
// point is one pixel on every surface the platform draws on, so a 12-point
// font has 12-pixel em squares.
//
// The three system fonts are be_plain_font (sans-serif), be_bold_font (its
// bold style) and be_fixed_font (monospace). The pointers are valid from
// the start of the program; the faces behind them are found and loaded on
// first use, once, by whichever thread gets there first. When no font file
// can be found on the machine, text measures 0 and draws nothing.
//
// A BFont is a small value: copy it freely. Its const operations may be
// called from any thread at once.

#pragma once

#include "platform/kernel/SupportDefs.h"

struct font_height {
    float ascent;
    float descent;
    float leading;
};

namespace zevrin {
class FontAccess;
}

class BFont {
public:
    // A copy of the plain font.
    BFont();
    BFont(const BFont* font);

    float Size() const { return mSize; }
    // Sizes are clamped into [0, kMaxSize]; NaN leaves the size as it was.
    // A font of size 0 measures 0 and draws nothing.
    void SetSize(float size);

    // The sum of the advances of the characters of the UTF-8 text, in
    // pixels; bytes that are not valid UTF-8 each count as one replacement
    // character. The text ends at its first NUL or after length bytes.
    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;

    // Ascent above the baseline, descent below it, and the gap to the next
    // line, in pixels. All 0 when no font could be found.
    void GetHeight(font_height* height) const;

    bool operator==(const BFont& other) const { return mFace == other.mFace && mSize == other.mSize; }
    bool operator!=(const BFont& other) const { return !(*this == other); }

    static constexpr float kMaxSize = 1000;

    // The system's faces. Internal to the platform; kept public so that the
    // system fonts can be constant-initialised.
    enum class Face : uint8 {
        Plain,
        Bold,
        Fixed,
    };
    constexpr BFont(Face face, float size)
        : mFace(face)
        , mSize(size)
    {
    }

private:
    friend class zevrin::FontAccess;

    Face mFace;
    float mSize;
};

extern const BFont* const be_plain_font;
extern const BFont* const be_bold_font;
extern const BFont* const be_fixed_font;

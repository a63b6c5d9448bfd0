/*
 * Defines the three system fonts and measures text with them. A BFont holds only a face and a
 * size; each measurement asks FontAccess for the strike of that pair, which comes from the face's
 * glyph cache. A null strike means there is nothing to measure with, and the results are then 0.
 */
#include "platform/interface/Font.h"

#include "platform/interface/detail/FontAccess.h"
#include "platform/text/GlyphCache.h"
#include "platform/text/SystemFonts.h"
#include "platform/text/Utf8.h"

#include <cmath>

namespace {

constexpr float kDefaultSize = 12;

// Constant-initialised, so the pointers below are good before any
// constructor of the program runs.
constinit const BFont sPlainFont(BFont::Face::Plain, kDefaultSize);
constinit const BFont sBoldFont(BFont::Face::Bold, kDefaultSize);
constinit const BFont sFixedFont(BFont::Face::Fixed, kDefaultSize);

} // namespace

// These hold addresses of constant-initialised objects, so constructors of other globals may
// already use them, and so may BFont's default constructor.
const BFont* const be_plain_font = &sPlainFont;
const BFont* const be_bold_font = &sBoldFont;
const BFont* const be_fixed_font = &sFixedFont;

namespace zevrin {

std::shared_ptr<text::Strike> FontAccess::StrikeFor(const BFont& font)
{
    text::SystemFace face = text::SystemFace::Plain;
    switch (font.mFace) {
    case BFont::Face::Plain:
        face = text::SystemFace::Plain;
        break;
    case BFont::Face::Bold:
        face = text::SystemFace::Bold;
        break;
    case BFont::Face::Fixed:
        face = text::SystemFace::Fixed;
        break;
    }
    return text::SystemGlyphCache(face).StrikeFor(font.mSize);
}

} // namespace zevrin

BFont::BFont()
    : BFont(sPlainFont)
{
}

BFont::BFont(const BFont* font)
    : BFont(font != nullptr ? *font : sPlainFont)
{
}

void BFont::SetSize(float size)
{
    // NaN has to be caught first: it fails both comparisons below and would be stored as the size.
    // Otherwise -3 becomes 0 and 2500 becomes 1000.
    if (std::isnan(size))
        return;
    mSize = size < 0 ? 0 : size > kMaxSize ? kMaxSize
                                           : size;
}

float BFont::StringWidth(const char* string) const
{
    // The -1 stands for no byte limit, so the text runs to its NUL.
    return StringWidth(string, -1);
}

float BFont::StringWidth(const char* string, int32 length) const
{
    if (string == nullptr)
        return 0;
    std::shared_ptr<zevrin::text::Strike> strike = zevrin::FontAccess::StrikeFor(*this);
    if (!strike)
        return 0;
    return strike->MeasureUtf8(string, zevrin::text::TextEnd(string, length));
}

void BFont::GetHeight(font_height* height) const
{
    if (height == nullptr)
        return;
    *height = font_height { 0, 0, 0 };
    // The heights were zeroed before this lookup, so the caller gets defined values even when it
    // fails.
    std::shared_ptr<zevrin::text::Strike> strike = zevrin::FontAccess::StrikeFor(*this);
    if (!strike)
        return;
    const zevrin::text::FaceMetrics& metrics = strike->Metrics();
    *height = font_height { metrics.ascent, metrics.descent, metrics.leading };
}

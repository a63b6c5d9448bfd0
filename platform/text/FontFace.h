// What the text machinery needs of a font file, in our terms: load it,
// size it, give each character's glyph as an 8-bit coverage image with its
// placement and advance, and give the vertical metrics. FreeTypeFace is the
// one implementation.
//
// A face is not thread-safe: one thread at a time. GlyphCache serialises
// the calls of its drawing threads.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <vector>

namespace zevrin::text {

// Pixels; descent is positive below the baseline.
struct FaceMetrics {
    float ascent = 0;
    float descent = 0;
    float leading = 0;
};

// One rendered character. coverage holds height rows of width bytes, top
// row first, 0 for no ink and 255 for full ink. The image's top left pixel
// lies left pixels right of the pen and top pixels above the baseline.
struct GlyphImage {
    int32 width = 0;
    int32 height = 0;
    int32 left = 0;
    int32 top = 0;
    float advance = 0;
    std::vector<uint8> coverage;
};

class FontFace {
public:
    virtual ~FontFace() = default;

    // The face's metrics at a size in pixels per em.
    virtual status_t GetMetrics(float size, FaceMetrics& metrics) = 0;
    // The glyph of a Unicode code point at a size; a character the face
    // lacks gives the face's missing-glyph box.
    virtual status_t RenderGlyph(uint32 codePoint, float size, GlyphImage& glyph) = 0;
};

} // namespace zevrin::text

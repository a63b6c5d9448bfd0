// A FontFace read by FreeType from a font file. Each face has a FreeType
// library instance of its own, so faces never share FreeType state and
// different faces may be used on different threads at once; one face is
// used by one thread at a time (FontFace).
//
// Glyphs are hinted lightly (vertically only), which keeps the letter
// shapes and spacing of the design while sharpening horizontal stems.

#pragma once

#include "platform/text/FontFace.h"

#include <memory>

namespace zevrin::text {

class FreeTypeFace final : public FontFace {
public:
    // B_OK and the face; B_ENTRY_NOT_FOUND, B_BAD_DATA or B_NO_MEMORY when
    // the file cannot be read as a scalable font.
    static status_t Create(const char* path, int32 index, std::unique_ptr<FontFace>& face);
    ~FreeTypeFace() override;

    status_t GetMetrics(float size, FaceMetrics& metrics) override;
    status_t RenderGlyph(uint32 codePoint, float size, GlyphImage& glyph) override;

private:
    struct Private;
    explicit FreeTypeFace(Private* data);
    status_t SetSize(float size);

    Private* mPrivate;
};

} // namespace zevrin::text

/*
 * Exercises the FreeType-backed face against two kinds of input: small files written to a
 * temporary directory that must be refused, and the machine's own plain font. LoadPlainFace yields
 * null when no font is found or loading fails, so the rendering test asserts on it before any use.
 * Since the font differs between machines, size and metric checks are loose bounds rather than
 * exact values.
 */
#include "platform/text/FreeTypeFace.h"

#include "platform/kernel/Errors.h"
#include "platform/text/SystemFonts.h"
#include "tests/platform/storage/TempDirectory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace zevrin::text;

namespace {

std::unique_ptr<FontFace> LoadPlainFace()
{
    std::string path;
    int32 index = 0;
    std::unique_ptr<FontFace> face;
    if (FindSystemFontFile(SystemFace::Plain, path, index) == B_OK)
        FreeTypeFace::Create(path.c_str(), index, face);
    return face;
}

} // namespace

TEST(FreeTypeFace, CreateFailsCleanlyOnFilesThatAreNotFonts)
{
    TempDirectory directory;
    struct Case {
        const char* name;
        std::string path;
        status_t expected;
    };
    const Case cases[] = {
        { "missing file", directory / "missing.ttf", B_ENTRY_NOT_FOUND },
        { "empty file", directory.Write("empty.ttf", ""), B_BAD_DATA },
        { "text file", directory.Write("text.ttf", "not a font at all, just some words\n"), B_BAD_DATA },
        // A TrueType header that promises 200 tables and holds none.
        { "truncated table directory", directory.Write("short.ttf", std::string("\x00\x01\x00\x00\x00\xc8", 6)),
            B_BAD_DATA },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FontFace> face;
        EXPECT_EQ(FreeTypeFace::Create(c.path.c_str(), 0, face), c.expected);
        EXPECT_EQ(face, nullptr);
    }
    // A null path is a caller's mistake, so it has a status of its own, apart from the one for a
    // path that names nothing.
    std::unique_ptr<FontFace> face;
    EXPECT_EQ(FreeTypeFace::Create(nullptr, 0, face), B_BAD_VALUE);
}

TEST(FreeTypeFace, RendersGlyphsThatFitTheMetrics)
{
    std::unique_ptr<FontFace> face = LoadPlainFace();
    ASSERT_NE(face, nullptr) << "no sans-serif font found on this machine";
    FaceMetrics metrics;
    ASSERT_EQ(face->GetMetrics(20, metrics), B_OK);
    EXPECT_GT(metrics.ascent, 14);
    EXPECT_GT(metrics.descent, 2);

    GlyphImage capital;
    ASSERT_EQ(face->RenderGlyph('H', 20, capital), B_OK);
    EXPECT_GT(capital.advance, 10);
    EXPECT_GT(capital.width, 5);
    EXPECT_LE(capital.top, metrics.ascent);
    // top counts up from the baseline, so top - height is where the bottom row ends: 15 - 15 = 0
    // stands on the line. The -1 lets one row of soft edge spill below it.
    EXPECT_GE(capital.top - capital.height, -1) << "H stands on the baseline";
    // Coverage is one byte per pixel with no padding between rows; code that walks it may step by
    // width.
    EXPECT_EQ(capital.coverage.size(), size_t(capital.width) * size_t(capital.height));
    bool partial = false, full = false;
    for (uint8 value : capital.coverage) {
        partial = partial || (value > 0 && value < 255);
        full = full || value == 255;
    }
    EXPECT_TRUE(partial && full) << "anti-aliased ink has full and partial coverage";

    GlyphImage descender;
    ASSERT_EQ(face->RenderGlyph('g', 20, descender), B_OK);
    EXPECT_LT(descender.top - descender.height, 0) << "g reaches below the baseline";

    GlyphImage space;
    ASSERT_EQ(face->RenderGlyph(' ', 20, space), B_OK);
    EXPECT_GT(space.advance, 0);
    // A blank still succeeds and moves the pen, but has no pixels to draw.
    EXPECT_TRUE(space.coverage.empty());

    // A character the face lacks draws its missing-glyph box.
    GlyphImage missing;
    ASSERT_EQ(face->RenderGlyph(0x10FFFD, 20, missing), B_OK);
    EXPECT_GT(missing.advance, 0);

    EXPECT_NE(face->RenderGlyph('H', 0, capital), B_OK);
    EXPECT_NE(face->GetMetrics(-1, metrics), B_OK);
}

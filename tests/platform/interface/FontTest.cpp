/*
 * Checks that text measuring agrees with the advances of the glyphs it is made of, and that sizes,
 * heights and malformed UTF-8 are handled at their edges. Expected widths come from the font's own
 * strike or from a second measurement, so the tests hold whichever font the machine has. Two tests
 * go further: one measures and draws from eight threads, the other runs in a child process whose
 * fontconfig setup lists no fonts. The system fonts are shared by the tests and left unchanged; a
 * test that needs another size sets it on a copy.
 */
#include "platform/interface/Font.h"

#include "platform/interface/detail/FontAccess.h"
#include "platform/interface/detail/Painter.h"
#include "platform/text/GlyphCache.h"
#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// The font's advances of the ASCII text, one by one.
float SumOfAdvances(const BFont& font, const char* text)
{
    // Holding the shared pointer keeps the strike alive for the whole loop. Without a strike the
    // sum is 0, which is also what StringWidth must give then.
    std::shared_ptr<zevrin::text::Strike> strike = zevrin::FontAccess::StrikeFor(font);
    if (!strike)
        return 0;
    double sum = 0;
    // Each byte is taken as one code point, which is right for ASCII only. The cast keeps a signed
    // char from turning negative.
    for (const char* c = text; *c != 0; ++c)
        sum += strike->GlyphFor(uint8(*c)).advance;
    return float(sum);
}

} // namespace

TEST(BFont, SystemFontsStartAtTwelvePoints)
{
    for (const BFont* font : { be_plain_font, be_bold_font, be_fixed_font }) {
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->Size(), 12);
    }
    BFont copy;
    EXPECT_EQ(copy, *be_plain_font);
    BFont fixed(be_fixed_font);
    EXPECT_EQ(fixed, *be_fixed_font);
    EXPECT_NE(fixed, *be_plain_font);
    // A null font stands for the plain font instead of being dereferenced.
    BFont fromNull(static_cast<const BFont*>(nullptr));
    EXPECT_EQ(fromNull, *be_plain_font);
}

TEST(BFont, SetSizeClampsAndIgnoresNaN)
{
    struct Case {
        float size;
        float expected;
    };
    // Sizes are held between 0 and kMaxSize, so -3 becomes 0 and infinity becomes kMaxSize. NaN
    // has no place in that range and leaves the size as it was.
    const Case cases[] = {
        { 20, 20 },
        { 0.5f, 0.5f },
        { -3, 0 },
        { 1e9f, BFont::kMaxSize },
        { std::numeric_limits<float>::infinity(), BFont::kMaxSize },
        { std::numeric_limits<float>::quiet_NaN(), 12 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // A new font for each case, so that the 12 expected after NaN is the starting size and not
        // one left by the case before.
        BFont font;
        font.SetSize(c.size);
        EXPECT_EQ(font.Size(), c.expected);
    }
}

TEST(BFont, StringWidthIsTheSumOfAdvancesAndGrowsWithTextAndSize)
{
    // Without a font every width is 0 and the growth checks below would fail over and over, so the
    // test stops here.
    ASSERT_GT(be_plain_font->StringWidth("x"), 0) << "no font found on this machine";
    const char* texts[] = { "", "i", "ii", "Hello", "Hello, world", "Hello, world, and more" };
    for (const BFont* system : { be_plain_font, be_bold_font, be_fixed_font }) {
        float previousSize = 0;
        for (float size : { 6.0f, 12.0f, 12.5f, 30.0f, 200.0f }) {
            BFont font(system);
            font.SetSize(size);
            // Starts below zero because the empty text, with width 0, must still pass the strict
            // comparison.
            float previous = -1;
            for (const char* text : texts) {
                SCOPED_TRACE(std::string(text) + " at " + std::to_string(size));
                float width = font.StringWidth(text);
                EXPECT_FLOAT_EQ(width, SumOfAdvances(font, text));
                // The same measurement by another route must match exactly, while the sum above
                // may differ by float rounding.
                EXPECT_EQ(font.StringWidth(text, int32(std::strlen(text))), width);
                EXPECT_GT(width, previous);
                previous = width;
            }
            EXPECT_GT(previous, previousSize) << "a larger size gives a wider text";
            previousSize = previous;
        }
    }
    EXPECT_EQ(be_plain_font->StringWidth(""), 0);
    EXPECT_EQ(be_plain_font->StringWidth(nullptr), 0);
    EXPECT_EQ(be_plain_font->StringWidth("abc", 0), 0);
    EXPECT_EQ(be_plain_font->StringWidth("abcdef", 2), be_plain_font->StringWidth("ab"));
    // The length is an upper bound: of the 5 bytes allowed, the zero byte ends the text after 2.
    EXPECT_EQ(be_plain_font->StringWidth("ab\0cd", 5), be_plain_font->StringWidth("ab"));
    BFont empty;
    empty.SetSize(0);
    EXPECT_EQ(empty.StringWidth("Hello"), 0);
}

TEST(BFont, FixedFontGivesEveryCharacterTheSameAdvance)
{
    float width = be_fixed_font->StringWidth("i");
    ASSERT_GT(width, 0);
    for (const char* text : { "W", "m", ".", " ", "0" })
        EXPECT_EQ(be_fixed_font->StringWidth(text), width) << text;
    EXPECT_LT(be_plain_font->StringWidth("iii"), be_plain_font->StringWidth("WWW"));
    EXPECT_GT(be_bold_font->StringWidth("Hello, world"), be_plain_font->StringWidth("Hello, world"));
}

TEST(BFont, GetHeightScalesWithSize)
{
    font_height small, large;
    be_plain_font->GetHeight(&small);
    BFont font;
    font.SetSize(48);
    font.GetHeight(&large);
    EXPECT_GT(small.ascent, 12 * 0.7f);
    EXPECT_LE(small.ascent, 12 * 1.1f);
    EXPECT_GT(small.descent, 0);
    EXPECT_LT(small.descent, small.ascent);
    EXPECT_GE(small.leading, 0);
    // 48 is four times 12. The margin of 4 covers a small value rounded by up to one unit and then
    // multiplied by 4.
    EXPECT_NEAR(large.ascent, small.ascent * 4, 4);
    EXPECT_NEAR(large.descent, small.descent * 4, 4);
    be_plain_font->GetHeight(nullptr);

    BFont empty;
    empty.SetSize(0);
    // Starts at 1, so that the zeros below prove GetHeight wrote each field.
    font_height none = { 1, 1, 1 };
    empty.GetHeight(&none);
    EXPECT_EQ(none.ascent, 0);
    EXPECT_EQ(none.descent, 0);
    EXPECT_EQ(none.leading, 0);
}

TEST(BFont, InvalidUtf8MeasuresAsReplacementCharacters)
{
    const float replacement = be_plain_font->StringWidth("\xef\xbf\xbd");
    ASSERT_GT(replacement, 0);
    struct Case {
        const char* name;
        const char* text;
        int replacements; // besides the ASCII letter "a"
    };
    // Here each malformed byte counts as one replacement. The truncated sequence pins this down: a
    // decoder that merged its two bytes into one replacement would measure 1 instead of 2.
    const Case cases[] = {
        { "stray continuation byte", "a\x80", 1 },
        { "0xFF", "a\xff", 1 },
        { "truncated three-byte sequence", "a\xe2\x82", 2 },
        { "overlong slash", "a\xc0\xaf", 2 },
        { "surrogate", "a\xed\xa0\x80", 3 },
        { "above U+10FFFF", "a\xf4\x90\x80\x80", 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(be_plain_font->StringWidth(c.text), be_plain_font->StringWidth("a") + c.replacements * replacement);
    }
    // A valid sequence is one character.
    EXPECT_LT(be_plain_font->StringWidth("\xc3\xa9"), 2 * replacement);
}

TEST(BFont, ThreadsMeasureAndDrawAtOnce)
{
    // Eight threads, each with its own size set, so that strikes are made,
    // shared and dropped while others draw.
    const std::string text = "The quick brown fox \xc3\xa9\xe2\x82\xac";
    std::vector<float> widths(8), expected(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The loop variable is captured by value because it moves on while the thread runs. Each
        // thread writes only its own element of widths, so no lock is needed.
        threads.emplace_back([&, t] {
            BFont font(t % 2 ? be_bold_font : be_plain_font);
            std::vector<uint8> pixels(200 * 40 * 4);
            zevrin::PaintSurface surface { pixels.data(), 200, 40, 800, B_RGB32 };
            zevrin::Painter painter(surface, { 0, 0, 199, 39 }, B_ORIGIN);
            for (int round = 0; round < 40; ++round) {
                // Sizes run from 8 to 31. Thread 0 at round 10 and thread 2 at round 0 both ask
                // for the plain font at 18, so threads meet on the same strikes.
                font.SetSize(float(8 + (t * 5 + round) % 24));
                painter.DrawString(text.c_str(), -1, BPoint(1, 30), rgb_color { 0, 0, 0, 255 }, font);
            }
            font.SetSize(float(10 + t));
            widths[size_t(t)] = font.StringWidth(text.c_str());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t) {
        BFont font(t % 2 ? be_bold_font : be_plain_font);
        font.SetSize(float(10 + t));
        EXPECT_EQ(widths[size_t(t)], font.StringWidth(text.c_str())) << "thread " << t;
    }
}

namespace {

// Measures and draws with the fontconfig configuration that lists no
// fonts; 0 when everything measured 0 and nothing was drawn.
int MeasureWithoutFonts()
{
    // Must come before the first use of a font in this process, as fontconfig looks the variable
    // up when it loads its configuration.
    setenv("FONTCONFIG_FILE", ZEVRIN_TEST_INPUTS "/no-fonts.conf", 1);
    std::vector<uint8> pixels(20 * 20 * 4, 0x55);
    zevrin::PaintSurface surface { pixels.data(), 20, 20, 80, B_RGB32 };
    zevrin::Painter painter(surface, { 0, 0, 19, 19 }, B_ORIGIN);
    float advance = painter.DrawString("Text", -1, BPoint(1, 15), rgb_color { 0, 0, 0, 255 }, *be_plain_font);
    font_height height = { 1, 1, 1 };
    be_fixed_font->GetHeight(&height);
    bool untouched = true;
    // The surface was filled with 0x55, so black and white pixels would both show as a change.
    for (uint8 byte : pixels)
        untouched = untouched && byte == 0x55;
    bool ok = advance == 0 && be_plain_font->StringWidth("Text") == 0 && be_bold_font->StringWidth("x") == 0
        && height.ascent == 0 && untouched;
    return ok ? 0 : 1;
}

} // namespace

TEST(BFontDeathTest, WithoutFontsTextMeasuresZeroAndDrawsNothing)
{
    // In a fresh process, so that fontconfig reads the configuration that
    // lists no fonts.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(MeasureWithoutFonts()), ::testing::ExitedWithCode(0), "");
}

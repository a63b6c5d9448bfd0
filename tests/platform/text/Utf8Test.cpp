/*
 * Pins down how UTF-8 text is decoded and where it ends. Decode runs DecodeUtf8 over a whole
 * string and collects the code points, which are compared with a table of sound and broken
 * sequences. TextEnd is checked separately for both of its limits, a NUL and a given length.
 */
#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zevrin::text::DecodeUtf8;
using zevrin::text::kReplacementCharacter;

namespace {

std::vector<uint32> Decode(const std::string& text)
{
    std::vector<uint32> codePoints;
    const char* cursor = text.data();
    const char* end = text.data() + text.size();
    // The call moves cursor forward by itself; it must advance on bad input too, or this loop
    // would not end.
    while (cursor < end)
        codePoints.push_back(DecodeUtf8(cursor, end));
    return codePoints;
}

constexpr uint32 R = kReplacementCharacter;

} // namespace

TEST(Utf8, DecodesWellFormedTextAndReplacesEachBadByte)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<uint32> expected;
    };
    // A bad sequence gives one R per byte, not one for the whole: "a\xe2\x82" becomes 'a', R, R.
    // Literals are split after an escape where a hex digit follows, since "\x80a" would be read as
    // one escape.
    const Case cases[] = {
        { "ASCII", "Az~", { 'A', 'z', '~' } },
        { "two bytes", "\xc3\xa9", { 0xE9 } },
        { "three bytes", "\xe2\x82\xac", { 0x20AC } },
        { "four bytes", "\xf0\x9f\x98\x80", { 0x1F600 } },
        { "largest code point", "\xf4\x8f\xbf\xbf", { 0x10FFFF } },
        { "NUL inside", std::string("a\0b", 3), { 'a', 0, 'b' } },
        { "stray continuation", "\x80"
                                "a",
            { R, 'a' } },
        { "lead byte without continuation", "\xc3"
                                            "a",
            { R, 'a' } },
        { "truncated at the end", "a\xe2\x82", { 'a', R, R } },
        { "overlong two bytes", "\xc0\xaf", { R, R } },
        { "overlong three bytes", "\xe0\x80\xaf", { R, R, R } },
        { "overlong four bytes", "\xf0\x80\x80\xaf", { R, R, R, R } },
        { "surrogate", "\xed\xa0\x80", { R, R, R } },
        { "above U+10FFFF", "\xf4\x90\x80\x80", { R, R, R, R } },
        { "five-byte lead", "\xf8\x88\x80\x80\x80", { R, R, R, R, R } },
        { "0xFF and 0xFE", "\xff\xfe", { R, R } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.bytes), c.expected);
    }
}

TEST(Utf8, TextEndsAtNulOrLength)
{
    const char text[] = "abc\0def";
    EXPECT_EQ(zevrin::text::TextEnd(text, -1), text + 3);
    EXPECT_EQ(zevrin::text::TextEnd(text, 2), text + 2);
    // The NUL at 3 comes before the limit of 7, so the earlier end wins; -1 sets no limit at all.
    EXPECT_EQ(zevrin::text::TextEnd(text, 7), text + 3);
    EXPECT_EQ(zevrin::text::TextEnd(text, 0), text);
    EXPECT_EQ(zevrin::text::TextEnd(nullptr, 5), nullptr);
}

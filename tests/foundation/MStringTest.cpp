/*
 * Pins down how MString stores, cuts, changes and compares text, down to the exact buffer size an
 * operation leaves. ExpectString compares text, length and capacity together, so a different
 * growth policy fails even when the text is right. Where many inputs share one check, a table of
 * cases is filled first and a loop compares its rows, with SCOPED_TRACE naming the row that
 * failed. Capacities count the terminating NUL, so "abc" takes 4 bytes.
 */
#include "foundation/MString.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// Reads the buffer as a C string, so the result ends at the first NUL even when GetLength()
// reports more.
std::string Text(const MString& s)
{
    return std::string(s.GetBuffer());
}

// Checks the text, the stored length and the exact buffer size.
void ExpectString(const MString& s, const char* text, int32 capacity)
{
    EXPECT_EQ(Text(s), text);
    // The length is held against strlen, so this helper suits only strings without a stored NUL in
    // the middle.
    EXPECT_EQ(s.GetLength(), int32(strlen(text)));
    EXPECT_EQ(s.GetCapacity(), capacity) << "text '" << text << "'";
}

} // namespace

TEST(MString, BufferSizesAreExactAndNeverShrink)
{
    MString empty;
    ExpectString(empty, "", 32);
    EXPECT_TRUE(empty.IsEmpty());

    // Up to 31 characters fit the default buffer; the 32nd reallocates.
    MString filled;
    filled = "0123456789012345678901234567890";
    ExpectString(filled, "0123456789012345678901234567890", 32);
    // 32 characters and the NUL need 33 bytes; the buffer grows to just that, with no spare room.
    filled += 'x';
    ExpectString(filled, "0123456789012345678901234567890x", 33);

    MString abc("abc");
    ExpectString(abc, "abc", 4);
    abc += 'd';
    ExpectString(abc, "abcd", 5);
    abc += "ef";
    ExpectString(abc, "abcdef", 7);
    // Two bytes would do, but assignment reuses the 7 bytes that "abcdef" needed.
    abc = "z";
    ExpectString(abc, "z", 7);
    abc = 'q';
    ExpectString(abc, "q", 7);

    // A copy is sized by the text, not by the source's buffer: "q" gives 2 bytes although abc
    // holds 7. Assigning to a default string instead keeps that string's own 32.
    MString copy(abc);
    ExpectString(copy, "q", 2);
    MString assigned;
    assigned = abc;
    ExpectString(assigned, "q", 32);

    // Results of operations have exact buffers, so their first append grows.
    MString left = MString("abcdef").Left(2);
    ExpectString(left, "ab", 3);
    left += 'c';
    ExpectString(left, "abc", 4);
    ExpectString(MString("ab") + "cd", "abcd", 5);
    // Even an empty result owns one byte for its NUL.
    ExpectString(MString("").Right(0), "", 1);
}

TEST(MString, ExtractionCases)
{
    // The calls run while the table is being filled, so result already holds the returned string
    // when the loop reaches it.
    struct Case {
        const char* name;
        MString result;
        const char* expected;
    };
    // A negative count is treated differently by the two ends: Left(-1) gives the whole text,
    // Right(-1) gives none. Counts beyond the length give the whole text in both.
    MString abc("abc");
    // Slice takes a start and an end that is not included, so Slice(1, 3) is "bc". Both are
    // clamped to the text, which turns (-3, 2) into "ab", and an end at or before the start gives
    // "".
    MString abcdef("abcdef");
    MString menu("File|Open|Ctrl+O");
    // Two separators in a row enclose an empty field: field 1 is "" and field 2 is "b".
    MString gap("a||b");
    // LeftTo cuts at the first dot and RightAfter at the last, so "ext" appears in neither result.
    MString dotted("name.ext.bak");
    // Without the character to cut at, both LeftTo and RightAfter return the whole text.
    MString plain("name");
    MString xyz("xyz");
    // clang-format off
    Case cases[] = {
        { "Left(0)",          abc.Left(0),          "" },
        { "Left(3)",          abc.Left(3),          "abc" },
        { "Left(10)",         abc.Left(10),         "abc" },
        { "Left(-1)",         abc.Left(-1),         "abc" },
        { "Left(1)",          abc.Left(1),          "a" },
        { "Right(0)",         abc.Right(0),         "" },
        { "Right(2)",         abc.Right(2),         "bc" },
        { "Right(3)",         abc.Right(3),         "abc" },
        { "Right(10)",        abc.Right(10),        "abc" },
        { "Right(-1)",        abc.Right(-1),        "" },
        { "Slice(1,3)",       abcdef.Slice(1, 3),   "bc" },
        { "Slice(0,6)",       abcdef.Slice(0, 6),   "abcdef" },
        { "Slice(0,99)",      abcdef.Slice(0, 99),  "abcdef" },
        { "Slice(2,99)",      abcdef.Slice(2, 99),  "cdef" },
        { "Slice(2,2)",       abcdef.Slice(2, 2),   "" },
        { "Slice(-3,2)",      abcdef.Slice(-3, 2),  "ab" },
        { "Slice(9,12)",      abcdef.Slice(9, 12),  "" },
        { "Slice(4,1)",       abcdef.Slice(4, 1),   "" },
        { "Substring(0)",     menu.Substring(0),    "File" },
        { "Substring(1)",     menu.Substring(1),    "Open" },
        { "Substring(2)",     menu.Substring(2),    "Ctrl+O" },
        { "Substring(3)",     menu.Substring(3),    "" },
        { "Substring(-1)",    menu.Substring(-1),   "" },
        { "a||b 1",           gap.Substring(1),     "" },
        { "a||b 2",           gap.Substring(2),     "b" },
        { "abc 0",            abc.Substring(0),     "abc" },
        { "abc 1",            abc.Substring(1),     "" },
        { "LeftTo dotted",    dotted.LeftTo('.'),   "name" },
        { "RightAfter dotted", dotted.RightAfter('.'), "bak" },
        { "LeftTo plain",     plain.LeftTo('.'),    "name" },
        { "RightAfter plain", plain.RightAfter('.'), "name" },
        { "LeftTo first",     xyz.LeftTo('x'),      "" },
        { "RightAfter last",  xyz.RightAfter('z'),  "" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectString(c.result, c.expected, int32(strlen(c.expected)) + 1);
    }
    EXPECT_EQ(Text(abcdef), "abcdef");
}

TEST(MString, FindAndAccessGoByLength)
{
    MString empty;
    EXPECT_EQ(empty.Find('a'), -1);
    EXPECT_EQ(empty.ReverseFind('a'), -1);
    MString abca("abca");
    EXPECT_EQ(abca.Find('a'), 0);
    EXPECT_EQ(abca.ReverseFind('a'), 3);
    EXPECT_EQ(abca.Find('z'), -1);
    // Reading outside the text gives NUL instead of touching memory before the buffer.
    EXPECT_EQ(abca.GetAt(-1), '\0');
    EXPECT_EQ(abca.GetAt(4), '\0');
    EXPECT_EQ(abca.GetAt(3), 'a');
    // Writes outside the text are ignored. Index 4 is where the terminator sits, so storing 'x'
    // there would leave the text without an end.
    abca.SetAt(4, 'x');
    abca.SetAt(-1, 'x');
    abca.SetAt(1, 'B');
    EXPECT_EQ(Text(abca), "aBca");

    // A stored NUL keeps the length but ends the text for copies,
    // comparisons and printing.
    MString abc("abc");
    abc.SetAt(1, '\0');
    EXPECT_EQ(abc.GetLength(), 3);
    EXPECT_EQ(abc.Compare("a"), 0);
    EXPECT_TRUE(abc == "a");
    EXPECT_EQ(abc.GetAt(2), 'c');
    // The search runs over the stored length of 3, so it passes the NUL at index 1 and still
    // reaches 'c'.
    EXPECT_EQ(abc.Find('c'), 2);
    testing::internal::CaptureStdout();
    abc.Print();
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\n");
    MString copy(abc);
    // The copy takes over the stored length and sizes its buffer from it, 3 + 1, although the text
    // itself ends after "a".
    EXPECT_EQ(copy.GetLength(), 3);
    EXPECT_EQ(copy.GetCapacity(), 4);
}

TEST(MString, TrimAndCaseCases)
{
    struct Case {
        const char* name;
        const char* input;
        // A pointer to member lets one loop run the different in-place methods, which share this
        // signature.
        void (MString::*change)();
        const char* expected;
    };
    // clang-format off
    Case cases[] = {
        { "TrimLeft mixed",   " \t\nab c ", &MString::TrimLeft,    "ab c " },
        { "TrimRight mixed",  " \t\nab c ", &MString::TrimRight,   " \t\nab c" },
        { "TrimLeft spaces",  "   ",        &MString::TrimLeft,    "" },
        { "TrimRight spaces", "   ",        &MString::TrimRight,   "" },
        { "TrimLeft empty",   "",           &MString::TrimLeft,    "" },
        { "TrimRight empty",  "",           &MString::TrimRight,   "" },
        { "TrimRight vt ff cr", "x\v\f\r",  &MString::TrimRight,   "x" },
        { "ReverseCase",      "aB1",        &MString::ReverseCase, "Ab1" },
        { "ToLower",          "MiXeD 9",    &MString::ToLower,     "mixed 9" },
        { "ToUpper",          "MiXeD 9",    &MString::ToUpper,     "MIXED 9" },
        { "ToLower utf8",     "\xc3\x89",   &MString::ToLower,     "\xc3\x89" },
        { "ToUpper utf8",     "\xc3\xa9",   &MString::ToUpper,     "\xc3\xa9" },
        { "ReverseCase utf8", "\xc3\xa9",   &MString::ReverseCase, "\xc3\xa9" },
        { "TrimLeft nbsp",    "\xa0x",      &MString::TrimLeft,    "\xa0x" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MString s(c.input);
        // Changing in place must leave the buffer alone: "x\v\f\r" starts with 5 bytes and still
        // has 5 once trimmed to "x". The rows with bytes above 0x7f show that those are neither
        // letters nor white space here, so UTF-8 sequences come through whole.
        int32 capacity = s.GetCapacity();
        (s.*c.change)();
        ExpectString(s, c.expected, capacity);
    }
}

TEST(MString, ComparisonOperatorsUseStrcmpOfLeftAgainstRight)
{
    MString abc("abc");
    MString abd("abd");
    // The operators are evaluated while the table is filled. Rows with the literal on the left
    // guard against swapped operands, which == would hide but < would not. The high byte row needs
    // unsigned comparison: 0xe9 is 233, above 'z' at 122, but would be negative as a signed char.
    struct Case {
        const char* name;
        bool result;
        bool expected;
    };
    // clang-format off
    Case cases[] = {
        { "'abc' == s(abc)", "abc" == abc, true },
        { "'ABC' == s(abc)", "ABC" == abc, false },
        { "s(abc) < 'abd'",  abc < "abd",  true },
        { "'abd' < s(abc)",  "abd" < abc,  false },
        { "s == s",   abc == abc,   true },  { "s == c",   abc == "abc", true },  { "c == s",   "abd" == abd, true },
        { "s != s",   abc != abd,   true },  { "s != c",   abc != "abc", false }, { "c != s",   "abc" != abd, true },
        { "s < s",    abd < abc,    false }, { "s < c",    abc < "abc",  false }, { "c < s",    "abc" < abd,  true },
        { "s <= s",   abc <= abc,   true },  { "s <= c",   abd <= "abc", false }, { "c <= s",   "abd" <= abd, true },
        { "s > s",    abd > abc,    true },  { "s > c",    abc > "abd",  false }, { "c > s",    "abd" > abc,  true },
        { "s >= s",   abc >= abd,   false }, { "s >= c",   abd >= "abd", true },  { "c >= s",   "abc" >= abd, false },
        { "high byte sorts after", MString("\xe9") > "z", true },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, c.expected);
    }
    MString a("a");
    MString b("b");
    MString cc("c");
    // Only the sign is checked, since strcmp promises no particular magnitude.
    EXPECT_LT(a.Compare("b"), 0);
    EXPECT_EQ(b.Compare("b"), 0);
    EXPECT_GT(cc.Compare("b"), 0);
}

TEST(MString, ConcatenationLeavesOperandsUnchanged)
{
    MString a("ab");
    MString b("cd");
    EXPECT_EQ(Text(a + b), "abcd");
    EXPECT_EQ(Text(a + "x"), "abx");
    EXPECT_EQ(Text(a + 'y'), "aby");
    EXPECT_EQ(Text("x" + b), "xcd");
    EXPECT_EQ(Text('y' + b), "ycd");
    EXPECT_EQ(Text(a), "ab");
    EXPECT_EQ(Text(b), "cd");
}

TEST(MString, AssignAndAppendFromOwnBuffer)
{
    MString self("abc");
    // Emptying the destination before reading the source would lose the text here.
    self = self;
    ExpectString(self, "abc", 4);

    // A pointer into the string's own buffer overlaps the destination.
    MString tail("hello world");
    // "hello world" already has 12 bytes, so "world" moves to the front of the same buffer and the
    // capacity stays 12.
    tail = tail.GetBuffer() + 6;
    ExpectString(tail, "world", 12);

    // Appending from the own buffer when the append must reallocate.
    MString grow("abc");
    // "abc" owns 4 bytes and the result needs 3 + 2 + 1 = 6. The old buffer has to stay alive
    // until "bc" has been copied out of it.
    grow += grow.GetBuffer() + 1;
    ExpectString(grow, "abcbc", 6);
    MString twice("xyz");
    twice += twice;
    ExpectString(twice, "xyzxyz", 7);
    // The source is the whole of the string itself, so its length must be taken before the first
    // appended byte overwrites its terminator: 6 + 6 + 1 = 13.
    twice += twice.GetBuffer();
    ExpectString(twice, "xyzxyzxyzxyz", 13);
}

TEST(MString, NullTextIsEmpty)
{
    MString fromNull(static_cast<const char*>(nullptr));
    ExpectString(fromNull, "", 1);
    MString s("ab");
    s += static_cast<const char*>(nullptr);
    ExpectString(s, "ab", 3);
    // Assigning null empties the text but keeps the 3 bytes, just as assigning a short string
    // would.
    s = static_cast<const char*>(nullptr);
    ExpectString(s, "", 3);
    EXPECT_EQ(s.Compare(nullptr), 0);
    EXPECT_TRUE(s == static_cast<const char*>(nullptr));
    EXPECT_EQ(Text(MString("q") + static_cast<const char*>(nullptr)), "q");
}

TEST(MString, PrintWritesTextAndLineFeed)
{
    testing::internal::CaptureStdout();
    MString("hi").Print();
    // An empty string still writes its line feed, which accounts for the second one expected
    // below.
    MString().Print();
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hi\n\n");
}

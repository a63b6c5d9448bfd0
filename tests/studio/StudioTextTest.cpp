#include "studio/StudioText.h"

#include <gtest/gtest.h>

#include <string>

TEST(StudioText, PlacesAreFilledInAnyOrderAndOthersStay)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        { "^1 × ^2",             "320 × 192" },
        { "^2 before ^1",        "192 before 320" },
        { "twice ^1 ^1",         "twice 320 320" },
        { "no place",            "no place" },
        { "^3 has no argument",  "^3 has no argument" },
        { "^0 and ^ and ^x",     "^0 and ^ and ^x" },
        { "ends in ^",           "ends in ^" },
        { "100% %s %n",          "100% %s %n" },   // never a printf format
        { "",                    "" },
    };
    // clang-format on
    for (const Case& each : cases) {
        SCOPED_TRACE(each.text);
        EXPECT_STREQ(FillPlaces(each.text, { MString("320"), MString("192") }).GetBuffer(), each.expected);
    }
}

TEST(StudioText, NumbersAreWholeDecimals)
{
    EXPECT_STREQ(NumberText(0).GetBuffer(), "0");
    EXPECT_STREQ(NumberText(-16).GetBuffer(), "-16");
    EXPECT_STREQ(NumberText(2147483647).GetBuffer(), "2147483647");
}

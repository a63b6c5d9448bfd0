#include "studio/StudioText.h"

#include "studio/StudioDefs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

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

// The flight and the studio share one strings file, merged at build time:
// each language once (the language dialog lists every header), with both
// programs' texts in every section.
TEST(StudioText, TheSharedStringsFileHasEachLanguageOnceWithBothProgramsTexts)
{
    std::ifstream file(std::string(ZEVRIN_BINARY_ROOT) + "/bin/data/strings", std::ios::binary);
    ASSERT_TRUE(file) << "the program's data is not built";
    std::vector<std::string> languages;
    std::map<std::string, std::set<int>> ids;
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("-1 \"", 0) == 0) {
            languages.push_back(line.substr(4, line.find('"', 4) - 4));
            continue;
        }
        int id = 0;
        if (!languages.empty() && std::sscanf(line.c_str(), "%d \"", &id) == 1)
            ids[languages.back()].insert(id);
    }
    EXPECT_EQ(languages, (std::vector<std::string> { "English", "Deutsch", "Français", "Español" }));
    for (const std::string& language : languages) {
        SCOPED_TRACE(language);
        const std::set<int>& has = ids[language];
        EXPECT_TRUE(has.count(1)) << "the flight's notice";
        for (int id = kNoticeString; id <= kRecipeTypeDescription; id++) {
            bool used = (id >= 100 && id <= 106) || (id >= 110 && id <= 113) || (id >= 120 && id <= 167)
                || (id >= 170 && id <= 186);
            if (used) {
                EXPECT_TRUE(has.count(id)) << "no text " << id;
            }
        }
    }
}

/*
 * Checks how a strings file, in which lines with id -1 open a section per language, turns into the
 * texts that GetString returns after LoadAppStrings. The main test is a table of cases: each
 * writes its own file through the fixture, builds a new application, loads one language and looks
 * up ids that must have a text and ids that must not. The file has to be written before the load,
 * and the application built before either lookup. The other tests cover a missing file, a second
 * load into the same application, and the file that is built with the program.
 */
#include "framework/TApplication.h"
#include "tests/framework/ProgramDirFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kSignature[] = "application/x-vnd.zevrin-string-table-test";

// The base fixture's SetUp has already removed any strings file, so a test that writes none runs
// without one.
class StringTableTest : public zevrin::test::ProgramDirFixture {
protected:
    // A fresh application, so every case starts from an empty table.
    std::unique_ptr<TApplication> MakeApplication()
    {
        auto application = std::make_unique<TApplication>(kSignature, "StringTableTest_settings");
        // An EXPECT, because gtest's ASSERT macros work only in functions that return void.
        EXPECT_EQ(application->InitCheck(), B_OK);
        return application;
    }
};

// Gives the line that opens a language section: Header("Deutsch") is -1 "Deutsch" and a line end.
// The name goes in unescaped, so a quote inside it would end it early.
std::string Header(const std::string& name)
{
    return "-1 \"" + name + "\"\n";
}

// One row of the table: the file's whole text, the language to load, and what the lookups must
// give afterwards. Ids in neither list go unchecked, so an entry that must not be stored has to be
// named in absent.
struct Case {
    const char* name;
    std::string file;
    // Borrowed, not copied: whatever it points to must outlive the loop over the cases.
    const char* language;
    std::vector<std::pair<int32, std::string>> present;
    std::vector<int32> absent;
};

// Both ends are included: Entries(1, 17) gives 17 lines, from 1 "text 1" to 17 "text 17".
std::string Entries(int32 first, int32 last)
{
    std::string text;
    for (int32 id = first; id <= last; id++)
        text += std::to_string(id) + " \"text " + std::to_string(id) + "\"\n";
    return text;
}

// The lookups expected for Entries with the same range; the two must build their texts alike.
std::vector<std::pair<int32, std::string>> Texts(int32 first, int32 last)
{
    std::vector<std::pair<int32, std::string>> texts;
    for (int32 id = first; id <= last; id++)
        texts.push_back({ id, "text " + std::to_string(id) });
    return texts;
}

} // namespace

TEST_F(StringTableTest, LoadsEnglishAndTheChosenSectionFromTheProgramDirectory)
{
    const std::string example = Header("English") + "1 \"Open\"\n2 \"Quit\"\n" + Header("Deutsch") + "1 \"Öffnen\"\n";
    // Read as Deutsch, the quote opened before drei closes only at the quote before English. The
    // text of 3 is therefore "drei", a line end and "-1 ", the English header is used up, and 2
    // "Two" still counts as Deutsch.
    const std::string multiLine = Header("English") + "1 \"One\"\n" + Header("Deutsch") + "3 \"drei\n"
        + Header("English") + "2 \"Two\"\n";
    // A named string because the case keeps only its c_str(); a temporary would be gone before the
    // loop reads it. At 254 characters a header still opens a section, at 255 it does not.
    const std::string long254(254, 'x');
    auto seventeen = Texts(1, 17);
    // Index 2 holds id 3, which the file of that case sets again after its seventeenth entry.
    seventeen[2].second = "replaced";

    // clang-format off
    const Case cases[] = {
        { "the chosen language overrides English id by id",
          example, "Deutsch", { { 1, "Öffnen" }, { 2, "Quit" } }, {} },
        { "English alone skips the other sections",
          example, "English", { { 1, "Open" }, { 2, "Quit" } }, {} },
        { "a language without a section gives English",
          example, "Français", { { 1, "Open" }, { 2, "Quit" } }, {} },
        { "only the English section for English",
          Header("English") + "1 \"One\"\n" + Header("Deutsch") + "1 \"Eins\"\n2 \"Zwei\"\n",
          "English", { { 1, "One" } }, { 2 } },
        { "entries before the first header are English",
          "1 \"One\"\n" + Header("Deutsch") + "1 \"Eins\"\n", "English", { { 1, "One" } }, {} },
        { "comments, headings and blank lines are skipped",
          "# comment \"5\"\n\nheading 7 \"not an entry\"\n" + Header("English") + "  # more\n1 \"One\" 2 \"Two\"\n\n\t3 \"Three\" trailing\n",
          "English", { { 1, "One" }, { 2, "Two" }, { 3, "Three" } }, { 7 } },
        { "texts may hold line ends and white space",
          Header("English") + "1 \"first\nsecond\"\n2\n\"  spaced\t\"\n", "English",
          { { 1, "first\nsecond" }, { 2, "  spaced\t" } }, {} },
        // Skipping goes line by line: the multi-line entry of the skipped
        // section gives up only its first line, and its second line is a
        // header that starts an English section again.
        { "a multi-line entry of a skipped section loses its first line only",
          multiLine, "English", { { 1, "One" }, { 2, "Two" } }, { 3 } },
        { "the same multi-line entry read in its own section",
          multiLine, "Deutsch", { { 1, "One" }, { 3, "drei\n-1 " }, { 2, "Two" } }, {} },
        { "the ninth and the seventeenth entries grow the table",
          Header("English") + Entries(1, 17) + "3 \"replaced\"\n", "English", seventeen, { 0, 18 } },
        { "the same id twice: the later text wins",
          Header("English") + "1 \"first\"\n1 \"second\"\n", "English", { { 1, "second" } }, {} },
        { "a header of 255 characters is ignored: its entries stay English",
          Header("English") + "1 \"One\"\n" + Header(std::string(255, 'x')) + "1 \"Long\"\n", "English",
          { { 1, "Long" } }, {} },
        { "a header of 254 characters starts a section",
          Header("English") + "1 \"One\"\n" + Header(std::string(254, 'x')) + "1 \"Long\"\n", "English",
          { { 1, "One" } }, {} },
        { "a header of 254 characters can be chosen",
          Header("English") + "1 \"One\"\n" + Header(std::string(254, 'x')) + "1 \"Long\"\n",
          long254.c_str(),
          { { 1, "Long" } }, {} },
        { "a header without quotes is ignored",
          Header("English") + "1 \"One\"\n-1 Deutsch\n2 \"Two\"\n", "English", { { 1, "One" }, { 2, "Two" } }, {} },
        { "English is matched with its case",
          "1 \"before\"\n" + Header("english") + "1 \"lower\"\n2 \"lower two\"\n", "English", { { 1, "before" } }, { 2 } },
        { "a lower-case english is a language of its own",
          "1 \"before\"\n" + Header("english") + "1 \"lower\"\n", "english", { { 1, "lower" } }, {} },
        { "a text of 1022 characters is stored, one of 1023 is not",
          Header("English") + "1 \"" + std::string(1022, 'a') + "\"\n2 \"" + std::string(1023, 'b') + "\"\n3 \"after\"\n",
          "English", { { 1, std::string(1022, 'a') }, { 3, "after" } }, { 2 } },
        { "a text without its closing quote is not stored",
          Header("English") + "1 \"One\"\n2 \"open to the end\n", "English", { { 1, "One" } }, { 2 } },
        { "an empty file gives an empty table",
          "", "English", {}, { 0, 1, -1 } },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the previous case's file, as WriteStrings truncates it.
        WriteStrings(c.file);
        auto application = MakeApplication();
        application->LoadAppStrings(c.language);
        for (const auto& [id, text] : c.present)
            EXPECT_STREQ(application->GetString(id).GetBuffer(), text.c_str()) << "id " << id;
        // An unknown id reads as an empty text, so this cannot tell a missing entry from one
        // stored empty.
        for (int32 id : c.absent)
            EXPECT_STREQ(application->GetString(id).GetBuffer(), "") << "id " << id;
        // Headers use -1 as their id, and none of them may end up as an entry.
        EXPECT_STREQ(application->GetString(-1).GetBuffer(), "");
    }
}

TEST_F(StringTableTest, WithoutAFileEveryIdIsEmpty)
{
    auto application = MakeApplication();
    // Looks up ids in a table that was never loaded, up to the largest int32.
    for (int32 id : { -1, 0, 1, 2147483647 })
        EXPECT_STREQ(application->GetString(id).GetBuffer(), "") << "before loading, id " << id;
    application->LoadAppStrings("English");
    for (int32 id : { -1, 0, 1, 2147483647 })
        EXPECT_STREQ(application->GetString(id).GetBuffer(), "") << "without a file, id " << id;
}

TEST_F(StringTableTest, LoadingAgainAddsToTheTable)
{
    WriteStrings(Header("English") + "1 \"One\"\n" + Header("Deutsch") + "1 \"Eins\"\n2 \"Zwei\"\n");
    auto application = MakeApplication();
    application->LoadAppStrings("Deutsch");
    // The second load replaces 1, "Eins", with "One". The English section has no 2, so "Zwei"
    // stays from the first load, which shows that loading does not clear the table.
    application->LoadAppStrings("English");
    EXPECT_STREQ(application->GetString(1).GetBuffer(), "One");
    EXPECT_STREQ(application->GetString(2).GetBuffer(), "Zwei");
}

TEST_F(StringTableTest, TheShippedStringsFileHasEveryLanguageAndTheNotice)
{
    std::ifstream shipped(std::string(ZEVRIN_BINARY_ROOT) + "/bin/data/strings", std::ios::binary);
    if (!shipped)
        GTEST_SKIP() << "the program's data is not built";
    std::string text((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    // Copied beside the test's executable, since that is where LoadAppStrings looks.
    WriteStrings(text);
    for (const char* language : { "English", "Deutsch", "Français", "Español" }) {
        SCOPED_TRACE(language);
        auto application = MakeApplication();
        application->LoadAppStrings("English");
        // Copied into a string of its own, so that it outlasts the application it came from.
        std::string english = application->GetString(1).GetBuffer();
        // Assigning straight away would build the second application while the first still exists.
        // A new one is needed because loads add up, and the English text would already be in the
        // table.
        application.reset();
        application = MakeApplication();
        application->LoadAppStrings(language);
        std::string notice = application->GetString(1).GetBuffer();
        EXPECT_FALSE(notice.empty());
        // A language without its own text for 1 falls back to English and would pass the check for
        // an empty notice; only this comparison catches it.
        if (std::string(language) != "English") {
            EXPECT_NE(notice, english) << "no text of its own";
        }
    }
}

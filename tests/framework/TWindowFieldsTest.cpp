/*
 * Checks how a window reads, writes, validates and restricts numbers in text fields. The fixture
 * shows a window with two fields and leaves it locked, so the tests can call it directly; a second
 * field holds the focus, which makes a focus change to the first one visible. Most tests run a
 * table of cases against the same field, resetting whatever the previous case may have left. The
 * typing test has to give up the lock while its key presses are handled, and takes it again before
 * it looks at the text.
 */
#include "framework/TWindow.h"
#include "platform/interface/TextControl.h"
#include "platform/interface/TextView.h"
#include "tests/platform/interface/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using zevrin::display::InputEvent;

namespace {

// A shown window with two numeric fields; the calls run with it locked,
// as on its own thread.
class TWindowFieldsTest : public testing::Test {
protected:
    void SetUp() override
    {
        mWindow = new TWindow(nullptr, false, BRect(100, 100, 399, 199), "fields", B_TITLED_WINDOW, 0, false,
            B_CURRENT_WORKSPACE);
        mField = new BTextControl(BRect(10, 10, 200, 33), "value", "Value", "", nullptr);
        mOther = new BTextControl(BRect(10, 40, 200, 63), "other", "Other", "", nullptr);
        mWindow->AddChild(mField);
        mWindow->AddChild(mOther);
        mOther->MakeFocus(true);
        mWindow->Show();
        ASSERT_TRUE(zevrin::test::WaitShown(mWindow));
        // Taken only once the window is on screen, then held through the test body and into
        // TearDown unless a test releases it.
        ASSERT_TRUE(mWindow->Lock());
    }

    void TearDown() override
    {
        // A test that stops between Unlock and Lock leaves the window unlocked, so the lock is
        // taken here if needed; Quit requires it. The fields are the window's children and go with
        // it.
        if (mWindow->IsLocked() || mWindow->Lock())
            mWindow->Quit();
    }

    void SetText(const char* text) { mField->SetText(text); }

    TWindow* mWindow = nullptr;
    BTextControl* mField = nullptr;
    BTextControl* mOther = nullptr;
};

} // namespace

// Blanks around the number are accepted, but anything else left over refuses the whole text: "4 2"
// does not yield 4, and "0x10" does not yield 0. Numbers beyond 32 bits are still a success and
// give the nearest bound.
TEST_F(TWindowFieldsTest, GetIntReadsExactlyOneNumber)
{
    struct Case {
        const char* text;
        status_t status;
        int32 value;
    };
    // clang-format off
    const Case cases[] = {
        { "42",           B_OK,        42 },
        { "  42  ",       B_OK,        42 },
        { "+42",          B_OK,        42 },
        { "-7",           B_OK,        -7 },
        { "\t12\n",       B_OK,        12 },
        { "2147483647",   B_OK,        INT32_MAX },
        { "2147483648",   B_OK,        INT32_MAX },   // saturates at the bound
        { "-2147483649",  B_OK,        INT32_MIN },
        { "99999999999999999999999", B_OK, INT32_MAX },
        { "",             B_BAD_VALUE, 99 },
        { "   ",          B_BAD_VALUE, 99 },
        { "4 2",          B_BAD_VALUE, 99 },
        { "42x",          B_BAD_VALUE, 99 },
        { "x42",          B_BAD_VALUE, 99 },
        { "4.2",          B_BAD_VALUE, 99 },
        { "0x10",         B_BAD_VALUE, 99 },
        { "-",            B_BAD_VALUE, 99 },
        { "- 5",          B_BAD_VALUE, 99 },
    };
    // clang-format on
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string("text \"") + each.text + "\"");
        SetText(each.text);
        // No readable case gives 99, so finding it afterwards shows that a refused text leaves the
        // caller's value untouched.
        int32 value = 99;
        EXPECT_EQ(mWindow->GetInt(mField, &value), each.status);
        EXPECT_EQ(value, each.value);
    }
    int32 value = 0;
    EXPECT_EQ(mWindow->GetInt(nullptr, &value), B_BAD_VALUE);
}

TEST_F(TWindowFieldsTest, GetFloatReadsAsTheStandardInputDoes)
{
    struct Case {
        const char* text;
        status_t status;
        float value;
    };
    // clang-format off
    const Case cases[] = {
        { "1.5",    B_OK,        1.5f },
        { "-0.25",  B_OK,        -0.25f },
        { "3",      B_OK,        3.0f },
        { "1e3",    B_OK,        1000.0f },
        { " .5 ",   B_OK,        0.5f },
        { "1.2.3",  B_BAD_VALUE, 7.0f },
        { "1,5",    B_BAD_VALUE, 7.0f },
        { "",       B_BAD_VALUE, 7.0f },
        { "abc",    B_BAD_VALUE, 7.0f },
    };
    // clang-format on
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string("text \"") + each.text + "\"");
        SetText(each.text);
        // Like 99 for integers, 7 marks a value that was not written. The readable cases are all
        // exact in binary, which is why they can be compared without a tolerance.
        float value = 7.0f;
        EXPECT_EQ(mWindow->GetFloat(mField, &value), each.status);
        EXPECT_EQ(value, each.value);
    }
    // A float ends near 3.4e38, so this overflows. It still counts as read, but becomes infinity,
    // where an integer would stop at its largest value.
    SetText("1e99");
    float huge = 0;
    EXPECT_EQ(mWindow->GetFloat(mField, &huge), B_OK);
    EXPECT_TRUE(std::isinf(huge));
}

TEST_F(TWindowFieldsTest, SetWritesTheFixedFormats)
{
    struct Case {
        float value;
        const char* text;
    };
    const Case floats[] = { { 2.0005f, "2.001" }, { 2.0f, "2.000" }, { -0.5f, "-0.500" }, { 1e7f, "10000000.000" } };
    for (const Case& each : floats) {
        SCOPED_TRACE(each.text);
        EXPECT_EQ(mWindow->SetFloat(mField, each.value), B_OK);
        char expected[64];
        // The comparison uses this string, made from the same float widened to double, so rounding
        // at the third decimal follows the stored binary value. The table's text only labels the
        // trace.
        std::snprintf(expected, sizeof expected, "%0.3f", double(each.value));
        EXPECT_STREQ(mField->Text(), expected);
    }
    // Written as a subtraction because 2147483648 does not fit an int, so the smallest value
    // cannot be a plain negated literal.
    EXPECT_EQ(mWindow->SetInt(mField, -2147483647 - 1), B_OK);
    EXPECT_STREQ(mField->Text(), "-2147483648");
}

// The bounds belong to the range. Text that is too small or unreadable becomes the minimum, and
// text that is too large the maximum, but the result is false even though the field now holds a
// valid number. Accepted text is not reformatted: ".5" stays, while a corrected 2 is written as
// "1.000".
TEST_F(TWindowFieldsTest, ValidationCorrectsFocusesAndSelects)
{
    struct Case {
        const char* name;
        bool decimal;
        const char* text;
        bool acceptable;
        const char* after;
    };
    // clang-format off
    const Case cases[] = {
        { "int inside",         false, "50",  true,  "50" },
        { "int at the minimum", false, "1",   true,  "1" },
        { "int at the maximum", false, "100", true,  "100" },
        { "int below",          false, "0",   false, "1" },
        { "int unreadable",     false, "abc", false, "1" },
        { "int above",          false, "250", false, "100" },
        { "float as typed",     true,  ".5",  true,  ".5" },
        { "float above",        true,  "2",   false, "1.000" },
        { "float below",        true,  "-1",  false, "0.000" },
        { "float unreadable",   true,  "",    false, "0.000" },
    };
    // clang-format on
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The focus goes to the other field and the selection is emptied for each case, since a
        // refused entry before it moved both.
        mOther->MakeFocus(true);
        SetText(each.text);
        mField->TextView()->Select(0, 0);
        bool result = each.decimal ? mWindow->ValidateFloat(mField, 0, 1) : mWindow->ValidateInt(mField, 1, 100);
        EXPECT_EQ(result, each.acceptable);
        EXPECT_STREQ(mField->Text(), each.after);
        int32 start = -1;
        int32 finish = -1;
        mField->TextView()->GetSelection(&start, &finish);
        if (each.acceptable) {
            EXPECT_TRUE(mOther->TextView()->IsFocus()) << "an acceptable entry leaves the focus alone";
            EXPECT_EQ(finish, 0);
        } else {
            EXPECT_TRUE(mField->TextView()->IsFocus());
            EXPECT_EQ(start, 0);
            // The whole corrected text is selected, not the typed one: "250" becomes "100" and the
            // selection runs from 0 to 3, so typing would replace it.
            EXPECT_EQ(finish, int32(std::string(each.after).size()));
        }
    }
    EXPECT_FALSE(mWindow->ValidateInt(nullptr, 0, 1));
}

// Refused characters are dropped one by one and typing goes on after them: "-1.5e3x" without minus
// loses '-', 'e' and 'x' and leaves "1.53".
TEST_F(TWindowFieldsTest, NumericFieldsRefuseTypedCharacters)
{
    struct Case {
        const char* name;
        bool decimal;
        bool minus;
        const char* typed;
        const char* kept;
    };
    // clang-format off
    const Case cases[] = {
        { "integer",             false, false, "-1a2.3 e+,", "123" },
        { "integer with minus",  false, true,  "-1a2.3",     "-123" },
        { "decimal",             true,  false, "-1.5e3x",    "1.53" },
        { "decimal with minus",  true,  true,  "-1.5жé",     "-1.5" },
    };
    // clang-format on
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A new field for each case, because a restriction put on a field outlasts later calls, as
        // the end of this test shows.
        BTextControl* field = new BTextControl(BRect(10, 70, 200, 93), "typed", nullptr, "", nullptr);
        mWindow->AddChild(field);
        if (each.decimal)
            mWindow->MakeFloatCtrl(field, each.minus);
        else
            mWindow->MakeIntCtrl(field, each.minus);
        field->MakeFocus(true);
        // The window's own thread needs the lock to handle the key presses.
        mWindow->Unlock();
        std::string typed = each.typed;
        for (size_t i = 0; i < typed.size();) {
            size_t end = i + 1;
            // Bytes of the form 10xxxxxx continue a UTF-8 character, so they go with the byte
            // before them. The two bytes of 'ж' thus arrive as one key press, not as two broken
            // ones.
            while (end < typed.size() && (uint8(typed[end]) & 0xC0) == 0x80)
                end++;
            zevrin::test::PressKey(mWindow, InputEvent::Key::Character, typed.substr(i, end - i).c_str());
            i = end;
        }
        // The editing keys still work: one Backspace, then the last again.
        zevrin::test::PressKey(mWindow, InputEvent::Key::Backspace);
        std::string kept = each.kept;
        zevrin::test::PressKey(mWindow, InputEvent::Key::Character, kept.substr(kept.size() - 1).c_str());
        // All key presses must be handled before the text is read, or the check could see a
        // half-typed field.
        ASSERT_EQ(zevrin::display::SyncWindow(mWindow), B_OK);
        ASSERT_TRUE(mWindow->Lock());
        EXPECT_STREQ(field->Text(), each.kept);
        // Removing the field hands it back to the test, which must then delete it itself.
        mWindow->RemoveChild(field);
        delete field;
    }
    // Once disallowed, '-' stays so.
    mWindow->MakeIntCtrl(mField, false);
    mWindow->MakeIntCtrl(mField, true);
    mField->MakeFocus(true);
    mWindow->Unlock();
    // The second call allowed the minus, yet only the 5 arrives: the field ends with "5", not
    // "-5".
    zevrin::test::PressKey(mWindow, InputEvent::Key::Character, "-");
    zevrin::test::PressKey(mWindow, InputEvent::Key::Character, "5");
    ASSERT_EQ(zevrin::display::SyncWindow(mWindow), B_OK);
    ASSERT_TRUE(mWindow->Lock());
    EXPECT_STREQ(mField->Text(), "5");
}

/*
 * Drives text editing through synthetic input and checks the resulting text, selection, clipboard
 * and messages; two plain tests also cover label drawing and timed messages. The fixture's helpers
 * inject key and mouse events into a shown window, Sync waits for the window to catch up, and Read
 * then copies text and selection under the window's lock. A check made before Sync could see the
 * state from before the input. Calls made directly on a view are wrapped in Lock and Unlock,
 * because the window handles its events on a thread of its own. Offsets are byte offsets into
 * UTF-8 text, not character counts.
 */
#include "platform/interface/TextView.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/app/MessageRunner.h"
#include "platform/display/Display.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/StringView.h"
#include "platform/interface/TextControl.h"
#include "platform/interface/Window.h"
#include "tests/platform/interface/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

using zevrin::display::InputEvent;
using Key = zevrin::display::InputEvent::Key;

namespace {

// Each code is turned into a word of the window's log by TextWindow, so the tests compare lists of
// words instead of messages.
constexpr uint32 kInvoked = four_char_code("txt!");
constexpr uint32 kModified = four_char_code("mod!");
constexpr uint32 kTick = four_char_code("tik!");

// A window that records the three test messages by name. The tests read the names back with Log()
// and empty the list with ClearLog() to start a new phase.
class TextWindow : public zevrin::test::LoggingWindow {
public:
    TextWindow()
        : LoggingWindow(BRect(100, 100, 499, 299), "text")
    {
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what == kInvoked || message->what == kModified || message->what == kTick) {
            Record(message->what == kInvoked ? "invoke" : (message->what == kModified ? "modify" : "tick"));
            return;
        }
        // This goes straight to BWindow, so the messages that drive the window itself still get
        // handled.
        BWindow::MessageReceived(message);
    }
};

// A window with two one-line fields and a many-line text view, fed real
// input through the display's test hook.
class TextViewTest : public testing::Test {
protected:
    // The views are added before MakeFocus, since a view takes the focus within its window. mField
    // gets both an invocation and a modification message, while mOther gets none, so the log
    // entries in these tests come from mField alone.
    void SetUp() override
    {
        mWindow = new TextWindow();
        mField = new BTextControl(BRect(10, 10, 209, 33), "field", "Name", "", new BMessage(kInvoked));
        mField->SetModificationMessage(new BMessage(kModified));
        mOther = new BTextControl(BRect(10, 40, 209, 63), "other", nullptr, "", nullptr);
        mArea = new BTextView(BRect(10, 70, 209, 189), "area", BRect(2, 2, 197, 117));
        mWindow->AddChild(mField);
        mWindow->AddChild(mOther);
        mWindow->AddChild(mArea);
        mField->MakeFocus(true);
        mWindow->Show();
        ASSERT_TRUE(zevrin::test::WaitShown(mWindow));
    }

    // Quit must be called with the window locked and destroys the window along with its views, so
    // nothing is unlocked or deleted afterwards. When SetUp made no window or the lock fails,
    // nothing is done.
    void TearDown() override
    {
        if (mWindow != nullptr && mWindow->Lock())
            mWindow->Quit();
    }

    // Handling an input event can post further messages to the window, such as the control's own
    // notifications; the second round gives those a turn as well. A failing ASSERT here leaves
    // only this helper, and the test that called it runs on.
    void Sync()
    {
        ASSERT_EQ(zevrin::display::SyncWindow(mWindow), B_OK);
        ASSERT_EQ(zevrin::display::SyncWindow(mWindow), B_OK);
    }

    // Sends a complete stroke: the key-up is a copy of the key-down with only its kind changed. It
    // does not wait for the result, so several strokes can be queued before one Sync.
    void Press(Key key, uint32 modifiers = 0, const char* text = "")
    {
        InputEvent down;
        down.kind = InputEvent::Kind::KeyDown;
        down.key = key;
        down.text = text;
        down.modifiers = modifiers;
        zevrin::display::InjectInput(mWindow, down);
        InputEvent up = down;
        up.kind = InputEvent::Kind::KeyUp;
        zevrin::display::InjectInput(mWindow, up);
    }

    // Types UTF-8 text one character at a time, as the keyboard would.
    void Type(const std::string& text)
    {
        for (size_t i = 0; i < text.size();) {
            // Bytes of the form 10xxxxxx continue a character. For "€" (E2 82 AC) the end starts
            // one past E2, steps over 82 and AC, and all three bytes go out as one key press.
            size_t end = i + 1;
            while (end < text.size() && (uint8(text[end]) & 0xC0) == 0x80)
                end++;
            Press(Key::Character, 0, text.substr(i, end - i).c_str());
            i = end;
        }
    }

    // The defaults describe a single click of button 1. The position is in window coordinates,
    // which is what WindowPointAt returns.
    void Mouse(InputEvent::Kind kind, BPoint where, int32 clicks = 1, int32 button = 1)
    {
        InputEvent event;
        event.kind = kind;
        event.where = where;
        event.clicks = clicks;
        event.button = button;
        zevrin::display::InjectInput(mWindow, event);
    }

    // A point of a text view at an offset, in window coordinates.
    BPoint WindowPointAt(BTextView* view, int32 offset)
    {
        // EXPECT is used because ASSERT cannot return from a function that has a value to return.
        EXPECT_TRUE(mWindow->Lock());
        float height = 0;
        BPoint point = view->PointAt(offset, &height);
        // PointAt gives the top of the line; half the line height moves the point to its middle,
        // so a click there does not fall on the border of two lines.
        point.y += height / 2;
        // The view's point goes to screen coordinates first, and subtracting the window's left and
        // top then makes it relative to the window, whatever views lie in between.
        BPoint screen = view->ConvertToScreen(point);
        BRect frame = mWindow->Frame();
        mWindow->Unlock();
        return BPoint(screen.x - frame.left, screen.y - frame.top);
    }

    // A snapshot of a view, which stays valid after the window is unlocked because the text is a
    // copy.
    struct State {
        std::string text;
        int32 start;
        int32 finish;
    };

    // If the lock fails, the result is an empty text with both offsets at -1, which no real
    // selection has, so a comparison of offsets fails instead of passing by chance.
    State Read(BTextView* view)
    {
        State state { "", -1, -1 };
        if (!mWindow->Lock())
            return state;
        state.text = view->Text();
        view->GetSelection(&state.start, &state.finish);
        mWindow->Unlock();
        return state;
    }

    // Changes the view as a program would, without input events. The text goes first, because the
    // offsets to select refer to the new text.
    void Set(BTextView* view, const char* text, int32 start, int32 finish)
    {
        ASSERT_TRUE(mWindow->Lock());
        view->SetText(text);
        view->Select(start, finish);
        mWindow->Unlock();
    }

    BTextView* FieldText() { return mField->TextView(); }

    // SetUp creates these and TearDown quits the window. The views belong to the window once
    // added, so the fixture never deletes them itself.
    TextWindow* mWindow = nullptr;
    BTextControl* mField = nullptr;
    BTextControl* mOther = nullptr;
    BTextView* mArea = nullptr;
};

} // namespace

TEST_F(TextViewTest, TypingInsertsWholeCharactersAndTheKeysStepOverThem)
{
    // "é" is two bytes, "ж" two, "€" three, "😀" four.
    Type("aé€😀ж");
    Sync();
    EXPECT_EQ(Read(FieldText()).text, "aé€😀ж");
    // 1 + 2 + 3 + 4 + 2 bytes make 12, the offset after the last character.
    EXPECT_EQ(Read(FieldText()).start, 12);

    // The rows build on each other: each starts from the text and selection the row before left,
    // so their order matters. The characters start at 0, 1, 3, 6 and 10, which is why Left from 12
    // goes to 10 and then 6. Once € and the emoji are gone, 5 bytes remain and Shift+End selects 0
    // to 5.
    struct Step {
        const char* name;
        Key key;
        uint32 modifiers;
        const char* text;
        int32 start;
        int32 finish;
    };
    // clang-format off
    const Step steps[] = {
        { "left over ж",            Key::Left,      0,           "aé€😀ж", 10, 10 },
        { "left over the emoji",    Key::Left,      0,           "aé€😀ж", 6,  6 },
        { "shift-left selects €",   Key::Left,      B_SHIFT_KEY, "aé€😀ж", 3,  6 },
        { "right collapses",        Key::Right,     0,           "aé€😀ж", 6,  6 },
        { "backspace deletes €",    Key::Backspace, 0,           "aé😀ж",  3,  3 },
        { "delete deletes emoji",   Key::Delete,    0,           "aéж",    3,  3 },
        { "home",                   Key::Home,      0,           "aéж",    0,  0 },
        { "shift-end selects all",  Key::End,       B_SHIFT_KEY, "aéж",    0,  5 },
        { "typing replaces it",     Key::Character, 0,           "x",      1,  1 },
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // In a Character row the text is both what is typed and what the field should hold
        // afterwards. That works because the whole text is selected at that point and typing
        // replaces it.
        Press(step.key, step.modifiers, step.key == Key::Character ? step.text : "");
        Sync();
        State state = Read(FieldText());
        EXPECT_EQ(state.text, step.text);
        EXPECT_EQ(state.start, step.start);
        EXPECT_EQ(state.finish, step.finish);
    }
}

TEST_F(TextViewTest, ControlKeysMoveAndDeleteByWords)
{
    // Each row stands alone, since Set puts in a new text and caret first. For example, in "two
    // words " with the caret at 10, Control+Backspace passes the space at 9 and then the word back
    // to 4, leaving "two ". In "big_file" it stops after the underscore at 4.
    struct Case {
        const char* name;
        const char* text;
        int32 caret;
        Key key;
        uint32 modifiers;
        const char* expected;
        int32 start;
        int32 finish;
    };
    const uint32 control = B_CONTROL_KEY;
    // clang-format off
    const Case cases[] = {
        { "ctrl-left to the word's start", "one two three", 13, Key::Left,      control,                 "one two three", 8,  8 },
        { "ctrl-left over spaces",         "one two  ",     9,  Key::Left,      control,                 "one two  ",     4,  4 },
        { "ctrl-right to the word's end",  "one two three", 0,  Key::Right,     control,                 "one two three", 3,  3 },
        { "ctrl-shift-right selects",      "one two three", 4,  Key::Right,     control | B_SHIFT_KEY,   "one two three", 4,  7 },
        { "ctrl-home",                     "one two",       5,  Key::Home,      control,                 "one two",       0,  0 },
        { "ctrl-backspace stops at /",     "/usr/local",    10, Key::Backspace, control,                 "/usr/",         5,  5 },
        { "ctrl-backspace stops at .",     "name.txt",      8,  Key::Backspace, control,                 "name.",         5,  5 },
        { "ctrl-backspace stops at _",     "big_file",      8,  Key::Backspace, control,                 "big_",          4,  4 },
        { "ctrl-backspace eats a space",   "two words ",    10, Key::Backspace, control,                 "two ",          4,  4 },
        { "ctrl-delete to the next stop",  "one_two",       0,  Key::Delete,    control,                 "_two",          0,  0 },
        { "ctrl-a selects all",            "abc",           1,  Key::Character, control,                 "abc",           0,  3 },
    };
    // clang-format on
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Set(FieldText(), each.text, each.caret, each.caret);
        // Control+A is the one Character row in the table, so the typed letter can be fixed.
        Press(each.key, each.modifiers, each.key == Key::Character ? "a" : "");
        Sync();
        State state = Read(FieldText());
        EXPECT_EQ(state.text, each.expected);
        EXPECT_EQ(state.start, each.start);
        EXPECT_EQ(state.finish, each.finish);
    }
}

TEST_F(TextViewTest, DisallowedCharactersAreRefusedButEditingKeysStillWork)
{
    ASSERT_TRUE(mWindow->Lock());
    // Everything up to 255 but the digits, as a numeric field does.
    for (uint32 code = 0; code <= 255; code++) {
        if (code < '0' || code > '9')
            FieldText()->DisallowChar(code);
    }
    mWindow->Unlock();
    // é has the code 233 and lies within the loop's range. ж has the code 1078 and lies beyond it,
    // though its UTF-8 bytes D0 B6 do not; it is expected to be refused too.
    Type("1a2-é3ж ");
    Sync();
    EXPECT_EQ(Read(FieldText()).text, "123");
    // From "123" with the caret at 3, Left goes to 2, Backspace removes the "2", End goes to 2 and
    // Shift+Home selects 0 to 2 of "13". The codes of Backspace (8) and Delete (127) are among the
    // disallowed ones, yet both keys must work.
    Press(Key::Left);
    Press(Key::Backspace);
    Press(Key::End);
    Press(Key::Home, B_SHIFT_KEY);
    Sync();
    State state = Read(FieldText());
    EXPECT_EQ(state.text, "13");
    EXPECT_EQ(state.start, 0);
    EXPECT_EQ(state.finish, 2);
    Press(Key::Delete);
    Sync();
    EXPECT_EQ(Read(FieldText()).text, "");

    // Allowed again, a character types.
    ASSERT_TRUE(mWindow->Lock());
    FieldText()->AllowChar('a');
    mWindow->Unlock();
    // Only "a" was allowed again, so the "b" is still refused.
    Type("ab");
    Sync();
    EXPECT_EQ(Read(FieldText()).text, "a");
}

TEST_F(TextViewTest, CopyAndPasteGoThroughTheClipboardFilteredByTheTarget)
{
    Set(FieldText(), "12ab34", 0, 6);
    Press(Key::Character, B_CONTROL_KEY, "c");
    Sync();
    EXPECT_EQ(zevrin::display::Display::Get().GetSelectionText(zevrin::display::Selection::Clipboard), "12ab34");

    ASSERT_TRUE(mWindow->Lock());
    // The filter sits on the receiving field alone: the clipboard keeps "12ab34", and the letters
    // drop out when it is pasted.
    mOther->TextView()->DisallowChar('a');
    mOther->TextView()->DisallowChar('b');
    mOther->MakeFocus(true);
    mWindow->Unlock();
    Press(Key::Character, B_CONTROL_KEY, "v");
    Sync();
    EXPECT_EQ(Read(mOther->TextView()).text, "1234");
    // Shift+Insert pastes too; a newline in one line becomes a space.
    zevrin::display::Display::Get().SetSelectionText(zevrin::display::Selection::Clipboard, "5\n6");
    // The caret stands at 4 after the first paste, so "5 6" is appended to "1234".
    Press(Key::Insert, B_SHIFT_KEY);
    Sync();
    EXPECT_EQ(Read(mOther->TextView()).text, "12345 6");

    // Cut (Ctrl+X and Shift+Delete) empties the selection into the clipboard.
    ASSERT_TRUE(mWindow->Lock());
    mOther->TextView()->Select(0, 2);
    mWindow->Unlock();
    Press(Key::Delete, B_SHIFT_KEY);
    Sync();
    EXPECT_EQ(Read(mOther->TextView()).text, "345 6");
    EXPECT_EQ(zevrin::display::Display::Get().GetSelectionText(zevrin::display::Selection::Clipboard), "12");
    // Ctrl+Insert copies.
    ASSERT_TRUE(mWindow->Lock());
    mOther->TextView()->Select(0, 1);
    mWindow->Unlock();
    Press(Key::Insert, B_CONTROL_KEY);
    Sync();
    EXPECT_EQ(zevrin::display::Display::Get().GetSelectionText(zevrin::display::Selection::Clipboard), "3");
}

TEST_F(TextViewTest, TheMouseSelectsAndTheMiddleButtonPastesThePrimarySelection)
{
    Set(FieldText(), "alpha beta gamma", 0, 0);
    // A click places the caret; a drag selects.
    Mouse(InputEvent::Kind::MouseDown, WindowPointAt(FieldText(), 6));
    Mouse(InputEvent::Kind::MouseMoved, WindowPointAt(FieldText(), 10));
    Mouse(InputEvent::Kind::MouseUp, WindowPointAt(FieldText(), 10));
    Sync();
    // "beta" takes up offsets 6 to 10. Selecting with the mouse also fills the primary selection,
    // without any copy command.
    State state = Read(FieldText());
    EXPECT_EQ(state.start, 6);
    EXPECT_EQ(state.finish, 10);
    EXPECT_EQ(zevrin::display::Display::Get().GetSelectionText(zevrin::display::Selection::Primary), "beta");

    // A double click selects the word, a triple click the line.
    BPoint inGamma = WindowPointAt(FieldText(), 13);
    // The click counts 1, 2 and 3 at one point form a series. Offset 13 lies inside "gamma", which
    // runs from 11 to 16; the third click widens the selection to the whole line, 0 to 16.
    zevrin::test::Click(mWindow, inGamma, 1);
    zevrin::test::Click(mWindow, inGamma, 2);
    Sync();
    state = Read(FieldText());
    EXPECT_EQ(state.start, 11);
    EXPECT_EQ(state.finish, 16);
    zevrin::test::Click(mWindow, inGamma, 3);
    Sync();
    state = Read(FieldText());
    EXPECT_EQ(state.start, 0);
    EXPECT_EQ(state.finish, 16);

    // The middle button pastes the primary selection where it is pressed.
    zevrin::display::Display::Get().SetSelectionText(zevrin::display::Selection::Primary, "X");
    // The last two arguments are one click of button 2. The primary selection had to be set after
    // the clicks above, because selecting text replaces it.
    Mouse(InputEvent::Kind::MouseDown, WindowPointAt(FieldText(), 5), 1, 2);
    Mouse(InputEvent::Kind::MouseUp, WindowPointAt(FieldText(), 5), 1, 2);
    Sync();
    EXPECT_EQ(Read(FieldText()).text, "alphaX beta gamma");
}

TEST_F(TextViewTest, UndoAndRedoTheUsersEdits)
{
    // Both calls make up one uninterrupted run of typing, and the word deletion after them is a
    // second step. The history therefore holds two steps, and two undos lead back to the empty
    // text.
    Type("hello");
    Type(" you");
    Press(Key::Backspace, B_CONTROL_KEY);
    Sync();
    EXPECT_EQ(Read(FieldText()).text, "hello ");
    Press(Key::Character, B_CONTROL_KEY, "z");
    Sync();
    EXPECT_EQ(Read(FieldText()).text, "hello you");
    Press(Key::Character, B_CONTROL_KEY, "z");
    Sync();
    EXPECT_EQ(Read(FieldText()).text, "") << "one run of typing is one step";
    // The first redo brings back "hello you" and the second repeats the deletion, which gives
    // "hello ".
    Press(Key::Character, B_CONTROL_KEY | B_SHIFT_KEY, "z");
    Press(Key::Character, B_CONTROL_KEY | B_SHIFT_KEY, "z");
    Sync();
    EXPECT_EQ(Read(FieldText()).text, "hello ");
}

TEST_F(TextViewTest, InvalidUtf8IsKeptAndTheCaretNeverSplitsACharacter)
{
    // A stray continuation byte, a truncated sequence and a valid "é".
    const std::string bytes = "a\x80\xE2\x82"
                              "\xC3\xA9z";
    ASSERT_TRUE(mWindow->Lock());
    FieldText()->SetText(bytes.c_str());
    // An offset inside "é" snaps to its start.
    FieldText()->Select(5, 5);
    // The bytes lie at a 0, 80 1, E2 2, 82 3, é 4 to 5 and z 6, so offset 5 is the second byte of
    // é.
    int32 start = 0;
    FieldText()->GetSelection(&start, nullptr);
    EXPECT_EQ(start, 4);
    FieldText()->Select(int32(bytes.size()), int32(bytes.size()));
    mWindow->Unlock();
    EXPECT_EQ(Read(FieldText()).text, bytes);
    // Starting from the end at 7, Left passes z, then both bytes of é at once, and then each
    // invalid byte as a stop of its own.
    const int32 stops[] = { 6, 4, 3, 2, 1, 0 };
    for (int32 stop : stops) {
        SCOPED_TRACE(stop);
        Press(Key::Left);
        Sync();
        EXPECT_EQ(Read(FieldText()).start, stop);
    }
    // Pasted invalid bytes are kept too, and Backspace removes them one by
    // one.
    zevrin::display::Display::Get().SetSelectionText(zevrin::display::Selection::Clipboard, "\xFF");
    Press(Key::End);
    Press(Key::Character, B_CONTROL_KEY, "v");
    Sync();
    EXPECT_EQ(Read(FieldText()).text, bytes + "\xFF");
    // The three strokes remove FF, z and the two bytes of é, leaving the invalid bytes at the
    // front as they were.
    Press(Key::Backspace);
    Press(Key::Backspace);
    Press(Key::Backspace);
    Sync();
    EXPECT_EQ(Read(FieldText()).text, "a\x80\xE2\x82");
}

TEST_F(TextViewTest, LongTextScrollsSidewaysToKeepTheCaretInView)
{
    std::string text(300, 'w');
    Set(FieldText(), text.c_str(), 0, 0);
    Press(Key::End);
    Sync();
    ASSERT_TRUE(mWindow->Lock());
    BRect bounds = FieldText()->Bounds();
    // The field is at most 200 pixels wide, far too narrow for 300 letters, so the end can lie
    // within the bounds only after scrolling.
    BPoint caret = FieldText()->PointAt(300);
    EXPECT_GE(caret.x, bounds.left);
    EXPECT_LE(caret.x, bounds.right);
    mWindow->Unlock();
    Press(Key::Home);
    Sync();
    ASSERT_TRUE(mWindow->Lock());
    // With the caret back at the start, the text must be scrolled back completely, so that its
    // first character stands at the left edge of the text rectangle.
    EXPECT_EQ(FieldText()->PointAt(0).x, FieldText()->TextRect().left);
    mWindow->Unlock();
}

TEST_F(TextViewTest, ManyLinesMoveUpAndDownAndEnterBreaksTheLine)
{
    ASSERT_TRUE(mWindow->Lock());
    mArea->MakeFocus(true);
    // The lines start at 0, 7 and 19. The first two begin with the same word, so column 3 has the
    // same horizontal position in both, even in a proportional font.
    mArea->SetText("second\nsecond line\nx");
    mArea->Select(10, 10);
    mWindow->Unlock();
    // The rows run on from one another. Going down from 10, the column 3 does not exist in "x", so
    // the caret stops at its end, 20. Shift+Up still returns to 10, which shows that the column is
    // remembered and not taken from the short line.
    struct Step {
        const char* name;
        Key key;
        uint32 modifiers;
        int32 start;
        int32 finish;
    };
    // clang-format off
    const Step steps[] = {
        { "up keeps the column",         Key::Up,   0,           3,  3 },
        { "down comes back",             Key::Down, 0,           10, 10 },
        { "down to a short line",        Key::Down, 0,           20, 20 },
        { "shift-up extends",            Key::Up,   B_SHIFT_KEY, 10, 20 },
        { "home goes to the line start", Key::Home, 0,           7,  7 },
        { "end to the line end",         Key::End,  0,           18, 18 },
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Press(step.key, step.modifiers);
        Sync();
        State state = Read(mArea);
        EXPECT_EQ(state.start, step.start);
        EXPECT_EQ(state.finish, step.finish);
    }
    // The caret is at 18, the end of the second line, so the break and the "z" go in before the
    // existing newline.
    Press(Key::Enter);
    Type("z");
    Sync();
    EXPECT_EQ(Read(mArea).text, "second\nsecond line\nz\nx");
}

TEST_F(TextViewTest, TabIsTextInAnAreaAndControlTabLeavesIt)
{
    ASSERT_TRUE(mWindow->Lock());
    mArea->MakeFocus(true);
    mArea->SetText("ab");
    mArea->Select(1, 1);
    mWindow->Unlock();
    Press(Key::Tab);
    Sync();
    EXPECT_EQ(Read(mArea).text, "a\tb");
    EXPECT_EQ(Read(mArea).start, 2);
    ASSERT_TRUE(mWindow->Lock());
    EXPECT_TRUE(mArea->IsFocus());
    mWindow->Unlock();

    // Control+Tab moves on, and so does Tab in an area that cannot be
    // edited: neither changes the text.
    for (bool editable : { true, false }) {
        SCOPED_TRACE(editable ? "editable, Control+Tab" : "read-only, Tab");
        ASSERT_TRUE(mWindow->Lock());
        mArea->MakeEditable(editable);
        // The focus is set anew in each round, because the round before moved it away.
        mArea->MakeFocus(true);
        mWindow->Unlock();
        Press(Key::Tab, editable ? uint32(B_CONTROL_KEY) : 0u);
        Sync();
        ASSERT_TRUE(mWindow->Lock());
        EXPECT_FALSE(mArea->IsFocus());
        mWindow->Unlock();
        EXPECT_EQ(Read(mArea).text, "a\tb");
    }
}

TEST_F(TextViewTest, TheControlInvokesOnEnterAndOnLeavingAfterAChange)
{
    Type("ab");
    Sync();
    // One modification message is sent for each typed character.
    EXPECT_EQ(mWindow->Log(), (std::vector<std::string> { "modify", "modify" }));
    mWindow->ClearLog();
    Press(Key::Enter);
    Sync();
    EXPECT_EQ(mWindow->Log(), (std::vector<std::string> { "invoke" }));
    mWindow->ClearLog();
    // Leaving without a change sends nothing; after one, the message.
    Press(Key::Tab);
    Sync();
    // The Tab key moved the focus and must not also be inserted into the field that received it.
    EXPECT_TRUE(Read(mOther->TextView()).text.empty());
    ASSERT_TRUE(mWindow->Lock());
    EXPECT_TRUE(mOther->TextView()->IsFocus()) << "Tab moves to the next field";
    mField->MakeFocus(true);
    mWindow->Unlock();
    EXPECT_TRUE(mWindow->Log().empty());
    Type("c");
    Press(Key::Tab);
    Sync();
    EXPECT_EQ(mWindow->Log(), (std::vector<std::string> { "modify", "invoke" }));
    ASSERT_TRUE(mWindow->Lock());
    EXPECT_EQ(mField->TextView(), mField->ChildAt(0));
    // A change by the program must not be reported as the user's, so the log keeps the two entries
    // from before.
    mField->SetText("quiet");
    mWindow->Unlock();
    Sync();
    EXPECT_EQ(mWindow->Log().size(), 2u) << "SetText sends nothing";
}

TEST_F(TextViewTest, MaxBytesCutsTypingAndPastingAtACharacter)
{
    ASSERT_TRUE(mWindow->Lock());
    FieldText()->SetMaxBytes(4);
    mWindow->Unlock();
    zevrin::display::Display::Get().SetSelectionText(zevrin::display::Selection::Clipboard, "abé€");
    Press(Key::Character, B_CONTROL_KEY, "v");
    Type("x");
    Sync();
    // "abé" takes exactly 4 bytes and "€" would bring it to 7, so the paste ends before it. The
    // field is then full, and the typed "x" is refused.
    EXPECT_EQ(Read(FieldText()).text, "abé");
}

TEST(StringView, DrawsItsTextAlignedAndCentredVertically)
{
    struct Case {
        const char* name;
        alignment align;
    };
    // Each alignment gets a window of its own, 300 by 40 pixels, which the label fills completely.
    const Case cases[] = { { "left", B_ALIGN_LEFT }, { "right", B_ALIGN_RIGHT }, { "centre", B_ALIGN_CENTER } };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        BWindow* window = new BWindow(BRect(50, 50, 349, 89), "label", B_TITLED_WINDOW, 0);
        BStringView* label = new BStringView(window->Bounds(), "label", "IIII");
        label->SetViewColor(255, 255, 128);
        label->SetLowColor(255, 255, 128);
        label->SetHighColor(0, 0, 0);
        label->SetAlignment(each.align);
        EXPECT_EQ(label->Alignment(), each.align);
        EXPECT_STREQ(label->Text(), "IIII");
        window->AddChild(label);
        window->Show();
        ASSERT_TRUE(zevrin::test::WaitShown(window));
        zevrin::test::Pixels shown = zevrin::test::ReadPixels(window);
        ASSERT_EQ(shown.width, 300);
        // The ink's horizontal and vertical extent.
        int32 left = 300, right = -1, top = 40, bottom = -1;
        // Every pixel that differs from the background counts as ink. The extent starts out
        // inverted, left 300 and right -1, so a label that draws nothing fails the check that
        // right is not less than left.
        for (int32 y = 0; y < shown.height; y++) {
            for (int32 x = 0; x < shown.width; x++) {
                if (shown.At(x, y) == 0xffff80)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        ASSERT_GE(right, left) << "no text drawn";
        if (each.align == B_ALIGN_LEFT) {
            EXPECT_LT(left, 4);
        } else if (each.align == B_ALIGN_RIGHT) {
            EXPECT_GT(right, 295);
        } else {
            // The middle of pixels 0 to 299 is 149.5, and that of rows 0 to 39 is 19.5. The
            // tolerances leave room for the shape of the letters and the font's spacing.
            EXPECT_NEAR((left + right) / 2.0, 149.5, 3);
        }
        EXPECT_NEAR((top + bottom) / 2.0, 19.5, 4);
        if (window->Lock())
            window->Quit();
    }
}

TEST(MessageRunner, SendsItsCountAndNothingAfterItIsDeleted)
{
    TextWindow* window = new TextWindow();
    window->Show();
    ASSERT_TRUE(zevrin::test::WaitShown(window));
    BMessage tick(kTick);
    // The interval is in microseconds, so this sends three messages a millisecond apart.
    BMessageRunner counted(BMessenger(window), &tick, 1000, 3);
    ASSERT_EQ(counted.InitCheck(), B_OK);
    ASSERT_TRUE(zevrin::test::WaitFor([&] { return window->Log().size() == 3; }));
    bigtime_t interval = 0;
    EXPECT_NE(counted.GetInfo(&interval, nullptr), B_OK) << "done after its count";

    auto* endless = new BMessageRunner(BMessenger(window), &tick, 1000);
    // Three entries are already there from the first runner, so five means the endless one has
    // sent at least two.
    ASSERT_TRUE(zevrin::test::WaitFor([&] { return window->Log().size() >= 5; }));
    delete endless;
    ASSERT_EQ(zevrin::display::SyncWindow(window), B_OK);
    // The count is taken after the sync, so messages the deleted runner had already sent are
    // included in it.
    size_t after = window->Log().size();
    // Another runner's messages arrive behind anything the deleted one
    // could still have sent.
    BMessageRunner marker(BMessenger(window), &tick, 1000, 2);
    ASSERT_TRUE(zevrin::test::WaitFor([&] { return window->Log().size() == after + 2; }));
    // The marker sends exactly two. A late message from the deleted runner would push the count
    // beyond that.
    EXPECT_EQ(window->Log().size(), after + 2);

    BMessageRunner bad(BMessenger(window), nullptr, 1000);
    EXPECT_EQ(bad.InitCheck(), B_BAD_VALUE);
    if (window->Lock())
        window->Quit();
}

TEST_F(TextViewTest, TheCaretBlinksInTheActiveWindow)
{
    // The caret blinks only in the active window, so the window is told that it has the focus
    // instead of relying on the desktop to give it.
    InputEvent focus;
    focus.kind = InputEvent::Kind::FocusGained;
    zevrin::display::InjectInput(mWindow, focus);
    Type("ab");
    Sync();
    ASSERT_TRUE(zevrin::test::WaitFor([&] { return mWindow->IsActive(); }));
    ASSERT_EQ(Read(FieldText()).start, 2);
    // The caret's column, in window coordinates.
    BPoint caret = WindowPointAt(FieldText(), 2);
    // One pixel wide and seven high, from 3 above to 3 below the middle of the line. The caret
    // stands after the last letter, so there is no text in its column.
    BRect column(caret.x, caret.y - 3, caret.x, caret.y + 3);
    // Takes a new picture on each call. Fewer than seven white pixels in the column mean that
    // something is drawn there.
    auto inked = [&] {
        zevrin::test::Pixels shown = zevrin::test::ReadPixels(mWindow);
        return shown.Count(column, 0xffffff, 60) < 7;
    };
    // Three waits in this order see a full cycle: shown, hidden and shown again.
    ASSERT_TRUE(zevrin::test::WaitFor(inked)) << "the caret never showed";
    ASSERT_TRUE(zevrin::test::WaitFor([&] { return !inked(); })) << "the caret never went";
    ASSERT_TRUE(zevrin::test::WaitFor(inked)) << "the caret never came back";
}

TEST_F(TextViewTest, WrappedLinesAndAReadOnlyView)
{
    ASSERT_TRUE(mWindow->Lock());
    mArea->SetText("many short words that cannot all stand on one line of this narrow view");
    float top = mArea->PointAt(0).y;
    float last = mArea->PointAt(mArea->TextLength()).y;
    // Being more than one line height below the first line puts the end of the text on the third
    // line or later.
    EXPECT_GT(last, top + mArea->LineHeight()) << "no wrapping";
    // Every line fits the text rectangle.
    for (int32 offset = 0; offset <= mArea->TextLength(); offset++)
        EXPECT_LE(mArea->PointAt(offset).x, mArea->TextRect().right + 1) << "offset " << offset;
    mArea->SetWordWrap(false);
    EXPECT_EQ(mArea->PointAt(mArea->TextLength()).y, top) << "one line without wrapping";
    mArea->MakeEditable(false);
    mArea->MakeFocus(true);
    mArea->Select(0, 0);
    mWindow->Unlock();
    Type("x");
    Press(Key::Backspace);
    Press(Key::Right, B_SHIFT_KEY);
    Sync();
    State state = Read(mArea);
    // The caret was at 0, so an accepted "x" would make the text begin with "xman".
    EXPECT_EQ(state.text.substr(0, 4), "many") << "a read-only view changed";
    EXPECT_EQ(state.finish, 1) << "selection still works";
}

TEST_F(TextViewTest, AWordLongerThanTheLineWrapsWithEveryCharacterDrawn)
{
    ASSERT_TRUE(mWindow->Lock());
    // No space to break at: the line breaks inside the word, and the
    // character before the break is still drawn at the line's end.
    mArea->SetText(std::string(200, 'W').c_str());
    // Nothing stays selected, so a highlight cannot be taken for ink further down.
    mArea->Select(0, 0);
    mArea->SetHighColor(0, 0, 0);
    float height = mArea->LineHeight();
    // A point one and a half line heights down, at the left edge, is in the middle of the second
    // line, so this gives the offset where that line starts.
    int32 secondLine = mArea->OffsetAt(BPoint(mArea->TextRect().left, mArea->TextRect().top + height * 1.5f));
    ASSERT_GT(secondLine, 0);
    BPoint lastOnFirst = mArea->PointAt(secondLine - 1);
    EXPECT_EQ(lastOnFirst.y, mArea->PointAt(0).y) << "the character before the break is on the first line";
    BPoint corner = mArea->ConvertToScreen(lastOnFirst);
    BRect frame = mWindow->Frame();
    BRect glyph(corner.x - frame.left, corner.y - frame.top, corner.x - frame.left + 8, corner.y - frame.top + height - 1);
    mWindow->Unlock();
    zevrin::test::Pixels shown = zevrin::test::ReadPixels(mWindow);
    // BRect includes its right and bottom edges, so a width of 8 covers 9 pixels; hence the added
    // ones. If all of the area is white, the character was not drawn.
    int32 area = int32(glyph.Width() + 1) * int32(glyph.Height() + 1);
    EXPECT_LT(shown.Count(glyph, 0xffffff), area) << "the last character of the line is not drawn";
}

TEST_F(TextViewTest, TheProgramsOwnChangesClearTheUndoHistory)
{
    // Found by fuzzing: a redo after the program deleted text put the
    // caret past the text's end.
    Type("abcdef");
    Sync();
    ASSERT_TRUE(mWindow->Lock());
    EXPECT_TRUE(FieldText()->CanUndo());
    // Removes "bcde" and leaves "af". Undo and Redo must then do nothing, since the recorded steps
    // refer to offsets in the old text.
    FieldText()->Delete(1, 5);
    EXPECT_FALSE(FieldText()->CanUndo());
    FieldText()->Undo();
    FieldText()->Redo();
    EXPECT_STREQ(FieldText()->Text(), "af");
    FieldText()->Insert(1, "xy", 2);
    EXPECT_FALSE(FieldText()->CanUndo());
    int32 start = -1;
    int32 finish = -1;
    FieldText()->GetSelection(&start, &finish);
    EXPECT_LE(finish, FieldText()->TextLength());
    mWindow->Unlock();
}

TEST_F(TextViewTest, ADragHeldBeyondTheEdgeGoesOnSelectingAndScrolling)
{
    std::string text(400, 'm');
    Set(FieldText(), text.c_str(), 0, 0);
    BPoint start = WindowPointAt(FieldText(), 2);
    Mouse(InputEvent::Kind::MouseDown, start);
    // Right of the field, inside the window; then the pointer rests.
    InputEvent move;
    move.kind = InputEvent::Kind::MouseMoved;
    // The field ends at 209 in the window, so 260 to the right of the start is beyond its edge
    // whatever the font.
    move.where = BPoint(start.x + 260, start.y);
    zevrin::display::InjectInput(mWindow, move);
    // No further move is sent, so the selection can reach 400 only if the view keeps scrolling by
    // itself while the button is held. The button is released only after that.
    ASSERT_TRUE(zevrin::test::WaitFor([&] { return Read(FieldText()).finish == 400; }))
        << "the selection stopped at " << Read(FieldText()).finish;
    Mouse(InputEvent::Kind::MouseUp, move.where);
    Sync();
    State state = Read(FieldText());
    // The end where the drag began stays at 2, although that part has long scrolled out of view.
    EXPECT_EQ(state.start, 2);
    EXPECT_EQ(state.finish, 400);
}

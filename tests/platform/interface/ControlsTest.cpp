#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/interface/Alert.h"
#include "platform/interface/Button.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/ListItem.h"
#include "platform/interface/ListView.h"
#include "platform/interface/ScrollBar.h"
#include "platform/interface/ScrollView.h"
#include "platform/interface/Window.h"
#include "platform/interface/detail/ControlLook.h"
#include "tests/platform/interface/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

using zevrin::display::InputEvent;
using zevrin::test::Blocking;

namespace {

constexpr uint32 kSelected = four_char_code("sel!");
constexpr uint32 kInvoked = four_char_code("inv!");
constexpr uint32 kPressed = four_char_code("btn!");

// The controls' target: logs each message as "<code> <indexes>".
class ControlsWindow : public zevrin::test::LoggingWindow {
public:
    ControlsWindow()
        : LoggingWindow(BRect(100, 100, 399, 299), "controls")
    {
    }

    void MessageReceived(BMessage* message) override
    {
        std::string entry;
        switch (message->what) {
        case kSelected:
            entry = "sel";
            break;
        case kInvoked:
            entry = "inv";
            break;
        case kPressed:
            entry = "btn";
            break;
        default:
            BWindow::MessageReceived(message);
            return;
        }
        int32 index = 0;
        for (int32 i = 0; message->FindInt32("index", i, &index) == B_OK; i++)
            entry += " " + std::to_string(index);
        Record(entry);
    }
};

using Log = std::vector<std::string>;

class ControlsTest : public testing::Test {
protected:
    // A list of count items in a scroll view with a vertical bar; with
    // withButton, a default button below it.
    void Build(int32 count, bool withButton = false)
    {
        mWindow = new ControlsWindow();
        mList = new BListView(BRect(10, 10, 109, 89), "list");
        for (int32 i = 0; i < count; i++) {
            mItems.push_back(std::make_unique<BStringItem>(("Item " + std::to_string(i)).c_str()));
            mList->AddItem(mItems.back().get());
        }
        mList->SetSelectionMessage(new BMessage(kSelected));
        mList->SetInvocationMessage(new BMessage(kInvoked));
        mScroll = new BScrollView("scroll", mList, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true);
        mWindow->AddChild(mScroll);
        if (withButton) {
            mButton = new BButton(BRect(10, 100, 89, 124), "ok", "OK", new BMessage(kPressed));
            mButton->MakeDefault(true);
            mWindow->AddChild(mButton);
        }
        mList->MakeFocus(true);
        mWindow->Show();
        ASSERT_TRUE(zevrin::test::WaitShown(mWindow));
    }

    void TearDown() override
    {
        if (mWindow != nullptr && mWindow->Lock())
            mWindow->Quit();
        // The items outlive the list, which does not own them.
    }

    BPoint ItemCentre(int32 index)
    {
        EXPECT_TRUE(mWindow->Lock());
        BPoint where = zevrin::test::CentreInWindow(mList, mList->ItemFrame(index));
        mWindow->Unlock();
        return where;
    }

    int32 Selection()
    {
        if (!mWindow->Lock())
            return -2;
        int32 selected = mList->CurrentSelection();
        mWindow->Unlock();
        return selected;
    }

    // Twice: the messages that the controls post while handling the input
    // are queued behind the first synchronisation.
    void Sync()
    {
        ASSERT_EQ(zevrin::display::SyncWindow(mWindow), B_OK);
        ASSERT_EQ(zevrin::display::SyncWindow(mWindow), B_OK);
    }

    ControlsWindow* mWindow = nullptr;
    BListView* mList = nullptr;
    BScrollView* mScroll = nullptr;
    BButton* mButton = nullptr;
    std::vector<std::unique_ptr<BStringItem>> mItems;
};

} // namespace

TEST_F(ControlsTest, ListSelectsByClickAndArrowsWithAMessageOnEveryChange)
{
    Build(10);
    struct Step {
        const char* name;
        InputEvent::Key key; // Character: a click on item `click`
        int32 click;
        int32 selected;
        Log added;
    };
    // clang-format off
    const Step steps[] = {
        { "click on item 2",       InputEvent::Key::Character, 2,  2, { "sel 2" } },
        { "click on it again",     InputEvent::Key::Character, 2,  2, {} },
        { "down",                  InputEvent::Key::Down,      -1, 3, { "sel 3" } },
        { "up",                    InputEvent::Key::Up,        -1, 2, { "sel 2" } },
        { "home",                  InputEvent::Key::Home,      -1, 0, { "sel 0" } },
        { "up at the top",         InputEvent::Key::Up,        -1, 0, {} },
        { "end",                   InputEvent::Key::End,       -1, 9, { "sel 9" } },
        { "down at the bottom",    InputEvent::Key::Down,      -1, 9, {} },
    };
    // clang-format on
    Log expected;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.key == InputEvent::Key::Character)
            zevrin::test::Click(mWindow, ItemCentre(step.click));
        else
            zevrin::test::PressKey(mWindow, step.key);
        Sync();
        EXPECT_EQ(Selection(), step.selected);
        expected.insert(expected.end(), step.added.begin(), step.added.end());
        EXPECT_EQ(mWindow->Log(), expected);
    }

    // Reaching the last item scrolled the list through its scroll bar.
    ASSERT_TRUE(mWindow->Lock());
    BScrollBar* bar = mScroll->ScrollBar(B_VERTICAL);
    float minimum = 0;
    float maximum = 0;
    bar->GetRange(&minimum, &maximum);
    EXPECT_GT(maximum, 0);
    EXPECT_EQ(bar->Value(), maximum);
    EXPECT_EQ(mList->Bounds().top, maximum);
    mWindow->Unlock();
}

TEST_F(ControlsTest, ListInvokesOnDoubleClickAndEnter)
{
    Build(4);
    zevrin::test::DoubleClick(mWindow, ItemCentre(1));
    Sync();
    EXPECT_EQ(mWindow->Log(), (Log { "sel 1", "inv 1" }));
    mWindow->ClearLog();
    zevrin::test::PressKey(mWindow, InputEvent::Key::Down);
    zevrin::test::PressKey(mWindow, InputEvent::Key::Enter);
    Sync();
    EXPECT_EQ(mWindow->Log(), (Log { "sel 2", "inv 2" }));

    // A click below the items clears the selection; Enter then invokes
    // nothing.
    mWindow->ClearLog();
    ASSERT_TRUE(mWindow->Lock());
    BRect last = mList->ItemFrame(3);
    BPoint below = zevrin::test::CentreInWindow(mList, BRect(last.left, last.bottom + 2, last.right, last.bottom + 2));
    bool room = last.bottom + 2 < mList->Bounds().bottom;
    mWindow->Unlock();
    ASSERT_TRUE(room);
    zevrin::test::Click(mWindow, below);
    zevrin::test::PressKey(mWindow, InputEvent::Key::Enter);
    Sync();
    EXPECT_EQ(mWindow->Log(), (Log { "sel" }));
    EXPECT_EQ(Selection(), -1);
}

TEST_F(ControlsTest, EnterPressesTheDefaultButtonWhicheverViewHasTheFocus)
{
    Build(3, true);
    ASSERT_TRUE(mWindow->Lock());
    EXPECT_EQ(mWindow->DefaultButton(), mButton) << "made default before it was in the window";
    EXPECT_TRUE(mButton->IsDefault());
    EXPECT_TRUE(mList->IsFocus());
    mWindow->Unlock();
    zevrin::test::PressKey(mWindow, InputEvent::Key::Enter);
    Sync();
    EXPECT_EQ(mWindow->Log(), (Log { "btn" })) << "the list's own Enter is not reached";

    // A click on the button presses it; Space on the focused button too.
    mWindow->ClearLog();
    ASSERT_TRUE(mWindow->Lock());
    BPoint centre = zevrin::test::CentreInWindow(mButton, mButton->Bounds());
    mWindow->Unlock();
    zevrin::test::Click(mWindow, centre);
    Sync();
    ASSERT_TRUE(mWindow->Lock());
    mButton->MakeFocus(true);
    mWindow->Unlock();
    zevrin::test::PressKey(mWindow, InputEvent::Key::Character, " ");
    Sync();
    EXPECT_EQ(mWindow->Log(), (Log { "btn", "btn" }));

    // A button that is no longer the default leaves Enter to the focus.
    mWindow->ClearLog();
    ASSERT_TRUE(mWindow->Lock());
    mButton->MakeDefault(false);
    EXPECT_EQ(mWindow->DefaultButton(), nullptr);
    mList->MakeFocus(true);
    mList->Select(0);
    mWindow->Unlock();
    zevrin::test::PressKey(mWindow, InputEvent::Key::Enter);
    Sync();
    EXPECT_EQ(mWindow->Log(), (Log { "sel 0", "inv 0" }));

    // A default button removed from the window stops being the default.
    ASSERT_TRUE(mWindow->Lock());
    mButton->MakeDefault(true);
    mButton->RemoveSelf();
    EXPECT_EQ(mWindow->DefaultButton(), nullptr);
    mWindow->Unlock();
    delete mButton;
}

TEST_F(ControlsTest, ScrollBarRangeFollowsTheItems)
{
    Build(0);
    ASSERT_TRUE(mWindow->Lock());
    BScrollBar* bar = mScroll->ScrollBar(B_VERTICAL);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Target(), mList);
    EXPECT_EQ(mScroll->Frame(), BRect(8, 8, 111 + B_V_SCROLL_BAR_WIDTH, 91));
    float visible = mList->Bounds().Height() + 1;
    float minimum = -1;
    float maximum = -1;
    bar->GetRange(&minimum, &maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 0);

    for (int32 i = 0; i < 20; i++) {
        mItems.push_back(std::make_unique<BStringItem>("row"));
        mList->AddItem(mItems.back().get());
    }
    float itemHeight = mList->ItemAt(0)->Height();
    ASSERT_GT(itemHeight, 0);
    bar->GetRange(&minimum, &maximum);
    EXPECT_FLOAT_EQ(maximum, 20 * itemHeight - visible);
    EXPECT_NEAR(bar->Proportion(), visible / (20 * itemHeight), 1e-4);

    // Scrolled to the end, the list shows its last items.
    bar->SetValue(1e6f);
    EXPECT_FLOAT_EQ(bar->Value(), maximum);
    EXPECT_FLOAT_EQ(mList->Bounds().top, maximum);

    while (mList->CountItems() > 2)
        mList->RemoveItem(mList->CountItems() - 1);
    bar->GetRange(&minimum, &maximum);
    EXPECT_EQ(maximum, 0);
    EXPECT_FLOAT_EQ(bar->Proportion(), 1);
    EXPECT_FLOAT_EQ(bar->Value(), 0) << "the value stays inside the range";
    mWindow->Unlock();
}

TEST_F(ControlsTest, TheWheelScrollsTheViewUnderThePointer)
{
    Build(40, true);
    ASSERT_TRUE(mWindow->Lock());
    BScrollBar* bar = mScroll->ScrollBar(B_VERTICAL);
    float itemHeight = mList->ItemAt(0)->Height();
    float minimum = 0;
    float maximum = 0;
    bar->GetRange(&minimum, &maximum);
    BPoint overList = zevrin::test::CentreInWindow(mList, mList->Bounds());
    BPoint overBar = zevrin::test::CentreInWindow(bar, bar->Bounds());
    BPoint overButton = zevrin::test::CentreInWindow(mButton, mButton->Bounds());
    mWindow->Unlock();
    auto turn = [&](BPoint where, float steps, uint32 modifiers = 0) {
        zevrin::display::InputEvent wheel;
        wheel.kind = zevrin::display::InputEvent::Kind::Wheel;
        wheel.where = where;
        wheel.wheelY = steps;
        wheel.modifiers = modifiers;
        zevrin::display::InjectInput(mWindow, wheel);
        Sync();
        EXPECT_TRUE(mWindow->Lock());
        float value = bar->Value();
        EXPECT_FLOAT_EQ(mList->Bounds().top, value) << "the list follows its bar";
        mWindow->Unlock();
        return value;
    };
    const struct {
        const char* name;
        BPoint where;
        float steps;
        uint32 modifiers;
        float expected;
    } cases[] = {
        { "a step down over the list: three rows", overList, 1, 0, 3 * itemHeight },
        { "two more over the bar itself", overBar, 2, 0, 9 * itemHeight },
        { "a step up", overList, -1, 0, 6 * itemHeight },
        { "over a view without a bar: nothing", overButton, 1, 0, 6 * itemHeight },
        { "far up: the top", overList, -100, 0, 0 },
        { "far down: the end", overList, 100, 0, maximum },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_FLOAT_EQ(turn(each.where, each.steps, each.modifiers), each.expected);
    }
    // With Shift, a page (the large step) at a time.
    turn(overList, -100);
    ASSERT_TRUE(mWindow->Lock());
    float smallStep = 0;
    float largeStep = 0;
    bar->GetSteps(&smallStep, &largeStep);
    mWindow->Unlock();
    EXPECT_FLOAT_EQ(turn(overList, 1, B_SHIFT_KEY), std::min(largeStep, maximum));
}

TEST_F(ControlsTest, DrawnButtonAndListShowTheirTextAndSelection)
{
    Build(3, true);
    ASSERT_TRUE(mWindow->Lock());
    mList->Select(1);
    BRect selected = mList->ConvertToScreen(mList->ItemFrame(1));
    BRect plain = mList->ConvertToScreen(mList->ItemFrame(2));
    BRect button = mButton->ConvertToScreen(mButton->Bounds());
    BPoint origin = mWindow->Frame().LeftTop();
    mWindow->Unlock();
    for (BRect* rect : { &selected, &plain, &button })
        rect->OffsetBy(-origin.x, -origin.y);
    Sync();
    zevrin::test::Pixels shown = zevrin::test::ReadPixels(mWindow);
    ASSERT_EQ(shown.width, 300);
    ASSERT_EQ(shown.height, 200);

    auto area = [](BRect r) { return int32((r.Width() + 1) * (r.Height() + 1)); };
    uint32 selection = zevrin::test::Rgb(zevrin::look::SelectionColor());
    uint32 document = zevrin::test::Rgb(zevrin::look::DocumentColor());
    uint32 text = zevrin::test::Rgb(zevrin::look::TextColor());
    // The selected row is mostly the selection colour, with text on it.
    EXPECT_GT(shown.Count(selected, selection), area(selected) / 2);
    EXPECT_LT(shown.Count(selected, selection), area(selected));
    // The next row is the document colour with dark text.
    EXPECT_EQ(shown.Count(plain, selection), 0);
    EXPECT_GT(shown.Count(plain, document), area(plain) / 2);
    EXPECT_GT(shown.Count(plain, text, 90), 5) << "no text drawn in the plain row";
    // The button's label is drawn in its middle; the default button wears
    // a dark outline.
    BRect label = button.InsetByCopy(10, 5);
    EXPECT_GT(shown.Count(label, text, 90), 5) << "no label drawn";
    uint32 outline = zevrin::test::Rgb(zevrin::look::Tint(zevrin::look::PanelColor(), 0.35f));
    EXPECT_EQ(shown.At(int32(button.left), int32(button.top)), outline);
    EXPECT_EQ(shown.At(int32(button.right), int32(button.bottom)), outline);
}

TEST_F(ControlsTest, AlertButtonsEnterAndTheEscapeShortcut)
{
    enum class Press { Escape,
        Enter,
        ClickFirst,
        Close };
    struct Case {
        const char* name;
        Press press;
        int32 expected;
    };
    // clang-format off
    const Case cases[] = {
        { "Escape presses the button it is the shortcut of", Press::Escape,     0 },
        { "Enter presses the last, default button",          Press::Enter,      1 },
        { "a click presses its button",                      Press::ClickFirst, 0 },
        { "closed without a button",                         Press::Close,      -1 },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BAlert* alert = new BAlert("Question", "Go on with the flight?", "Cancel", "OK", nullptr,
            B_WIDTH_AS_USUAL, B_WARNING_ALERT);
        alert->SetShortcut(0, B_ESCAPE);
        EXPECT_EQ(alert->CountButtons(), 2);
        EXPECT_EQ(alert->Shortcut(0), char(B_ESCAPE));
        ASSERT_TRUE(alert->Lock());
        EXPECT_EQ(alert->DefaultButton(), alert->ButtonAt(1));
        BPoint first = zevrin::test::CentreInWindow(alert->ButtonAt(0), alert->ButtonAt(0)->Bounds());
        alert->Unlock();
        Blocking<int32> go([alert] { return alert->Go(); });
        ASSERT_TRUE(zevrin::test::WaitShown(alert));
        switch (c.press) {
        case Press::Escape:
            zevrin::test::PressKey(alert, InputEvent::Key::Escape);
            break;
        case Press::Enter:
            zevrin::test::PressKey(alert, InputEvent::Key::Enter);
            break;
        case Press::ClickFirst:
            zevrin::test::Click(alert, first);
            break;
        case Press::Close:
            alert->PostMessage(B_QUIT_REQUESTED);
            break;
        }
        int32 result = -2;
        ASSERT_TRUE(go.Wait(&result));
        EXPECT_EQ(result, c.expected);
    }
}

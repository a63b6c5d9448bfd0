/*
 * Drives a tooltip window through waiting, showing and hiding on a clock, pointer and pause that
 * the tests control, so that the one-second and three-second limits need no real waiting. The tip
 * runs on its own thread and reads the atomics through the function table installed in SetUp.
 * Tests change those values, then use Settle or a Wait helper to let that thread catch up before
 * they check it. Times are in microseconds, and Ask returns only once its request is handled, so
 * each request belongs to a known time. The last test stands outside the fixture and covers the
 * tooltip's lifetime within an application.
 */
#include "framework/TTooltip.h"
#include "framework/TApplication.h"
#include "framework/TPreferences.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/interface/Font.h"
#include "platform/interface/Screen.h"
#include "tests/platform/interface/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The tooltip's clock, pointer and pauses, set by the tests. A pause is a
// poll: counting them tells that the tip has looked at the clock again.
std::atomic<bigtime_t> sNow { 0 };
std::atomic<float> sMouseX { 0 };
std::atomic<float> sMouseY { 0 };
std::atomic<int64> sPauses { 0 };

bigtime_t FakeNow()
{
    return sNow.load();
}

void FakeMouse(BPoint* where)
{
    *where = BPoint(sMouseX.load(), sMouseY.load());
}

// The requested length is ignored: fake time moves only when a test sets it, and a poll costs just
// a short real snooze.
void FakePause(bigtime_t)
{
    sPauses.fetch_add(1);
    // Let the test thread run between polls.
    snooze(50);
}

const TTooltip::Environment kFake = { FakeNow, FakeMouse, FakePause };

constexpr uint32 kRequest = four_char_code("-001");

class TTooltipTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZEVRIN_SCREEN_SIZE", "1024x768", 0);
        // The setenv above keeps a size that is already in the environment, so this makes sure of
        // the screen that the edge positions are worked out for.
        ASSERT_EQ(BScreen().Frame(), BRect(0, 0, 1023, 767));
        sNow = 0;
        sPauses = 0;
        MoveMouse(300, 200);
        // Installed before the tip is made, so that its thread starts out with the fake clock and
        // pointer.
        TTooltip::SetEnvironment(&kFake);
        mTip = new TTooltip;
        ASSERT_TRUE(zevrin::test::WaitFor([&] { return mTip->Thread() >= 0; }));
    }

    void TearDown() override
    {
        if (mTip->Lock())
            mTip->Quit();
        TTooltip::SetEnvironment(nullptr);
    }

    static void MoveMouse(float x, float y)
    {
        sMouseX = x;
        sMouseY = y;
    }

    // A null text posts a request with no "text" field at all, which differs from one with an
    // empty text.
    void Ask(const char* text)
    {
        BMessage request(kRequest);
        if (text != nullptr)
            request.AddString("text", text);
        mTip->PostMessage(&request);
        // Handled at the present fake time, before the test moves it.
        ASSERT_EQ(zevrin::display::SyncWindow(mTip), B_OK);
    }

    // Everything posted so far is handled, and the tip polled at least
    // twice more if it polls at all.
    void Settle()
    {
        // The first pause may end a poll that read the clock before the test changed it; the
        // second follows a poll begun afterwards. From a count of 7 the wait ends at 9, or when
        // Polling finds the count still at 7.
        int64 before = sPauses.load();
        ASSERT_EQ(zevrin::display::SyncWindow(mTip), B_OK);
        // A tip that polls does so within the deadline; one that does not
        // has handled everything after the sync.
        zevrin::test::WaitFor([&] { return sPauses.load() >= before + 2 || !Polling(before); });
        ASSERT_EQ(zevrin::display::SyncWindow(mTip), B_OK);
    }

    // Whether the pause count still moves.
    bool Polling(int64 before)
    {
        // 20 ms is far longer than the 50 microseconds of a fake pause, so a count that stands
        // still means an idle tip.
        snooze(20000);
        return sPauses.load() > before;
    }

    // A window that is not hidden but lies at -100 or further left does not count as shown.
    bool Shown() { return !mTip->IsHidden() && mTip->Frame().left > -100; }

    bool WaitShown()
    {
        bool shown = zevrin::test::WaitFor([&] { return Shown(); });
        if (!shown)
            ADD_FAILURE() << "hidden " << mTip->IsHidden() << " at " << mTip->Frame().left << ", " << mTip->Frame().top
                          << " polls " << sPauses.load();
        return shown;
    }

    bool WaitGone()
    {
        return zevrin::test::WaitFor([&] { return mTip->IsHidden(); });
    }

    static float TipWidth(const char* text) { return be_plain_font->StringWidth(text) + 8; }

    TTooltip* mTip = nullptr;
};

} // namespace

// Both limits are strict and count from the request at time 0, not from the tip's appearance: it
// shows at 1000001, is still there at 3000000 and is gone at 3000001.
TEST_F(TTooltipTest, ShowsAfterASecondAtTheOffsetAndGoesAfterThree)
{
    Ask("Hello");
    sNow = 500000;
    Settle();
    EXPECT_FALSE(Shown()) << "shown before the mouse rested a second";
    sNow = 1000000;
    Settle();
    EXPECT_FALSE(Shown()) << "exactly one second is not more than one";
    sNow = 1000001;
    ASSERT_TRUE(WaitShown());
    EXPECT_EQ(mTip->Frame().LeftTop(), BPoint(316, 216));
    EXPECT_EQ(mTip->Frame().Width(), TipWidth("Hello"));
    EXPECT_EQ(mTip->Frame().Height(), 16);
    // A one-pixel black frame around the light yellow text view, with text.
    zevrin::test::Pixels shown = zevrin::test::ReadPixels(mTip);
    ASSERT_EQ(shown.height, 17);
    BRect all(0, 0, shown.width - 1, shown.height - 1);
    BRect inside = all.InsetByCopy(1, 1);
    // Black text inside is in both counts and cancels out, leaving the border. Its top and bottom
    // rows hold the corners, so the sides add only height - 2 each: with 17 rows, 2 * width + 30.
    int32 frame = shown.Count(all, 0x000000) - shown.Count(inside, 0x000000);
    EXPECT_EQ(frame, 2 * shown.width + 2 * (shown.height - 2));
    int32 yellow = shown.Count(inside, 0xffff80);
    int32 area = (shown.width - 2) * (shown.height - 2);
    EXPECT_GT(yellow, area / 2);
    EXPECT_LT(yellow, area) << "no text drawn";
    sNow = 3000000;
    Settle();
    EXPECT_TRUE(Shown()) << "hidden before three seconds";
    sNow = 3000001;
    ASSERT_TRUE(WaitGone());

    // Not again until the mouse has moved 2: the same place is ignored.
    Ask("Hello");
    // This is 1999999 after the repeated request, so a wait that had started would be over.
    sNow = 5000000;
    Settle();
    EXPECT_TRUE(mTip->IsHidden());
    MoveMouse(301, 201);
    Ask("Hello");
    sNow = 6000002;
    ASSERT_TRUE(WaitShown());
    EXPECT_EQ(mTip->Frame().LeftTop(), BPoint(317, 217));
}

// The distances are the x step plus the y step: (300, 200) to (303, 203) is 6. The limits differ
// by state, as 6 ends a wait but leaves a visible tip alone.
TEST_F(TTooltipTest, MovingAwayCancelsTheWaitAndHidesTheTip)
{
    // 6 while waiting cancels.
    Ask("Wait");
    Settle();
    MoveMouse(303, 203);
    Settle();
    sNow = 2000000;
    Settle();
    EXPECT_FALSE(Shown());

    // While it shows, 6 keeps it and more than 6 hides it.
    MoveMouse(400, 400);
    Ask("Show");
    sNow = 3000001;
    ASSERT_TRUE(WaitShown());
    MoveMouse(403, 403);
    Settle();
    EXPECT_TRUE(Shown()) << "a move of exactly 6 hid it";
    // The step is now 4 + 3 = 7. The clock stands only 1000001 after the request, so the
    // three-second limit cannot be what hides the tip.
    MoveMouse(404, 403);
    ASSERT_TRUE(WaitGone());
}

TEST_F(TTooltipTest, RepeatedRequestsKeepTheirCourseAndANewTextRestarts)
{
    Ask("Same");
    sNow = 600000;
    MoveMouse(302, 203);
    Ask("Same");
    Settle();
    // The pointer moved by 2 + 3 = 5, short of the 6 that cancels. A restart at 600000 would have
    // put the tip off until after 1600000. It appears 16 right of and below the pointer's present
    // place, not the first one.
    sNow = 1000001;
    ASSERT_TRUE(WaitShown()) << "the jitter restarted the wait";
    EXPECT_EQ(mTip->Frame().LeftTop(), BPoint(318, 219));

    // Another text while it shows hides it and waits a second anew.
    sNow = 1500000;
    MoveMouse(320, 220);
    Ask("Other text");
    ASSERT_TRUE(WaitGone());
    sNow = 2400000;
    Settle();
    EXPECT_FALSE(Shown());
    sNow = 2500001;
    ASSERT_TRUE(WaitShown());
    EXPECT_EQ(mTip->Frame().Width(), TipWidth("Other text"));
}

TEST_F(TTooltipTest, KeepsOffTheScreenEdges)
{
    struct Case {
        const char* name;
        BPoint mouse;
        BPoint expected; // x < 0: computed from the width
    };
    const float width = TipWidth("Edge");
    // On the right the tip ends at 1003, 20 short of the last column. At the bottom it lies above
    // the pointer, from 740 to 756. The coordinate that is not near an edge keeps the usual
    // offset, 100 + 16 = 116.
    const Case cases[] = {
        { "right edge", BPoint(1000, 100), BPoint(1023 - 20 - width, 116) },
        { "bottom edge", BPoint(100, 760), BPoint(116, 740) },
        { "corner", BPoint(1010, 760), BPoint(1023 - 20 - width, 740) },
    };
    bigtime_t now = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        MoveMouse(each.mouse.x, each.mouse.y);
        sNow = now;
        Ask("Edge");
        Settle();
        // One tip serves all cases, so the clock runs on: the first request is at 0, shows at
        // 1000001 and is gone by 4000001, where the next one starts.
        now += 1000001;
        sNow = now;
        ASSERT_TRUE(zevrin::test::WaitFor([&] { return Shown() && mTip->Frame().LeftTop() == each.expected; }))
            << "at " << mTip->Frame().left << ", " << mTip->Frame().top;
        now += 3000000;
        sNow = now;
        ASSERT_TRUE(WaitGone());
    }
}

TEST_F(TTooltipTest, ARequestWithoutTextIsIgnoredAndIdleMeansNoWork)
{
    Ask(nullptr);
    Settle();
    int64 pauses = sPauses.load();
    sNow = 5000000;
    Settle();
    EXPECT_FALSE(Shown());
    EXPECT_EQ(sPauses.load(), pauses) << "the idle tip polls";
}

TEST(TApplicationTooltip, MadeOnFirstUseAndQuitWithTheApplication)
{
    // mkdtemp writes the final name into this array, so it must be writable.
    char pattern[] = "/tmp/ttooltip-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    setenv("XDG_CONFIG_HOME", pattern, 1);
    // Declared outside the block so that it can still be asked once the application, and with it
    // the window behind the raw pointer, is gone.
    BMessenger tip;
    {
        TApplication app("application/x-vnd.zevrin-ttooltip-test", "TTooltipTest_settings");
        EXPECT_EQ(app.GetTooltip(), nullptr);
        app.ShowTooltip("first");
        TTooltip* made = app.GetTooltip();
        ASSERT_NE(made, nullptr);
        app.ShowTooltip("second");
        EXPECT_EQ(app.GetTooltip(), made);
        tip = BMessenger(nullptr, made);
        EXPECT_TRUE(tip.IsValid());
        EXPECT_EQ(made->Look(), B_NO_BORDER_WINDOW_LOOK);
        EXPECT_EQ(made->Feel(), B_FLOATING_ALL_WINDOW_FEEL);
        EXPECT_TRUE(made->Flags() & B_AVOID_FOCUS);
        EXPECT_EQ(made->Workspaces(), B_ALL_WORKSPACES);
    }
    EXPECT_FALSE(tip.IsValid()) << "the tooltip window outlived the application";
    std::filesystem::remove_all(pattern);
}

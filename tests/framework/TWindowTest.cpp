/*
 * Checks how a TWindow picks its frame, limits it to the screen and stores it again. A window
 * named "editor" uses the key "editor_pos" in the store behind the global gPrefs; tests fill that
 * key before constructing a window or read it after SavePrefs. The fixture gives every test an
 * empty store and requires a fixed screen size, on which the expected coordinates depend. Windows
 * are never shown, so each one is ended through Dispose.
 */
#include "framework/TWindow.h"
#include "framework/TPreferences.h"
#include "framework/TStatusBar.h"
#include "platform/interface/Screen.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

// Windows on the headless 1024 x 768 screen, with a preferences store of
// their own in a temporary settings directory.
class TWindowTest : public testing::Test {
protected:
    // The settings directory has to be in the environment before the store is created, and gPrefs
    // has to be set before a window is built, since the constructor looks up the stored frame.
    void SetUp() override
    {
        // The last argument keeps a size that is already set. The assertion below then stops the
        // test if that size is a different one.
        setenv("ZEVRIN_SCREEN_SIZE", "1024x768", 0);
        ASSERT_EQ(BScreen().Frame(), BRect(0, 0, 1023, 767)) << "the tests assume the headless 1024 x 768 screen";
        // mkdtemp writes the final name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/twindow-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        setenv("XDG_CONFIG_HOME", mRoot.c_str(), 1);
        mPrefs = new TPreferences("TWindowTest_settings");
        gPrefs = mPrefs;
    }

    void TearDown() override
    {
        // The global is cleared before the store is deleted, so it never points at a dead object;
        // the directory goes last.
        gPrefs = nullptr;
        delete mPrefs;
        std::filesystem::remove_all(mRoot);
    }

    // Quits a window that was never shown: it is deleted at once.
    static void Dispose(BWindow* window)
    {
        if (window->Lock())
            window->Quit();
    }

    std::string mRoot;
    // Owns the store. gPrefs only borrows it, which lets a test set the global to null and put it
    // back.
    TPreferences* mPrefs = nullptr;
};

TWindow* MakeWindow(const char* name, bool constrain, BRect frame, bool statusBar = false)
{
    return new TWindow(name, constrain, frame, "test", B_TITLED_WINDOW, 0, statusBar, B_CURRENT_WORKSPACE);
}

} // namespace

// The stored rectangle replaces position and size together; nothing of the given frame remains.
TEST_F(TWindowTest, StoredFrameWinsOverTheGivenOne)
{
    ASSERT_EQ(gPrefs->SetRect("main_pos", BRect(100, 120, 499, 419)), B_OK);
    TWindow* window = MakeWindow("main", false, BRect(10, 10, 50, 50));
    EXPECT_EQ(window->Frame(), BRect(100, 120, 499, 419));
    EXPECT_EQ(window->Frame().Width(), 399);
    EXPECT_EQ(window->Frame().Height(), 299);
    Dispose(window);

    // No stored frame, or one of another type: the given frame stays.
    ASSERT_EQ(gPrefs->SetString("other_pos", "100 120 499 419"), B_OK);
    // "other" has a string under its key, "unknown" has no entry, and a null name has no key at
    // all. All three must fall back to the given frame.
    const char* names[] = { "other", "unknown", nullptr };
    for (const char* name : names) {
        SCOPED_TRACE(name != nullptr ? name : "no name");
        TWindow* plain = MakeWindow(name, false, BRect(10, 20, 50, 60));
        EXPECT_EQ(plain->Frame(), BRect(10, 20, 50, 60));
        Dispose(plain);
    }
}

// The left edge is held between 8 and 959 and the top between 8 and 703, where 959 is 1023 - 64
// and 703 is 767 - 64. Size is not touched, so a window may still reach past the right or bottom
// edge: left 959 with width 199 ends at 1158.
TEST_F(TWindowTest, ConstrainPositionKeepsTheCornerOnTheScreen)
{
    struct Case {
        const char* name;
        BRect frame;
        BPoint expected;
    };
    // clang-format off
    const Case cases[] = {
        { "left -300",    BRect(-300, 100, -101, 199), BPoint(8, 100) },
        { "left 8",       BRect(8, 100, 207, 199),     BPoint(8, 100) },
        { "left 2000",    BRect(2000, 100, 2199, 199), BPoint(959, 100) },
        { "top 900",      BRect(100, 900, 299, 999),   BPoint(100, 703) },
        { "top -40",      BRect(100, -40, 299, 59),    BPoint(100, 8) },
        { "both far out", BRect(5000, -900, 5199, -801), BPoint(959, 8) },
        { "left 959",     BRect(959, 703, 1158, 802),  BPoint(959, 703) },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWindow* window = MakeWindow(nullptr, true, c.frame);
        EXPECT_EQ(window->Frame().LeftTop(), c.expected);
        EXPECT_EQ(window->Frame().Width(), c.frame.Width());
        EXPECT_EQ(window->Frame().Height(), c.frame.Height());
        Dispose(window);
    }

    // The constraint runs after the stored frame is applied.
    ASSERT_EQ(gPrefs->SetRect("big_pos", BRect(1500, 1200, 1799, 1399)), B_OK);
    TWindow* window = MakeWindow("big", true, BRect(10, 10, 50, 50));
    // The stored size of 299 by 199 survives the move: 959 + 299 = 1258 and 703 + 199 = 902.
    EXPECT_EQ(window->Frame(), BRect(959, 703, 1258, 902));
    Dispose(window);
}

// Width is capped at 959 and height at 703 whatever the position, and the corner stays put: 20 +
// 959 = 979 and 30 + 703 = 733. BRect widths are right minus left, so "959 wide" is exactly at the
// limit and unchanged.
TEST_F(TWindowTest, ConstrainSizeLeavesTheScreenMargin)
{
    struct Case {
        const char* name;
        BRect frame;
        BRect expected;
    };
    // clang-format off
    const Case cases[] = {
        { "1000 wide", BRect(20, 30, 1020, 130), BRect(20, 30, 979, 130) },
        { "959 wide",  BRect(20, 30, 979, 130),  BRect(20, 30, 979, 130) },
        { "800 high",  BRect(20, 30, 120, 830),  BRect(20, 30, 120, 733) },
        { "both",      BRect(0, 0, 2000, 2000),  BRect(0, 0, 959, 703) },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWindow* window = MakeWindow(nullptr, false, c.frame);
        window->ConstrainSize();
        EXPECT_EQ(window->Frame(), c.expected);
        Dispose(window);
    }
}

TEST_F(TWindowTest, CenterWindowUsesTheScreenFrame)
{
    TWindow* window = MakeWindow(nullptr, false, BRect(0, 0, 299, 199));
    window->CenterWindow();
    // (1023 - 299) / 2 = 362 and (767 - 199) / 2 = 284. With 300 by 200 the same sums give 361.5
    // and 283.5.
    EXPECT_EQ(window->Frame(), BRect(362, 284, 661, 483));
    Dispose(window);

    // Odd sizes land on half pixels; nothing is rounded before the move.
    TWindow* odd = new TWindow(nullptr, false, BRect(0, 0, 300, 200), nullptr, B_NO_BORDER_WINDOW_LOOK,
        B_NORMAL_WINDOW_FEEL, 0, false, B_CURRENT_WORKSPACE);
    odd->CenterWindow();
    EXPECT_EQ(odd->Frame().LeftTop(), BPoint(361.5f, 283.5f));
    Dispose(odd);
}

TEST_F(TWindowTest, BothConstructorsAddAsynchronousControls)
{
    TWindow* typed = MakeWindow(nullptr, false, BRect(0, 0, 99, 99));
    EXPECT_EQ(typed->Flags() & B_ASYNCHRONOUS_CONTROLS, uint32(B_ASYNCHRONOUS_CONTROLS));
    EXPECT_STREQ(typed->Title(), "test");
    Dispose(typed);
    TWindow* looked = new TWindow(nullptr, false, BRect(0, 0, 99, 99), "looked", B_BORDERED_WINDOW_LOOK,
        B_FLOATING_APP_WINDOW_FEEL, B_NOT_RESIZABLE, false, B_CURRENT_WORKSPACE);
    // Compared for equality, so the added flag must join the caller's flags without dropping one
    // or bringing in others.
    EXPECT_EQ(looked->Flags(), uint32(B_NOT_RESIZABLE | B_ASYNCHRONOUS_CONTROLS));
    EXPECT_EQ(looked->Look(), B_BORDERED_WINDOW_LOOK);
    EXPECT_EQ(looked->Feel(), B_FLOATING_APP_WINDOW_FEEL);
    Dispose(looked);
}

TEST_F(TWindowTest, UseableRectLeavesOutTheStatusBar)
{
    TWindow* plain = MakeWindow(nullptr, false, BRect(50, 50, 349, 249));
    EXPECT_EQ(plain->GetUseableRect(), plain->Bounds());
    EXPECT_EQ(plain->FindView("StatusBar"), nullptr);
    // Without a status bar this call has to be harmless.
    plain->SetStatusBar("ignored");
    Dispose(plain);

    TWindow* barred = MakeWindow(nullptr, false, BRect(50, 50, 349, 249), true);
    BRect bounds = barred->Bounds();
    EXPECT_EQ(barred->GetUseableRect(), BRect(0, 0, 299, bounds.bottom - 14));
    ASSERT_TRUE(barred->Lock());
    BView* bar = barred->FindView("StatusBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(dynamic_cast<TStatusBar*>(bar), nullptr);
    // The bar fills rows 186 to 199, which is 14 rows, so the useable area ends at row 185.
    EXPECT_EQ(bar->Frame(), BRect(0, 186, 299, 199));
    EXPECT_EQ(barred->ChildAt(0), bar) << "the bar comes before the subclass's views";
    barred->Unlock();
    Dispose(barred);
}

// Without a name there is no key, so the number of stored entries must not change. With one, each
// save overwrites the last: moving keeps the size of 100 by 200, and resizing to 50 by 60 then
// gives right 80 and bottom 100.
TEST_F(TWindowTest, SavePrefsStoresTheFrameUnderItsKey)
{
    TWindow* unnamed = MakeWindow(nullptr, false, BRect(10, 20, 110, 220));
    int32 before = gPrefs->CountNames();
    unnamed->SavePrefs();
    EXPECT_EQ(gPrefs->CountNames(), before);
    Dispose(unnamed);

    TWindow* named = MakeWindow("editor", false, BRect(10, 20, 110, 220));
    named->MoveTo(30, 40);
    named->SavePrefs();
    BRect stored;
    ASSERT_EQ(gPrefs->GetRect("editor_pos", &stored), B_OK);
    EXPECT_EQ(stored, BRect(30, 40, 130, 240));
    named->ResizeTo(50, 60);
    named->SavePrefs();
    ASSERT_EQ(gPrefs->GetRect("editor_pos", &stored), B_OK);
    EXPECT_EQ(stored, BRect(30, 40, 80, 100));
    Dispose(named);

    // The next window of that name opens where this one was.
    TWindow* again = MakeWindow("editor", false, BRect(0, 0, 10, 10));
    EXPECT_EQ(again->Frame(), BRect(30, 40, 80, 100));
    Dispose(again);
}

// The screen constraint does not depend on the store: left -20 still becomes 8, and the width of
// 99 puts the right edge at 107.
TEST_F(TWindowTest, WithoutAStoreTheGivenFrameStays)
{
    gPrefs = nullptr;
    TWindow* window = MakeWindow("main", true, BRect(-20, 30, 79, 129));
    EXPECT_EQ(window->Frame(), BRect(8, 30, 107, 129));
    window->SavePrefs();
    Dispose(window);
    // The store comes back before the lookup, which shows that the save made without it left no
    // entry behind.
    gPrefs = mPrefs;
    BRect stored;
    EXPECT_NE(gPrefs->GetRect("main_pos", &stored), B_OK);
}

/*
 * Drives a real BWindow and its views from the test's thread and compares what ends up on screen,
 * pixel by pixel, with what was drawn. The usual path is: create the window, add a view, Show it,
 * wait in an EventLog for the view's first Draw, draw under the window's lock, then take a copy
 * with ReadWindow and look up pixels through Shown. Views add to the log from their hooks while
 * the test waits on it, so the log has to outlive the window. Further tests need no screen: they
 * check layout, coordinate conversion and hit-testing, and views that draw straight into a
 * BBitmap's memory.
 */
#include "platform/interface/View.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Window.h"
#include "tests/platform/interface/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

using zevrin::test::EventLog;
using zevrin::test::QuitWindow;
using zevrin::test::ReadWindow;
using zevrin::test::Rgb;
using zevrin::test::Shown;

namespace {

constexpr rgb_color kRed = { 255, 0, 0, 255 };
constexpr rgb_color kBlue = { 0, 0, 255, 255 };
constexpr rgb_color kGreen = { 0, 200, 0, 255 };

// A view whose Draw paints a fixed picture and logs the update rectangle.
class PictureView : public BView {
public:
    // The log is borrowed, not owned, so it has to be declared before the window and live until
    // the window has quit.
    PictureView(BRect frame, EventLog* log)
        : BView(frame, "picture", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
        , mLog(log)
    {
        // Red is the background: the pixels that Draw leaves alone are expected to be red because
        // the view is erased to its view colour before Draw runs.
        SetViewColor(kRed);
    }

    void Draw(BRect update) override
    {
        SetHighColor(kBlue);
        // Both edges of a BRect belong to it, so this square covers columns 10 to 19 and rows 5 to
        // 14, ten pixels each way.
        FillRect(BRect(10, 5, 19, 14));
        SetHighColor(kGreen);
        StrokeLine(BPoint(0, 30), BPoint(39, 30));
        char text[96];
        // %g prints whole numbers without decimals, so a full update of the 40 x 40 view logs
        // "draw 0 0 39 39", the exact text the tests wait for. snprintf cuts a longer text off at
        // the buffer's end. The line is logged after the drawing calls, so whoever sees it knows
        // they have been made.
        std::snprintf(text, sizeof text, "draw %g %g %g %g", update.left, update.top, update.right, update.bottom);
        mLog->Add(text);
    }

private:
    EventLog* mLog;
};

// The default frame is 119 - 40 + 1 = 80 pixels wide and 109 - 50 + 1 = 60 high. The pixel loops
// in the tests use these numbers directly, so a change here has to be made there as well.
BWindow* MakeWindow(BRect frame = BRect(40, 50, 119, 109))
{
    return new BWindow(frame, "test", B_TITLED_WINDOW, B_NOT_RESIZABLE);
}

TEST(BView, DrawResultIsShownPixelForPixel)
{
    EventLog log;
    BWindow* window = MakeWindow(); // 80 x 60
    window->AddChild(new PictureView(BRect(20, 10, 59, 49), &log));
    window->Show();
    ASSERT_TRUE(log.WaitFor("draw 0 0 39 39"));
    Shown shown = ReadWindow(window);
    // The size is asserted before the loop so that the lookups below stay within the picture that
    // was read.
    ASSERT_EQ(shown.width, 80);
    ASSERT_EQ(shown.height, 60);
    uint32 panel = Rgb(ui_color(B_PANEL_BACKGROUND_COLOR));
    for (int32 y = 0; y < 60; ++y) {
        for (int32 x = 0; x < 80; ++x) {
            uint32 expected = panel;
            // Turns window coordinates into view coordinates; the view's left top lies at (20,
            // 10). Window pixel (30, 15) becomes (10, 5), the first pixel of the blue square.
            int32 vx = x - 20;
            int32 vy = y - 10;
            if (vx >= 0 && vx < 40 && vy >= 0 && vy < 40) {
                expected = Rgb(kRed);
                if (vx >= 10 && vx <= 19 && vy >= 5 && vy <= 14)
                    expected = Rgb(kBlue);
                // Row 30 lies below the square's last row, 14, so green and blue do not compete
                // and the order of these two checks does not matter.
                if (vy == 30)
                    expected = Rgb(kGreen);
            }
            ASSERT_EQ(shown.At(x, y), expected) << "at " << x << ", " << y;
        }
    }
    QuitWindow(window);
}

// A view that draws nothing itself: what other threads draw into it stays.
class CanvasView : public BView {
public:
    // With the default transparent view colour the window does not erase the view, so pixels drawn
    // from outside Draw survive an update. Tests that need a known background pass a real colour
    // instead.
    explicit CanvasView(BRect frame, rgb_color viewColor = B_TRANSPARENT_32_BIT, uint32 flags = B_WILL_DRAW)
        : BView(frame, "canvas", B_FOLLOW_ALL_SIDES, flags)
    {
        SetViewColor(viewColor);
    }
    void Draw(BRect) override { mDraws.Add("draw"); }

    // The log is a member of the view and goes away with it, so the tests read it before they call
    // QuitWindow.
    EventLog mDraws;
};

// Fills the view with blue, then forces an update whose Draw paints nothing. If the update erased
// the view first, the blue would be gone.
TEST(BView, TransparentViewIsNeverErased)
{
    BWindow* window = MakeWindow();
    auto* view = new CanvasView(BRect(0, 0, 79, 59));
    window->AddChild(view);
    window->Show();
    ASSERT_TRUE(view->mDraws.WaitFor("draw"));
    ASSERT_TRUE(window->Lock());
    view->SetHighColor(kBlue);
    view->FillRect(BRect(0, 0, 79, 59));
    view->Invalidate();
    window->Unlock();
    Shown shown = ReadWindow(window);
    ASSERT_EQ(shown.width, 80);
    // One draw comes from the Show and one from the Invalidate. Without this check the blue pixels
    // could merely mean that the second update had not run yet.
    EXPECT_EQ(view->mDraws.Count("draw"), 2u);
    // Steps of 7 sample 9 rows and 12 columns, enough to notice an erase without comparing all
    // 4800 pixels.
    for (int32 y = 0; y < 60; y += 7) {
        for (int32 x = 0; x < 80; x += 7)
            ASSERT_EQ(shown.At(x, y), Rgb(kBlue)) << x << ", " << y;
    }
    QuitWindow(window);
}

// The animated view's way: another thread locks the window with a time-out,
// draws an 8-bit bitmap through the system colours and unlocks; the frame
// reaches the screen with no further call.
TEST(BView, BitmapDrawnFromAnotherThreadReachesTheScreen)
{
    BWindow* window = MakeWindow();
    auto* view = new CanvasView(BRect(0, 0, 79, 59));
    window->AddChild(view);
    window->Show();
    ASSERT_TRUE(view->mDraws.WaitFor("draw"));

    // The bitmap is 64 x 48 pixels. Drawn at (8, 4) it ends at (71, 51), so it fits into the 80 x
    // 60 window and nothing is clipped.
    BBitmap bitmap(BRect(0, 0, 63, 47), B_CMAP8);
    ASSERT_TRUE(bitmap.IsValid());
    auto* bits = static_cast<uint8*>(bitmap.Bits());
    // The largest index is 63 + 47 * 3 = 204, so the uint8 does not wrap. Rows are addressed
    // through BytesPerRow because a row may be padded beyond its 64 pixels.
    for (int32 y = 0; y < 48; ++y) {
        for (int32 x = 0; x < 64; ++x)
            bits[y * bitmap.BytesPerRow() + x] = uint8(x + y * 3);
    }
    std::thread drawer([&] {
        // The time-out is in microseconds, here a tenth of a second. A failed ASSERT in the lambda
        // leaves the lambda and not the test, which then goes on to the pixel comparison.
        ASSERT_EQ(view->LockLooperWithTimeout(100000), B_OK);
        view->MovePenTo(8, 4);
        view->DrawBitmap(&bitmap);
        view->UnlockLooper();
    });
    // Joining before the read makes sure that the bitmap has been drawn and the window unlocked.
    drawer.join();
    Shown shown = ReadWindow(window);
    ASSERT_EQ(shown.width, 80);
    const color_map* colors = system_colors();
    for (int32 y = 0; y < 48; ++y) {
        for (int32 x = 0; x < 64; ++x) {
            // The screen is expected to show the palette's colour for the index: bitmap pixel (1,
            // 1) holds 4, so window pixel (9, 5) has to be colour 4 of the system map.
            rgb_color color = colors->color_list[uint8(x + y * 3)];
            ASSERT_EQ(shown.At(x + 8, y + 4), Rgb(color)) << x << ", " << y;
        }
    }
    QuitWindow(window);
}

// Another thread draws frames of one colour in two strokes, top half then
// bottom half, with the window locked; the screen never shows a frame with
// the halves apart.
TEST(BView, FramesAreNeverShownHalfDrawn)
{
    BWindow* window = MakeWindow();
    auto* view = new CanvasView(BRect(0, 0, 79, 59));
    window->AddChild(view);
    window->Show();
    ASSERT_TRUE(view->mDraws.WaitFor("draw"));
    std::atomic<bool> stop { false };
    std::thread drawer([&] {
        // Consecutive frames differ in colour because the shade moves by 7 and wraps as a uint8,
        // for example from 252 to 3. That makes a mix of an old and a new half visible.
        for (uint8 shade = 0; !stop.load(); shade += 7) {
            // On a time-out the loop goes round again and looks at the stop flag, so the thread
            // can end even if the lock is not to be had.
            if (view->LockLooperWithTimeout(1000000) != B_OK)
                continue;
            view->SetHighColor(shade, 255 - shade, 0);
            view->FillRect(BRect(0, 0, 79, 29));
            // A slow frame: the halves lie apart for a while.
            snooze(500);
            // Rows 30 to 59 complete the frame begun with rows 0 to 29. The lock is held across
            // both fills and the pause, and this is what has to keep the unfinished frame off the
            // screen.
            view->FillRect(BRect(0, 30, 79, 59));
            view->UnlockLooper();
        }
    });
    int32 reads = 0;
    int32 torn = 0;
    // Stops after 40 good reads. The limit of 400 attempts ends the loop even when reads keep
    // failing, which shows as a width other than 80.
    for (int32 attempt = 0; attempt < 400 && reads < 40; ++attempt) {
        Shown shown = ReadWindow(window);
        if (shown.width != 80)
            continue;
        ++reads;
        // Compares a pixel of the top half with one of the bottom half; the comparison adds 1 when
        // they differ. A read made before the first frame also has two equal pixels.
        torn += shown.At(3, 3) != shown.At(76, 56);
    }
    // The thread has to be stopped and joined before the window quits, as it locks and draws
    // through the view. A std::thread destroyed while still joinable would end the whole program.
    stop.store(true);
    drawer.join();
    // With no successful read, zero torn frames would prove nothing.
    EXPECT_GT(reads, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " frames read";
    QuitWindow(window);
}

// A window that nothing drew into before it was shown, however often it was
// resized, shows the panel colour wherever its views draw nothing; what is
// drawn before the first Show is kept through a resize and shown.
TEST(BView, WhatAWindowShowsFirstIsWhatWasDrawnBeforeItsShow)
{
    uint32 panel = Rgb(ui_color(B_PANEL_BACKGROUND_COLOR));
    for (bool drawFirst : { false, true }) {
        SCOPED_TRACE(drawFirst ? "drawn into before the show" : "never drawn into");
        BWindow* window = MakeWindow(BRect(0, 0, 39, 29));
        auto* view = new CanvasView(BRect(0, 0, 39, 29));
        // The constructor asked for following all sides. Without this line the view would grow
        // with the window, and there would be no window area outside it to check.
        view->SetResizingMode(B_FOLLOW_NONE);
        ASSERT_TRUE(window->Lock());
        window->AddChild(view);
        // The lock is already held here, because drawing into a window without it is ignored.
        if (drawFirst) {
            view->SetHighColor(kBlue);
            view->FillRect(BRect(0, 0, 9, 9));
        }
        // Growing to 120 x 90 and then shrinking to 100 x 70 covers both directions. ResizeTo
        // takes the last coordinate, so 99 means 100 pixels.
        window->ResizeTo(119, 89);
        window->ResizeTo(99, 69);
        window->Unlock();
        window->Show();
        ASSERT_TRUE(view->mDraws.WaitFor("draw"));
        Shown shown = ReadWindow(window);
        ASSERT_EQ(shown.width, 100);
        ASSERT_EQ(shown.height, 70);
        for (int32 y = 0; y < shown.height; ++y) {
            for (int32 x = 0; x < shown.width; ++x) {
                // The conditional operator binds last: blue is expected if the window was drawn
                // into and the pixel lies in the first 10 x 10, and the panel colour otherwise.
                // The view is transparent, so it adds no colour of its own.
                uint32 expected = drawFirst && x < 10 && y < 10 ? Rgb(kBlue) : panel;
                ASSERT_EQ(shown.At(x, y), expected) << x << ", " << y;
            }
        }
        QuitWindow(window);
    }
}

// A shown window keeps what it shows across resizes (its own and the window
// manager's) and across hiding and showing again.
TEST(BView, ShownWindowKeepsItsPixelsThroughResizeAndHide)
{
    EventLog log;
    BWindow* window = MakeWindow(BRect(0, 0, 79, 59));
    auto* view = new PictureView(BRect(0, 0, 39, 39), &log);
    // Keeps the view at 40 x 40 in the left top corner, so the same pixels can be checked after
    // each step.
    view->SetResizingMode(B_FOLLOW_NONE);
    window->AddChild(view);
    window->Show();
    ASSERT_TRUE(log.WaitFor("draw 0 0 39 39"));
    // An action and the size in pixels that the window should have afterwards.
    struct Step {
        const char* name;
        std::function<void()> act;
        int32 width;
        int32 height;
    };
    // The steps run in order on one window, each starting from the size the last one left: 80 x
    // 60, then 120 x 90, then 100 x 70, which hiding and showing must not change.
    const Step steps[] = {
        { "ResizeTo",
            [&] {
                ASSERT_TRUE(window->Lock());
                window->ResizeTo(119, 89);
                window->Unlock();
            },
            120, 90 },
        { "manager resize",
            [&] {
                // Stands in for a resize by the window manager: the message carries the new last
                // coordinates, 99 and 69, for a window of 100 x 70. It is posted rather than
                // applied directly, so the window handles it on its own thread.
                BMessage resized(B_WINDOW_RESIZED);
                resized.AddInt32("width", 99);
                resized.AddInt32("height", 69);
                window->PostMessage(&resized);
            },
            100, 70 },
        { "hide and show",
            [&] {
                window->Hide();
                window->Show();
            },
            100, 70 },
    };
    uint32 panel = Rgb(ui_color(B_PANEL_BACKGROUND_COLOR));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        Shown shown = ReadWindow(window);
        ASSERT_EQ(shown.width, step.width);
        ASSERT_EQ(shown.height, step.height);
        EXPECT_EQ(window->Bounds(), BRect(0, 0, float(step.width - 1), float(step.height - 1)));
        // One sample from each part of the picture: the blue square, the red background and the
        // green line. After them come the window's far corner and a point just right of the view,
        // both of which should show the panel.
        EXPECT_EQ(shown.At(12, 7), Rgb(kBlue));
        EXPECT_EQ(shown.At(0, 0), Rgb(kRed));
        EXPECT_EQ(shown.At(5, 30), Rgb(kGreen));
        EXPECT_EQ(shown.At(step.width - 1, step.height - 1), panel);
        EXPECT_EQ(shown.At(45, 20), panel);
    }
    QuitWindow(window);
}

TEST(BView, DrawingWithoutTheLockIsIgnored)
{
    BWindow* window = MakeWindow();
    auto* view = new CanvasView(BRect(0, 0, 79, 59), kRed);
    window->AddChild(view);
    window->Show();
    ASSERT_TRUE(view->mDraws.WaitFor("draw"));
    // The test's thread does not hold the lock here, so the blue fill must leave no trace and the
    // red background must still be there.
    view->SetHighColor(kBlue);
    view->FillRect(BRect(0, 0, 79, 59));
    Shown shown = ReadWindow(window);
    ASSERT_EQ(shown.width, 80);
    EXPECT_EQ(shown.At(40, 30), Rgb(kRed));
    QuitWindow(window);
}

// Coordinates far outside, empty and inverted rectangles, NaN: clipped or
// ignored, and the window's pixels outside the view stay as they were.
TEST(BView, WildCoordinatesAreClipped)
{
    BWindow* window = MakeWindow();
    auto* view = new CanvasView(BRect(10, 10, 29, 29), kRed);
    window->AddChild(view);
    window->Show();
    ASSERT_TRUE(view->mDraws.WaitFor("draw"));
    ASSERT_TRUE(window->Lock());
    view->SetHighColor(kBlue);
    float nan = std::numeric_limits<float>::quiet_NaN();
    float huge = 1e30f;
    // In order: a rectangle that covers everything, an inverted one, one with NaN on the left, one
    // far off to the left, and one whose right and bottom are NaN.
    const BRect rects[] = { BRect(-huge, -huge, huge, huge), BRect(5, 5, 2, 2), BRect(nan, 0, 5, 5),
        BRect(-100000, 3, -99990, 4), BRect(0, 0, nan, nan) };
    for (BRect rect : rects) {
        view->FillRect(rect);
        view->StrokeRect(rect);
        view->StrokeLine(rect.LeftTop(), rect.RightBottom());
        view->FillRect(rect, B_MIXED_COLORS);
        view->StrokeLine(rect.LeftTop(), rect.RightBottom(), B_MIXED_COLORS);
        // Starts at a wild point but ends inside the view, so the line cannot be dropped merely
        // because both ends are far away.
        view->StrokeLine(rect.LeftTop(), BPoint(7, 3), B_MIXED_COLORS);
    }
    // The pixels are not filled in, which does not matter: the test makes no claim about colours
    // inside the view.
    BBitmap bitmap(BRect(0, 0, 3, 3), B_RGB15);
    view->DrawBitmap(&bitmap, BRect(-huge, -huge, huge, huge));
    view->DrawBitmap(&bitmap, BRect(-5, -5, -10, -10), BRect(0, 0, 3, 3));
    view->DrawString("far away", BPoint(-1e9f, 1e9f));
    window->Unlock();
    Shown shown = ReadWindow(window);
    ASSERT_EQ(shown.width, 80);
    uint32 panel = Rgb(ui_color(B_PANEL_BACKGROUND_COLOR));
    for (int32 y = 0; y < 60; ++y) {
        for (int32 x = 0; x < 80; ++x) {
            // What the wild calls leave inside the view is not checked. The test demands that the
            // calls return and that nothing outside the 20 x 20 view changes.
            bool inside = x >= 10 && x <= 29 && y >= 10 && y <= 29;
            if (!inside) {
                ASSERT_EQ(shown.At(x, y), panel) << x << ", " << y;
            }
        }
    }
    QuitWindow(window);
}

// A set bit in the pattern takes the high colour and a clear bit the low colour. The view starts
// at the window's origin, so view and window coordinates are the same throughout.
TEST(BView, PatternsTakeHighAndLowColours)
{
    BWindow* window = MakeWindow();
    auto* view = new CanvasView(BRect(0, 0, 79, 59), kRed);
    window->AddChild(view);
    window->Show();
    ASSERT_TRUE(view->mDraws.WaitFor("draw"));
    ASSERT_TRUE(window->Lock());
    view->SetHighColor(kBlue);
    view->SetLowColor(kGreen);
    // Eight pixels wide and two rows high: one full period of the pattern across, and both of its
    // row values.
    view->FillRect(BRect(0, 0, 7, 1), B_MIXED_COLORS);
    // Covers columns 0 to 3 of row 4. Pixel (4, 4), just past the end, has to stay red.
    view->FillRect(BRect(0, 4, 3, 4), B_SOLID_LOW);
    view->StrokeLine(BPoint(10, 10), BPoint(17, 17), B_MIXED_COLORS); // diagonal: row bits at x == y
    // The pattern is tied to the view's origin and not to the line's start: column 20 is position
    // 4 of its period, and in the even row 10 that bit is set, so the line begins blue.
    view->StrokeLine(BPoint(20, 10), BPoint(27, 10), B_MIXED_COLORS);
    window->Unlock();
    Shown shown = ReadWindow(window);
    ASSERT_EQ(shown.width, 80);
    // B_MIXED_COLORS rows: 0xaa then 0x55, the leftmost pixel the top bit.
    for (int32 x = 0; x < 8; ++x) {
        EXPECT_EQ(shown.At(x, 0), Rgb(x % 2 == 0 ? kBlue : kGreen)) << x;
        EXPECT_EQ(shown.At(x, 1), Rgb(x % 2 == 0 ? kGreen : kBlue)) << x;
    }
    EXPECT_EQ(shown.At(3, 4), Rgb(kGreen));
    EXPECT_EQ(shown.At(4, 4), Rgb(kRed));
    for (int32 i = 0; i < 8; ++i) {
        // Row y of B_MIXED_COLORS is 0xaa for even y: pixel (y, y) is set
        // for even y; 0x55 for odd y: pixel (y, y) is set for odd y too.
        EXPECT_EQ(shown.At(10 + i, 10 + i), Rgb(kBlue)) << i;
        EXPECT_EQ(shown.At(20 + i, 10), Rgb(i % 2 == 0 ? kBlue : kGreen)) << i;
    }
    // This pixel lies right beside the diagonal, which has to be one pixel thin.
    EXPECT_EQ(shown.At(11, 10), Rgb(kRed));
    QuitWindow(window);
}

// The parent fills its whole bounds, yet the part covered by its child must keep the child's
// pixels.
TEST(BView, ParentDrawingOutsideAnUpdateLeavesChildrenAlone)
{
    BWindow* window = MakeWindow();
    auto* parent = new CanvasView(BRect(0, 0, 79, 59), kRed);
    auto* child = new CanvasView(BRect(10, 10, 19, 19), kGreen);
    parent->AddChild(child);
    window->AddChild(parent);
    window->Show();
    // Waiting for the child's own Draw makes sure its green background is in place before the
    // parent draws.
    ASSERT_TRUE(child->mDraws.WaitFor("draw"));
    ASSERT_TRUE(window->Lock());
    parent->SetHighColor(kBlue);
    parent->FillRect(parent->Bounds());
    window->Unlock();
    Shown shown = ReadWindow(window);
    ASSERT_EQ(shown.width, 80);
    EXPECT_EQ(shown.At(5, 5), Rgb(kBlue));
    EXPECT_EQ(shown.At(15, 15), Rgb(kGreen));
    QuitWindow(window);
}

TEST(BView, TextIsDrawnInTheHighColourAndMovesThePen)
{
    BWindow* window = MakeWindow(BRect(0, 0, 199, 59));
    auto* view = new CanvasView(BRect(0, 0, 199, 59), { 255, 255, 255, 255 });
    window->AddChild(view);
    window->Show();
    ASSERT_TRUE(view->mDraws.WaitFor("draw"));
    ASSERT_TRUE(window->Lock());
    view->SetHighColor(0, 0, 0);
    view->SetFontSize(20);
    // Measured after the font size is set and under the same lock, so it belongs to the string as
    // drawn. The pen must then move right by just this width, while its y stays on the baseline.
    float width = view->StringWidth("Hello");
    view->MovePenTo(10, 40);
    view->DrawString("Hello");
    BPoint pen = view->PenLocation();
    window->Unlock();
    EXPECT_FLOAT_EQ(pen.x, 10 + width);
    EXPECT_FLOAT_EQ(pen.y, 40);
    Shown shown = ReadWindow(window);
    ASSERT_EQ(shown.width, 200);
    int32 dark = 0;
    for (int32 y = 0; y < 60; ++y) {
        for (int32 x = 0; x < 200; ++x) {
            uint32 pixel = shown.At(x, y);
            // Black ink on white moves the colour channels together, so one byte is enough to tell
            // ink from background. Faint edge pixels of 128 or more are not counted.
            if ((pixel & 0xff) < 128) {
                ++dark;
                // Ink stays within the text's box.
                EXPECT_GE(x, 9);
                // The pen starts at x = 10, and one pixel of slack is allowed on either side. The
                // baseline is at 40, which leaves six rows below it.
                EXPECT_LE(x, int32(11 + width));
                EXPECT_LE(y, 46);
            }
        }
    }
    // On a machine without a font the width is 0 and the test fails here with that message,
    // instead of with a puzzling count of dark pixels.
    ASSERT_GT(width, 0) << "no font on this machine";
    EXPECT_GT(dark, 20);
    QuitWindow(window);
}

// Resizing modes: where a child goes when its 100 x 80 parent grows by
// (40, 20).
TEST(BView, ResizingModesFollowTheParent)
{
    struct Case {
        const char* name;
        uint32 mode;
        BRect expected;
    };
    // The child is 20 x 20 with its left top at (10, 10). Following right and bottom moves it by
    // the full (40, 20), to (50, 30, 69, 49). Centring moves it by half of that, to (30, 20, 49,
    // 39). Following opposite sides keeps its left top and stretches it to (10, 10, 69, 49).
    const BRect start(10, 10, 29, 29);
    // clang-format off
    const Case cases[] = {
        { "all sides",              B_FOLLOW_ALL_SIDES,                   BRect(10, 10, 69, 49) },
        { "left right, top",        B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,    BRect(10, 10, 69, 29) },
        { "left right, bottom",     B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, BRect(10, 30, 69, 49) },
        { "none",                   B_FOLLOW_NONE,                        BRect(10, 10, 29, 29) },
        { "left top",               B_FOLLOW_LEFT | B_FOLLOW_TOP,          BRect(10, 10, 29, 29) },
        { "right bottom",           B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM,      BRect(50, 30, 69, 49) },
        { "top bottom",             B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM,   BRect(10, 10, 29, 49) },
        { "centred",                B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(30, 20, 49, 39) },
    };
    // clang-format on
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // There is no window and no lock here: the views work out their frames among themselves.
        BView parent(BRect(0, 0, 99, 79), "parent", B_FOLLOW_NONE, 0);
        auto* child = new BView(start, "child", test.mode, 0);
        parent.AddChild(child);
        parent.ResizeBy(40, 20);
        EXPECT_EQ(child->Frame(), test.expected);
    }
}

// Logs its FrameResized hook. The flags are left to the test, since B_FRAME_EVENTS decides whether
// the hook is called.
class FrameView : public BView {
public:
    FrameView(BRect frame, uint32 mode, uint32 flags, EventLog* log)
        : BView(frame, "frame", mode, flags)
        , mLog(log)
    {
    }
    void FrameResized(float width, float height) override
    {
        mLog->Add("resized " + std::to_string(int(width)) + " " + std::to_string(int(height)));
    }

private:
    EventLog* mLog;
};

TEST(BView, FrameEventsOnlyWithTheFlag)
{
    EventLog log;
    BWindow* window = new BWindow(BRect(0, 0, 99, 49), "resize", B_TITLED_WINDOW, 0);
    window->AddChild(new FrameView(BRect(0, 0, 99, 49), B_FOLLOW_ALL_SIDES, B_FRAME_EVENTS, &log));
    // This view follows all sides too and so also changes its size, but it lacks the flag. Had its
    // hook been called, the log would hold a second line.
    window->AddChild(new FrameView(BRect(0, 0, 9, 9), B_FOLLOW_ALL_SIDES, 0, &log));
    ASSERT_TRUE(window->Lock());
    window->ResizeTo(119, 59);
    window->Unlock();
    // The log is read without waiting, so the hook has to have run by the time ResizeTo is done.
    // The numbers are last coordinates: 119 and 59 for 120 x 60 pixels.
    EXPECT_EQ(log.Events(), std::vector<std::string> { "resized 119 59" });
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 119, 59));
    QuitWindow(window);
}

TEST(BView, CoordinatesConvertThroughParentsWindowAndScreen)
{
    BWindow* window = new BWindow(BRect(100, 200, 299, 399), "convert", B_TITLED_WINDOW, 0);
    auto* outer = new BView(BRect(10, 20, 109, 119), "outer", B_FOLLOW_NONE, 0);
    auto* inner = new BView(BRect(5, 6, 50, 60), "inner", B_FOLLOW_NONE, 0);
    outer->AddChild(inner);
    ASSERT_TRUE(window->Lock());
    window->AddChild(outer);
    EXPECT_EQ(inner->ConvertToParent(BPoint(1, 2)), BPoint(6, 8));
    EXPECT_EQ(inner->ConvertFromParent(BPoint(6, 8)), BPoint(1, 2));
    // The offsets add up on the way out: (1, 2) plus inner's (5, 6), outer's (10, 20) and the
    // window's (100, 200) gives (116, 228).
    EXPECT_EQ(inner->ConvertToScreen(BPoint(1, 2)), BPoint(116, 228));
    EXPECT_EQ(inner->ConvertFromScreen(BPoint(116, 228)), BPoint(1, 2));
    EXPECT_EQ(inner->ConvertToScreen(BRect(0, 0, 3, 3)), BRect(115, 226, 118, 229));
    EXPECT_EQ(inner->Bounds(), BRect(0, 0, 45, 54));
    EXPECT_EQ(inner->Window(), window);
    EXPECT_EQ(window->FindView("inner"), inner);
    // In window coordinates inner begins at (15, 26), so (16, 27) hits it. The point (11, 21) lies
    // in outer but before inner, and (150, 150) is outside both.
    EXPECT_EQ(window->FindView(BPoint(16, 27)), inner);
    EXPECT_EQ(window->FindView(BPoint(11, 21)), outer);
    EXPECT_EQ(window->FindView(BPoint(150, 150)), nullptr);
    inner->Hide();
    EXPECT_TRUE(inner->IsHidden());
    // A hidden view is passed over, so the same point now finds the view behind it.
    EXPECT_EQ(window->FindView(BPoint(16, 27)), outer);
    inner->Show();
    // Once removed, the view belongs to the test again, which is why it is deleted by hand below.
    EXPECT_TRUE(inner->RemoveSelf());
    EXPECT_EQ(inner->Window(), nullptr);
    EXPECT_EQ(outer->CountChildren(), 0);
    window->Unlock();
    delete inner;
    QuitWindow(window);
}

// Views in bitmaps draw into the pixels, in the bitmap's colour space, under
// the bitmap's lock, and die with it.
class DyingView : public BView {
public:
    DyingView(BRect frame, bool* deleted)
        : BView(frame, "dying", B_FOLLOW_ALL_SIDES, 0)
        , mDeleted(deleted)
    {
    }
    // Writes through the pointer, so the flag has to outlive the view.
    ~DyingView() override { *mDeleted = true; }

private:
    bool* mDeleted;
};

TEST(BView, ViewsInBitmapsDrawIntoTheirPixels)
{
    // The pixel size in bytes is used below to step through a row of the bitmap's memory.
    struct Case {
        color_space space;
        int32 pixelBytes;
    };
    const Case cases[] = { { B_CMAP8, 1 }, { B_GRAY8, 1 }, { B_RGB15, 2 }, { B_RGB32, 4 }, { B_RGBA32, 4 } };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.space);
        bool deleted = false;
        {
            // The last argument makes the bitmap accept views. The bitmap sits in a block of its
            // own so that its end, and the view's, comes before the flag is checked.
            BBitmap bitmap(BRect(0, 0, 15, 9), test.space, true);
            ASSERT_TRUE(bitmap.IsValid());
            auto* view = new DyingView(bitmap.Bounds(), &deleted);
            bitmap.AddChild(view);
            EXPECT_EQ(bitmap.CountChildren(), 1);
            EXPECT_EQ(bitmap.FindView("dying"), view);
            EXPECT_EQ(view->Window(), nullptr);
            // Set before the lock is taken, yet the locked fill below relies on it: the test
            // expects the unlocked fill to be ignored, but not the colour.
            view->SetHighColor(255, 255, 255);
            view->FillRect(bitmap.Bounds()); // not locked: ignored
            auto* bits = static_cast<uint8*>(bitmap.Bits());
            EXPECT_EQ(bits[0], 0);
            ASSERT_TRUE(bitmap.Lock());
            view->FillRect(BRect(2, 1, 5, 3));
            // Asks for the drawing to be finished before the pixels are read straight from memory.
            view->Sync();
            bitmap.Unlock();
            for (int32 y = 0; y < 10; ++y) {
                for (int32 x = 0; x < 16; ++x) {
                    bool inside = x >= 2 && x <= 5 && y >= 1 && y <= 3;
                    // The first byte of a pixel is enough here: the untouched bitmap is expected
                    // to be zero, and white to have a non-zero first byte in these colour spaces.
                    // With B_RGB15, pixel (2, 1) starts at BytesPerRow() + 4.
                    const uint8* pixel = bits + y * bitmap.BytesPerRow() + x * test.pixelBytes;
                    bool white = pixel[0] != 0;
                    ASSERT_EQ(white, inside) << x << ", " << y;
                }
            }
        }
        EXPECT_TRUE(deleted);
    }
}

// A bitmap created without view support must not take the child. The view lives on the stack, so
// it has to remain the test's own.
TEST(BView, BitmapWithoutViewsRefusesThem)
{
    BBitmap bitmap(BRect(0, 0, 3, 3), B_RGB32, false);
    BView view(BRect(0, 0, 3, 3), "view", B_FOLLOW_NONE, 0);
    bitmap.AddChild(&view);
    EXPECT_EQ(bitmap.CountChildren(), 0);
    EXPECT_FALSE(bitmap.RemoveChild(&view));
}

}

#include "platform/interface/Screen.h"
#include "platform/display/Display.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

// A session without any display, where SDL finds no video driver.
void ForgetDisplays()
{
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
}

// Each test runs in a process of its own, so the display server starts
// here with the environment the test sets.
TEST(BScreen, HeadlessScreenTakesItsSizeFromTheEnvironment)
{
    setenv("ZEVRIN_SCREEN_SIZE", "1280x1024", 1);
    BScreen screen;
    ASSERT_TRUE(screen.IsValid());
    EXPECT_EQ(screen.Frame(), BRect(0, 0, 1279, 1023));
    EXPECT_EQ(screen.ColorSpace(), B_RGB32);
    BWindow* window = new BWindow(BRect(10, 10, 50, 50), "screen", B_TITLED_WINDOW, 0);
    EXPECT_EQ(BScreen(window).Frame(), BRect(0, 0, 1279, 1023));
    ASSERT_TRUE(window->Lock());
    window->Quit();
    BScreen second(screen_id { 7 });
    EXPECT_FALSE(second.IsValid());
    EXPECT_FALSE(second.Frame().IsValid());
    EXPECT_EQ(screen.SetToNext(), B_ERROR);
    unsetenv("ZEVRIN_SCREEN_SIZE");
}

TEST(BScreen, MalformedScreenSizeFallsBackTo1024x768)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Only the first query starts the server; the rest of the rows are
    // checked in child processes.
    const char* values[] = { "", "1024", "x768", "0x10", "-5x10", "99999x10", "12x12junk", "800 x 600" };
    for (const char* value : values) {
        SCOPED_TRACE(value);
        EXPECT_EXIT(
            {
                setenv("ZEVRIN_SCREEN_SIZE", value, 1);
                BScreen screen;
                std::exit(screen.Frame() == BRect(0, 0, 1023, 767) ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST(BScreen, NoDisplayEndsTheProgramWithOneLine)
{
    // Without a display and without a headless driver nothing can be shown:
    // the program ends at once instead of waiting for windows.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ForgetDisplays();
            BScreen screen;
            std::exit(0);
        },
        testing::ExitedWithCode(1), "no display and no headless video driver");
}

TEST(DisplayStart, AProgramThatEndsWhileTheDisplayStartsExitsCleanly)
{
    // The exit handlers wait for a display that is still starting and then
    // stop it; nothing of SDL is left running under them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            zevrin::display::Display::StartEarly();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    // Started twice, then used: one display, the screen as ever.
    EXPECT_EXIT(
        {
            zevrin::display::Display::StartEarly();
            zevrin::display::Display::StartEarly();
            std::exit(BScreen().Frame() == BRect(0, 0, 1023, 767) && zevrin::display::Display::IsRunning() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(DisplayStart, AProcessStillAloneHasItsDisplayUpWhenTheStartReturns)
{
    // Alone, the process brings the video up on the calling thread (SDL
    // starts quickest so), before StartEarly returns; with another thread
    // it comes up on the display thread, and the first use waits for it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            zevrin::display::Display::StartEarly();
            std::exit(zevrin::display::Display::IsRunning() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            std::thread([] {
                for (;;)
                    pause();
            }).detach();
            zevrin::display::Display::StartEarly();
            std::exit(BScreen().Frame() == BRect(0, 0, 1023, 767) && zevrin::display::Display::IsRunning() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(DisplayStart, WithoutADisplayOnlyTheFirstUseEndsTheProgram)
{
    // A display started early that cannot start does not end a program
    // that never needs it (the exit handlers wait for the attempt, so it
    // has failed by the time the status is known)...
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ForgetDisplays();
            zevrin::display::Display::StartEarly();
            std::exit(3);
        },
        testing::ExitedWithCode(3), "");
    // ...and one that does ends as it would have without the early start.
    EXPECT_EXIT(
        {
            ForgetDisplays();
            zevrin::display::Display::StartEarly();
            BScreen screen;
            std::exit(0);
        },
        testing::ExitedWithCode(1), "no display and no headless video driver");
}

TEST(UiColor, LightThemeIsConsistent)
{
    rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    rgb_color text = ui_color(B_PANEL_TEXT_COLOR);
    EXPECT_GT(panel.red + panel.green + panel.blue, 3 * 180);
    EXPECT_LT(text.red + text.green + text.blue, 3 * 60);
    EXPECT_EQ(panel.alpha, 255);
    const color_which all[] = { B_MENU_BACKGROUND_COLOR, B_DOCUMENT_BACKGROUND_COLOR, B_CONTROL_BACKGROUND_COLOR,
        B_CONTROL_TEXT_COLOR, B_NAVIGATION_BASE_COLOR, B_CONTROL_HIGHLIGHT_COLOR };
    for (color_which which : all)
        EXPECT_EQ(ui_color(which).alpha, 255) << which;
    EXPECT_EQ(ui_color(B_CONTROL_HIGHLIGHT_COLOR), ui_color(B_MENU_SELECTED_BACKGROUND_COLOR));
    EXPECT_EQ(ui_color(color_which(9999)), (rgb_color { 0, 0, 0, 255 }));
    EXPECT_EQ(tint_color(panel, B_NO_TINT), panel);
    EXPECT_EQ(tint_color(panel, B_LIGHTEN_MAX_TINT), (rgb_color { 255, 255, 255, 255 }));
    EXPECT_EQ(tint_color(panel, B_DARKEN_MAX_TINT), (rgb_color { 0, 0, 0, 255 }));
}

}

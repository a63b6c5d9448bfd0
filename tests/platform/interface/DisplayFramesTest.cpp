// The display's frames on a window's surface, through the display server
// itself: destroying a window waits for a frame that is being drawn, and a
// window that is gone refuses new frames.

#include "platform/display/Display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using zevrin::display::DirtyRect;
using zevrin::display::Display;
using zevrin::display::window_id;
using zevrin::display::WindowSettings;

namespace {

constexpr int32 kWidth = 640;
constexpr int32 kHeight = 480;

// A shown window whose surface the test draws into directly.
struct DirectWindow {
    window_id id = 0;
    uint8* pixels = nullptr;
    int32 rowBytes = 0;

    bool Make()
    {
        Display& display = Display::Get();
        WindowSettings settings;
        settings.frame = BRect(0, 0, kWidth - 1, kHeight - 1);
        settings.look = B_NO_BORDER_WINDOW_LOOK;
        id = display.CreateWindow(settings, nullptr);
        if (id == 0)
            return false;
        display.ShowWindow(id);
        return display.AttachSurface(id, kWidth, kHeight, &pixels, &rowBytes);
    }
};

} // namespace

TEST(DisplayFrames, DestroyingAWindowWaitsForTheFrameBeingDrawn)
{
    Display& display = Display::Get();
    constexpr int32 kRounds = 100;
    for (int32 round = 0; round < kRounds; round++) {
        SCOPED_TRACE(round);
        DirectWindow window;
        ASSERT_TRUE(window.Make()) << "the headless surface is not one to draw into";
        ASSERT_TRUE(display.OpenFrame(window.id));
        std::atomic<bool> destroying { false };
        std::atomic<bool> drawn { false };
        std::thread drawer([&] {
            // Draws the whole frame several times over once the destruction
            // has been asked for: under ASan a freed surface shows here.
            while (!destroying.load())
                std::this_thread::yield();
            for (int32 pass = 0; pass < 8; pass++) {
                for (int32 y = 0; y < kHeight; y++)
                    std::memset(window.pixels + size_t(y) * size_t(window.rowBytes), pass * 30, size_t(kWidth) * 4);
            }
            drawn = true;
            DirtyRect all { 0, 0, kWidth - 1, kHeight - 1 };
            display.Present(window.id, window.pixels, kWidth, kHeight, window.rowBytes, &all, 1, true);
        });
        display.DestroyWindow(window.id);
        destroying = true;
        // Returns once the display thread has destroyed the window.
        display.Synchronize();
        EXPECT_TRUE(drawn.load());
        drawer.join();
        // Gone: no frame opens, and handing pixels over does nothing.
        EXPECT_FALSE(display.OpenFrame(window.id));
        std::vector<uint32> shown;
        int32 width = 0;
        int32 height = 0;
        EXPECT_FALSE(display.CopyContents(window.id, &shown, &width, &height));
        if (HasFailure())
            break;
    }
}

// A frame that is never ended cannot keep the window alive for ever: its
// destruction goes on after a while, leaving the pixels allocated.
TEST(DisplayFrames, AFrameThatNeverEndsDelaysTheDestructionOnlyForAWhile)
{
    Display& display = Display::Get();
    DirectWindow window;
    ASSERT_TRUE(window.Make());
    ASSERT_TRUE(display.OpenFrame(window.id));
    display.DestroyWindow(window.id);
    display.Synchronize();
    EXPECT_FALSE(display.OpenFrame(window.id));
    // The pixels were not freed: writing them is still safe.
    std::memset(window.pixels, 0, size_t(kWidth) * 4);
}

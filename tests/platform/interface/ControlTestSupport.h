// Helpers for the tests of controls and dialogs on the headless display:
// input fed to a window through the display server's test hook, waits with
// a deadline, and a modal call run on a thread of its own so that the test
// can drive the window it waits on. Called from the test's thread.

#pragma once

#include "platform/display/DisplayTesting.h"
#include "platform/interface/View.h"
#include "platform/interface/Window.h"
#include "platform/kernel/OS.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zevrin::test {

// Long enough for a sanitizer build on a loaded machine.
inline constexpr auto kControlDeadline = std::chrono::seconds(20);

// Polls until the condition holds; false when the deadline passed.
inline bool WaitFor(const std::function<bool()>& condition)
{
    auto end = std::chrono::steady_clock::now() + kControlDeadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        snooze(2000);
    }
    return true;
}

// Waits until the window is shown, its thread runs and it has handled
// what was posted to it.
inline bool WaitShown(BWindow* window)
{
    return WaitFor([&] { return !window->IsHidden() && zevrin::display::SyncWindow(window) == B_OK; });
}

inline void PressKey(BWindow* window, zevrin::display::InputEvent::Key key, const char* text = "",
    uint32 modifiers = 0)
{
    zevrin::display::InputEvent down;
    down.kind = zevrin::display::InputEvent::Kind::KeyDown;
    down.key = key;
    down.text = text;
    down.modifiers = modifiers;
    zevrin::display::InjectInput(window, down);
    zevrin::display::InputEvent up = down;
    up.kind = zevrin::display::InputEvent::Kind::KeyUp;
    zevrin::display::InjectInput(window, up);
}

// A click (or a double click, clicks = 2) at a point in window coordinates.
inline void Click(BWindow* window, BPoint where, int32 clicks = 1)
{
    zevrin::display::InputEvent press;
    press.kind = zevrin::display::InputEvent::Kind::MouseDown;
    press.where = where;
    press.clicks = clicks;
    zevrin::display::InjectInput(window, press);
    zevrin::display::InputEvent release = press;
    release.kind = zevrin::display::InputEvent::Kind::MouseUp;
    zevrin::display::InjectInput(window, release);
}

inline void DoubleClick(BWindow* window, BPoint where)
{
    Click(window, where, 1);
    Click(window, where, 2);
}

// A window that keeps a log of the messages its test cares about, added
// on the window's thread and read from the test's.
class LoggingWindow : public BWindow {
public:
    LoggingWindow(BRect frame, const char* title)
        : BWindow(frame, title, B_TITLED_WINDOW, 0)
    {
    }

    std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> guard(mLogLock);
        return mLog;
    }

    void ClearLog()
    {
        std::lock_guard<std::mutex> guard(mLogLock);
        mLog.clear();
    }

protected:
    void Record(std::string entry)
    {
        std::lock_guard<std::mutex> guard(mLogLock);
        mLog.push_back(std::move(entry));
    }

private:
    std::mutex mLogLock;
    std::vector<std::string> mLog;
};

// The centre of a rectangle of a view, in its window's coordinates. Call
// with the window locked.
inline BPoint CentreInWindow(BView* view, BRect rect)
{
    BPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    BPoint screen = view->ConvertToScreen(centre);
    BRect frame = view->Window()->Frame();
    return BPoint(screen.x - frame.left, screen.y - frame.top);
}

// Runs a blocking call on a thread of its own; Wait gives its result, or
// fails the test when it has not returned by the deadline (the thread is
// then left to finish on its own, so that the process can still report).
template<typename Result>
class Blocking {
public:
    explicit Blocking(std::function<Result()> call)
    {
        std::packaged_task<Result()> task(std::move(call));
        mResult = task.get_future();
        std::thread(std::move(task)).detach();
    }

    bool Returned() const { return mResult.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

    // Whether it is still blocked after a short while: for calls that must
    // not return yet.
    bool StillBlocked() const { return mResult.wait_for(std::chrono::milliseconds(200)) == std::future_status::timeout; }

    bool Wait(Result* result)
    {
        if (mResult.wait_for(kControlDeadline) != std::future_status::ready)
            return false;
        *result = mResult.get();
        return true;
    }

private:
    std::future<Result> mResult;
};

// What the window shows, as 0xRRGGBB words.
struct Pixels {
    std::vector<uint32> pixels;
    int32 width = 0;
    int32 height = 0;

    uint32 At(int32 x, int32 y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xffffffu; }

    // How many pixels of the rectangle (window coordinates, inclusive)
    // have the colour, within tolerance per channel.
    int32 Count(BRect rect, uint32 rgb, int tolerance = 0) const
    {
        int32 count = 0;
        for (int32 y = int32(rect.top); y <= int32(rect.bottom); y++) {
            for (int32 x = int32(rect.left); x <= int32(rect.right); x++) {
                if (x < 0 || y < 0 || x >= width || y >= height)
                    continue;
                uint32 p = At(x, y);
                bool near = true;
                for (int shift = 0; shift <= 16; shift += 8) {
                    int d = int((p >> shift) & 0xff) - int((rgb >> shift) & 0xff);
                    near = near && d <= tolerance && -d <= tolerance;
                }
                count += near;
            }
        }
        return count;
    }
};

inline Pixels ReadPixels(BWindow* window)
{
    Pixels shown;
    zevrin::display::CopyWindowContents(window, &shown.pixels, &shown.width, &shown.height);
    return shown;
}

inline uint32 Rgb(rgb_color color)
{
    return uint32(color.red) << 16 | uint32(color.green) << 8 | uint32(color.blue);
}

}

// Helpers for the window, view and display tests: a thread-safe log of
// hook calls that tests wait on with a deadline, and read-back of what a
// window shows.

#pragma once

#include "platform/display/DisplayTesting.h"
#include "platform/interface/Window.h"
#include "platform/kernel/OS.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace zevrin::test {

// Long enough for a sanitizer build on a loaded machine.
inline constexpr auto kDeadline = std::chrono::seconds(20);

class EventLog {
public:
    void Add(std::string event)
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mEvents.push_back(std::move(event));
        mChanged.notify_all();
    }

    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> guard(mMutex);
        return mEvents;
    }

    size_t Count(const std::string& event) const
    {
        std::lock_guard<std::mutex> guard(mMutex);
        size_t count = 0;
        for (const std::string& each : mEvents)
            count += each == event;
        return count;
    }

    // True once the event has been logged, false when the deadline passed.
    bool WaitFor(const std::string& event) const
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, kDeadline, [&] {
            for (const std::string& each : mEvents) {
                if (each == event)
                    return true;
            }
            return false;
        });
    }

private:
    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    std::vector<std::string> mEvents;
};

struct Shown {
    std::vector<uint32> pixels;
    int32 width = 0;
    int32 height = 0;

    uint32 At(int32 x, int32 y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] | 0xff000000u; }
};

inline uint32 Rgb(uint8 red, uint8 green, uint8 blue)
{
    return 0xff000000u | uint32(red) << 16 | uint32(green) << 8 | uint32(blue);
}

inline uint32 Rgb(rgb_color color)
{
    return Rgb(color.red, color.green, color.blue);
}

// What the window shows once everything posted to it so far is handled.
inline Shown ReadWindow(BWindow* window)
{
    Shown shown;
    zevrin::display::CopyWindowContents(window, &shown.pixels, &shown.width, &shown.height);
    return shown;
}

// Quits a running window from the test's thread and waits until it is gone.
inline void QuitWindow(BWindow* window)
{
    if (window->Lock())
        window->Quit();
}

}

#include "framework/TAnimatedView.h"

#include "platform/interface/Bitmap.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Screen.h"
#include "platform/interface/Window.h"
#include "platform/kernel/OS.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Generous: a sanitizer build on a loaded two-core machine.
constexpr auto kDeadline = std::chrono::seconds(20);

struct FrameCall {
    int32 frame;
    float time;
    float rate;
    bigtime_t start;
    bigtime_t end;
};

// Records every hook call; the hook itself can be given work to take and a
// gate to wait at.
class RecordingView : public TAnimatedView {
public:
    explicit RecordingView(BRect frame = BRect(0, 0, 99, 49))
        : TAnimatedView(frame, "recording", B_FOLLOW_ALL_SIDES)
    {
    }
    ~RecordingView() override { StopAnimation(); }

    void SetRate(int32 rate) { frameRate = rate; }
    void SetHookDuration(bigtime_t microseconds) { mHookDuration = microseconds; }
    int32 Width() const { return viewWidth; }
    int32 Height() const { return viewHeight; }
    int32 PixelBytes() const { return screenPixelBytes; }
    sem_id Semaphore() const { return quitSem; }
    thread_id Thread() const { return animationThread; }

    void DrawMe(int32 frame, float time, float rate) override
    {
        FrameCall call { frame, time, rate, system_time(), 0 };
        if (mHookDuration > 0)
            snooze(mHookDuration);
        OnFrame(frame);
        call.end = system_time();
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back(call);
        mChanged.notify_all();
    }

    // Extra work of a test, inside the hook.
    virtual void OnFrame(int32) { }

    bool WaitForCalls(size_t count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, kDeadline, [&] { return mCalls.size() >= count; });
    }
    std::vector<FrameCall> Calls()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }

protected:
    std::mutex mMutex;
    std::condition_variable mChanged;

private:
    std::vector<FrameCall> mCalls;
    bigtime_t mHookDuration = 0;
};

std::vector<bigtime_t> StartIntervals(const std::vector<FrameCall>& calls)
{
    std::vector<bigtime_t> intervals;
    for (size_t n = 1; n < calls.size(); n++)
        intervals.push_back(calls[n].start - calls[n - 1].start);
    return intervals;
}

bigtime_t Median(std::vector<bigtime_t> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

TEST(TAnimatedView, StartsIdleWithTheDocumentedMembers)
{
    RecordingView view;
    EXPECT_EQ(view.State(), TAnimatedView::Animation::Idle);
    EXPECT_EQ(view.Semaphore(), 0);
    EXPECT_EQ(view.Thread(), 0);
    EXPECT_EQ(view.Width(), 0);
    EXPECT_EQ(view.PixelBytes(), 0);
    EXPECT_EQ(view.Flags(), static_cast<uint32>(B_WILL_DRAW | B_FRAME_EVENTS));
    EXPECT_EQ(view.ViewColor(), B_TRANSPARENT_32_BIT);
    // Stopping a view that never ran does nothing.
    view.StopAnimation();
    EXPECT_EQ(view.State(), TAnimatedView::Animation::Idle);
}

TEST(TAnimatedView, PacesFramesAtTheFrameRateWhenTheHookIsQuick)
{
    RecordingView view;
    view.SetHookDuration(10000);
    view.Run(B_NORMAL_PRIORITY);
    ASSERT_TRUE(view.WaitForCalls(10));
    view.StopAnimation();
    std::vector<FrameCall> calls = view.Calls();
    std::vector<bigtime_t> intervals = StartIntervals(calls);
    // One frame period of 50 ms between starts; never notably less, since
    // the sleep only shortens by the hook's own time.
    for (bigtime_t interval : intervals)
        EXPECT_GE(interval, 45000);
    EXPECT_LE(Median(intervals), 120000);
}

TEST(TAnimatedView, SlowHookSetsThePaceWithoutCatchingUp)
{
    RecordingView view;
    view.SetHookDuration(80000);
    view.Run(B_NORMAL_PRIORITY);
    ASSERT_TRUE(view.WaitForCalls(8));
    // The hook leaves no gap between frames, yet the stop comes within
    // about a frame: it must not wait for a gap in the semaphore's use.
    bigtime_t stopStart = system_time();
    view.StopAnimation();
    EXPECT_LT(system_time() - stopStart, 2000000);
    std::vector<FrameCall> calls = view.Calls();
    std::vector<bigtime_t> intervals = StartIntervals(calls);
    for (bigtime_t interval : intervals)
        EXPECT_GE(interval, 78000);
    EXPECT_LE(Median(intervals), 200000);
    // The rate handed on approaches 1 / 0.08 s = 12.5 and never exceeds it
    // by more than the first frame's head start.
    float lastRate = calls.back().rate;
    EXPECT_GT(lastRate, 5.0f);
    EXPECT_LT(lastRate, 13.5f);
}

TEST(TAnimatedView, FirstAndSecondHookArguments)
{
    RecordingView view;
    view.SetRate(25);
    view.SetHookDuration(20000);
    view.Run(B_NORMAL_PRIORITY);
    ASSERT_TRUE(view.WaitForCalls(2));
    view.StopAnimation();
    std::vector<FrameCall> calls = view.Calls();
    EXPECT_EQ(calls[0].frame, 0);
    EXPECT_EQ(calls[0].rate, 25.0f);
    EXPECT_GE(calls[0].time, 0.0f);
    EXPECT_LT(calls[0].time, 0.05f);
    EXPECT_EQ(calls[1].frame, 1);
    // 1 / (seconds from the start to the end of frame 0's hook).
    double firstFrameEnd = calls[0].time + (calls[0].end - calls[0].start) / 1e6;
    EXPECT_GT(1.0 / calls[1].rate, firstFrameEnd - 0.001);
    EXPECT_LT(1.0 / calls[1].rate, firstFrameEnd + 0.02);
    EXPECT_GT(calls[1].time, calls[0].time);
}

TEST(TAnimatedView, WakeStartsTheNextFrameAtOnceAndThePacingGoesOn)
{
    RecordingView view;
    // A second between frames: a woken frame comes long before that.
    view.SetRate(1);
    view.Run(B_NORMAL_PRIORITY);
    ASSERT_TRUE(view.WaitForCalls(1));
    view.WakeAnimation();
    ASSERT_TRUE(view.WaitForCalls(3));
    view.StopAnimation();
    std::vector<FrameCall> calls = view.Calls();
    EXPECT_LT(calls[1].time - calls[0].time, 0.75f) << "the wake did not cut the pause short";
    // One wake, one early frame: the next one keeps the frame period.
    EXPECT_GE(calls[2].start - calls[1].start, 950000);
}

TEST(TAnimatedView, StopDoesNotWaitForTheRestOfThePause)
{
    RecordingView view;
    view.SetRate(1);
    view.Run(B_NORMAL_PRIORITY);
    ASSERT_TRUE(view.WaitForCalls(1));
    // The thread is in its pause of about a second after frame 0.
    bigtime_t stopStart = system_time();
    view.StopAnimation();
    EXPECT_LT(system_time() - stopStart, 600000) << "the stop waited for the pause to end";
    EXPECT_EQ(view.Calls().size(), 1u);
    EXPECT_EQ(view.State(), TAnimatedView::Animation::Stopped);
}

TEST(TAnimatedView, RunStartsOnlyOnce)
{
    RecordingView view;
    view.Run(B_NORMAL_PRIORITY);
    sem_id sem = view.Semaphore();
    thread_id thread = view.Thread();
    EXPECT_GT(sem, 0);
    EXPECT_GT(thread, 0);
    view.Run(B_NORMAL_PRIORITY);
    EXPECT_EQ(view.Semaphore(), sem);
    EXPECT_EQ(view.Thread(), thread);
    ASSERT_TRUE(view.WaitForCalls(1));
    view.StopAnimation();
    EXPECT_EQ(view.State(), TAnimatedView::Animation::Stopped);
    view.Run(B_NORMAL_PRIORITY);
    EXPECT_EQ(view.State(), TAnimatedView::Animation::Stopped);
    EXPECT_EQ(view.Thread(), thread);
}

// A hook that, like the flight view, locks the window to draw. The window's
// lock is held twice by the detaching thread: the detach must give it up so
// that the frame can finish, wait for the thread, and hold it twice again.
class LockingView : public RecordingView {
public:
    void OnFrame(int32) override
    {
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mInHook = true;
            mChanged.notify_all();
            if (!mChanged.wait_for(lock, kDeadline, [&] { return mDetachStarted; }))
                return;
        }
        status_t locked = LockLooperWithTimeout(10000000);
        if (locked == B_OK)
            UnlockLooper();
        std::lock_guard<std::mutex> lock(mMutex);
        mLockResults.push_back(locked);
        mHookReturned = true;
        mChanged.notify_all();
    }

    bool WaitInHook()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, kDeadline, [&] { return mInHook; });
    }
    void DetachStarting()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mDetachStarted = true;
        mChanged.notify_all();
    }
    bool HookReturned()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mHookReturned;
    }
    std::vector<status_t> LockResults()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLockResults;
    }

private:
    bool mInHook = false;
    bool mDetachStarted = false;
    bool mHookReturned = false;
    std::vector<status_t> mLockResults;
};

TEST(TAnimatedView, DetachingWaitsForTheFrameAndRestoresTheLockCount)
{
    BWindow* window = new BWindow(BRect(0, 0, 199, 99), "animated", B_TITLED_WINDOW, 0);
    LockingView* view = new LockingView;
    ASSERT_TRUE(window->Lock());
    window->AddChild(view);
    window->Unlock();
    view->Run(B_NORMAL_PRIORITY);
    ASSERT_TRUE(view->WaitInHook());

    ASSERT_TRUE(window->Lock());
    ASSERT_TRUE(window->Lock());
    EXPECT_EQ(window->CountLocks(), 2);
    view->DetachStarting();
    // The hook now waits for the lock this thread holds twice.
    EXPECT_TRUE(window->RemoveChild(view));
    EXPECT_TRUE(view->HookReturned());
    EXPECT_EQ(view->State(), TAnimatedView::Animation::Stopped);
    EXPECT_TRUE(window->IsLocked());
    EXPECT_EQ(window->CountLocks(), 2);
    window->Unlock();
    window->Unlock();

    std::vector<FrameCall> calls = view->Calls();
    std::vector<status_t> locks = view->LockResults();
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0], B_OK);
    // No frame after the stop: the only frame is the one that was running.
    EXPECT_EQ(calls.size(), 1u);
    delete view;
    ASSERT_TRUE(window->Lock());
    window->Quit();
}

TEST(TAnimatedView, ViewThatNeverRanDetachesAndDiesQuietly)
{
    BWindow* window = new BWindow(BRect(0, 0, 99, 99), "idle", B_TITLED_WINDOW, 0);
    RecordingView* view = new RecordingView;
    ASSERT_TRUE(window->Lock());
    window->AddChild(view);
    // Attaching records the size and the screen's depth at once.
    EXPECT_EQ(view->Width(), 100);
    EXPECT_EQ(view->Height(), 50);
    EXPECT_EQ(view->PixelBytes(), TAnimatedView::ScreenPixelBytes(BScreen(window).ColorSpace()));
    EXPECT_TRUE(window->RemoveChild(view));
    EXPECT_EQ(window->CountLocks(), 1);
    EXPECT_EQ(view->Semaphore(), 0);
    EXPECT_EQ(view->Thread(), 0);
    EXPECT_TRUE(view->Calls().empty());
    delete view;
    window->Quit();
}

// The view is deleted while animating, never having joined a window: the
// thread must be gone before the object is.
TEST(TAnimatedView, DestroyingARunningViewStopsItsThread)
{
    RecordingView* view = new RecordingView;
    view->Run(B_NORMAL_PRIORITY);
    ASSERT_TRUE(view->WaitForCalls(1));
    thread_id thread = view->Thread();
    delete view;
    status_t result;
    EXPECT_NE(wait_for_thread(thread, &result), B_OK);
}

TEST(TAnimatedView, ScreenPixelBytesFollowsTheColourSpace)
{
    const struct {
        color_space space;
        int32 bytes;
    } cases[] = {
        { B_CMAP8, 1 },
        { B_GRAY8, 1 },
        { B_RGB32, 4 },
        { B_RGBA32, 4 },
        { B_RGB24, 4 },
        { B_RGB15, 2 },
        { B_RGB16, 2 },
        { B_NO_COLOR_SPACE, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.space));
        EXPECT_EQ(TAnimatedView::ScreenPixelBytes(c.space), c.bytes);
    }
}

// The view draws into a 32-bit bitmap, whose pixels show what it painted.
TEST(TAnimatedView, FrameResizedFillsOnlyTheNewlyExposedStrips)
{
    BBitmap bitmap(BRect(0, 0, 139, 79), B_RGB32, true);
    ASSERT_EQ(bitmap.InitCheck(), B_OK);
    RecordingView* view = new RecordingView(BRect(0, 0, 99, 49));
    bitmap.AddChild(view);
    ASSERT_TRUE(bitmap.Lock());
    view->FrameResized(0, 0);
    EXPECT_EQ(view->Width(), 100);
    EXPECT_EQ(view->Height(), 50);

    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    const uint32 panelPixel = 0xFF000000u | panel.red << 16 | panel.green << 8 | panel.blue;
    auto pixel = [&](int32 x, int32 y) {
        uint32 v;
        std::memcpy(&v, static_cast<const unsigned char*>(bitmap.Bits()) + y * bitmap.BytesPerRow() + x * 4, 4);
        return v & 0x00FFFFFF;
    };
    // The first call fills the whole view.
    for (int32 y = 0; y < 50; y++)
        for (int32 x = 0; x < 100; x++)
            ASSERT_EQ(pixel(x, y), panelPixel & 0x00FFFFFF) << x << ", " << y;

    std::memset(bitmap.Bits(), 0, bitmap.BitsLength());
    view->ResizeTo(119, 59);
    view->FrameResized(119, 59);
    EXPECT_EQ(view->Width(), 120);
    EXPECT_EQ(view->Height(), 60);
    for (int32 y = 0; y < 80; y++) {
        for (int32 x = 0; x < 140; x++) {
            bool exposed = x < 120 && y < 60 && (x >= 100 || y >= 50);
            ASSERT_EQ(pixel(x, y), exposed ? panelPixel & 0x00FFFFFF : 0u) << x << ", " << y;
        }
    }

    // Draw paints just the update rectangle.
    std::memset(bitmap.Bits(), 0, bitmap.BitsLength());
    view->Draw(BRect(10, 5, 19, 7));
    for (int32 y = 0; y < 80; y++) {
        for (int32 x = 0; x < 140; x++) {
            bool inside = x >= 10 && x <= 19 && y >= 5 && y <= 7;
            ASSERT_EQ(pixel(x, y), inside ? panelPixel & 0x00FFFFFF : 0u) << x << ", " << y;
        }
    }

    // Shrinking exposes nothing.
    std::memset(bitmap.Bits(), 0, bitmap.BitsLength());
    view->ResizeTo(79, 39);
    view->FrameResized(79, 39);
    EXPECT_EQ(view->Width(), 80);
    for (int32 y = 0; y < 80; y++)
        for (int32 x = 0; x < 140; x++)
            ASSERT_EQ(pixel(x, y), 0u) << x << ", " << y;
    bitmap.Unlock();
}

#include "framework/TAnimatedView.h"

#include "foundation/MStopwatch.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Screen.h"
#include "platform/interface/Window.h"

#include <chrono>

TAnimatedView::TAnimatedView(BRect frame, const char* name, uint32 resizingMode)
    : BView(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS)
    , frameRate(20)
    , viewWidth(0)
    , viewHeight(0)
    , screenPixelBytes(0)
    , quitSem(0)
    , animationThread(0)
    , mState(Animation::Idle)
    , mWakeRequested(false)
{
    // The view is never erased by the platform: what it shows comes from
    // Draw and the frames only.
    SetViewColor(B_TRANSPARENT_32_BIT);
}

TAnimatedView::~TAnimatedView()
{
    // A view destroyed while still animating (it never joined a window, or
    // a subclass did not stop it) must not leave its thread running on a
    // freed object.
    StopAnimation();
    if (quitSem != 0)
        delete_sem(quitSem);
}

void TAnimatedView::Run(int32 priority)
{
    Animation expected = Animation::Idle;
    if (!mState.compare_exchange_strong(expected, Animation::Running))
        return;
    quitSem = create_sem(1, "AnimatedViewQuit");
    animationThread = spawn_thread(ViewAnimation, "ViewAnimation", priority, this);
    resume_thread(animationThread);
}

int32 TAnimatedView::ViewAnimation(void* data)
{
    TAnimatedView* view = static_cast<TAnimatedView*>(data);
    MStopwatch stopwatch;
    stopwatch.Start();
    int32 frame = 0;
    float rate = static_cast<float>(view->frameRate.load());
    for (;;) {
        // Failing to take the semaphore at once means the stop has begun
        // (or the semaphore is gone): no frame starts after that. The state
        // is looked at first because a hook slower than the frame period
        // leaves no pause in which the stopping thread's wait is sure to
        // win the semaphore.
        if (view->mState.load() != Animation::Running)
            return 0;
        if (acquire_sem_etc(view->quitSem, 1, B_RELATIVE_TIMEOUT, 0) != B_OK)
            return 0;
        float t0 = stopwatch.ElapsedTime();
        view->DrawMe(frame, t0, rate);
        release_sem(view->quitSem);

        frame++;
        rate = static_cast<float>(frame / stopwatch.ElapsedTime());
        float t1 = stopwatch.ElapsedTime();
        // A slow frame is followed at once by the next: no catching up.
        int32 wanted = view->frameRate.load();
        if (wanted < 1)
            wanted = 1;
        bigtime_t sleep = static_cast<bigtime_t>(1000000.0 / wanted - (static_cast<double>(t1) - t0) * 1000000.0);
        if (sleep > 0)
            view->Pause(sleep);
    }
}

void TAnimatedView::Pause(bigtime_t microseconds)
{
    std::unique_lock<std::mutex> lock(mWakeLock);
    mWake.wait_for(lock, std::chrono::microseconds(microseconds),
        [this] { return mWakeRequested || mState.load() != Animation::Running; });
    mWakeRequested = false;
}

void TAnimatedView::WakeAnimation()
{
    {
        std::lock_guard<std::mutex> guard(mWakeLock);
        mWakeRequested = true;
    }
    mWake.notify_all();
}

void TAnimatedView::StopAnimation()
{
    Animation expected = Animation::Running;
    if (!mState.compare_exchange_strong(expected, Animation::Stopped))
        return;
    // A pausing thread ends without waiting for its next frame. Notifying
    // under the lock means the thread either sees the new state before it
    // pauses or is already waiting to be woken.
    {
        std::lock_guard<std::mutex> guard(mWakeLock);
        mWake.notify_all();
    }
    // The hook may be waiting for the window's lock to show its frame:
    // give up every hold this thread has so that it can finish.
    BWindow* window = Window();
    int32 unlocked = 0;
    while (window && window->IsLocked()) {
        window->Unlock();
        unlocked++;
    }
    acquire_sem(quitSem);
    status_t result;
    wait_for_thread(animationThread, &result);
    release_sem(quitSem);
    for (int32 n = 0; n < unlocked; n++)
        window->Lock();
}

void TAnimatedView::AttachedToWindow()
{
    BRect bounds = Bounds();
    FrameResized(bounds.right - bounds.left, bounds.bottom - bounds.top);
}

void TAnimatedView::DetachedFromWindow()
{
    BView::DetachedFromWindow();
    if (animationThread == 0)
        return;
    StopAnimation();
}

void TAnimatedView::Draw(BRect updateRect)
{
    SetHighColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    FillRect(updateRect, B_SOLID_HIGH);
}

void TAnimatedView::FrameResized(float, float)
{
    BRect bounds = Bounds();
    SetHighColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    if (viewWidth < 1 || viewHeight < 1) {
        FillRect(bounds, B_SOLID_HIGH);
    } else {
        // The strips a larger frame exposes; empty when it got smaller.
        FillRect(BRect(viewWidth, bounds.top, bounds.right, bounds.bottom), B_SOLID_HIGH);
        FillRect(BRect(bounds.left, viewHeight, bounds.right, bounds.bottom), B_SOLID_HIGH);
    }
    viewWidth = static_cast<int32>(bounds.right - bounds.left) + 1;
    viewHeight = static_cast<int32>(bounds.bottom - bounds.top) + 1;

    screenPixelBytes = ScreenPixelBytes(BScreen(Window()).ColorSpace());
}

int32 TAnimatedView::ScreenPixelBytes(color_space space)
{
    switch (space) {
    case B_CMAP8:
    case B_GRAY8:
        return 1;
    case B_RGB32:
    case B_RGBA32:
    case B_RGB24:
        return 4;
    default:
        return 2;
    }
}

void TAnimatedView::DrawMe(int32, float, float)
{
}

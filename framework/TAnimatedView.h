// TAnimatedView: a view that animates itself on a thread of its own. Run
// starts the thread, which calls the frame hook DrawMe at `frameRate` frames
// per second with the frame number, the seconds since the animation began
// and the rate achieved so far. The hook runs on the animation thread
// without the window's lock: a subclass that draws on screen locks the
// window itself each frame, with a time-out.
//
// Between frames the thread pauses for the rest of the frame period;
// WakeAnimation ends the pause early, once (a view that could not show its
// first frame asks for the next one as soon as its window is shown).
//
// The semaphore `quitSem` ("AnimatedViewQuit") is held by the animation
// thread exactly while DrawMe runs. Leaving the window stops the thread
// after its current frame: DetachedFromWindow gives the window's lock up
// completely while it waits, so a hook that is waiting for the lock can
// finish its frame, and takes it back as often as it was held.
//
// Threads: construction, Run and destruction on any one thread; the view
// hooks on the window's thread; DrawMe on the animation thread. The size
// members are written on the window's thread and not locked. A subclass
// whose DrawMe uses its own members calls StopAnimation first thing in its
// destructor, so that no frame runs while those members are destroyed.

#pragma once

#include "platform/interface/GraphicsDefs.h"
#include "platform/interface/View.h"
#include "platform/kernel/OS.h"
#include "platform/kernel/SupportDefs.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

class TAnimatedView : public BView {
public:
    // Where the animation is. Only forward moves happen.
    enum class Animation {
        // Constructed, no thread and no semaphore. Run leaves it.
        Idle,
        // Run made the semaphore and started the thread, which loops (or
        // ended at once when the semaphore or the thread could not be made).
        // DetachedFromWindow or StopAnimation leaves it.
        Running,
        // The thread has ended after its last frame; the semaphore still
        // exists until the destructor deletes it. Nothing leaves it: the
        // view does not animate again.
        Stopped,
    };

    TAnimatedView(BRect frame, const char* name, uint32 resizingMode);
    ~TAnimatedView() override;

    // Starts the animation thread at the priority. Only from Idle; later
    // calls do nothing, so a view never runs two threads.
    void Run(int32 priority);
    static int32 ViewAnimation(void* view);

    // Ends the animation thread after its current frame and waits for it;
    // safe to call more than once and when the view never ran. With the
    // window locked by the calling thread, the lock is given up while
    // waiting and taken back as often as it was held.
    void StopAnimation();

    // Cuts the pause between two frames short: the next frame starts at
    // once, or right after the one being drawn. For a view whose frames
    // could not be shown yet, when it can show one (its window is shown);
    // the pacing goes on from that frame. Any thread.
    void WakeAnimation();

    Animation State() const { return mState.load(); }
    int32 FrameRate() const { return frameRate.load(); }

    // Sets the size members and the background up as soon as the view is in
    // a window.
    void AttachedToWindow() override;
    // Stops the animation after its current frame.
    void DetachedFromWindow() override;
    // Fills the update rectangle with the panel background colour.
    void Draw(BRect updateRect) override;
    // Fills what a larger frame newly exposes with the panel background,
    // records the size and the screen's bytes per pixel. Works from the
    // bounds; the arguments are ignored.
    void FrameResized(float width, float height) override;

    // The frame hook, on the animation thread. frame counts from 0; time is
    // the seconds since the animation began; rate is the frames completed
    // per second so far (frameRate for frame 0). Does nothing here.
    virtual void DrawMe(int32 frame, float time, float rate);

    // The bytes per pixel recorded for a screen of that colour space: 1 for
    // palette and grey, 4 for 32- and 24-bit colour, 2 for everything else.
    static int32 ScreenPixelBytes(color_space space);

protected:
    // Wanted frames per second, read anew by every frame's sleep; may be
    // changed at any time. Values below 1 count as 1.
    std::atomic<int32> frameRate;
    // The view's size in pixels and the screen's bytes per pixel (1, 2 or
    // 4), as last seen by FrameResized; 0 before.
    int32 viewWidth;
    int32 viewHeight;
    int32 screenPixelBytes;
    // Set by Run (the platform's error codes when making them failed).
    sem_id quitSem;
    thread_id animationThread;

private:
    // The pause after a frame, cut short by WakeAnimation and StopAnimation.
    void Pause(bigtime_t microseconds);

    std::atomic<Animation> mState;
    std::mutex mWakeLock;
    std::condition_variable mWake;
    bool mWakeRequested;
};

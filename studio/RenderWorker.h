// RenderWorker: renders the studio's recipes on a thread of its own, so that
// the window never waits for a texture. A request replaces any request not
// yet started and cancels a render under way; the newest one starts once
// requests have paused for the debounce time. Each finished render is kept
// (the texture, what the flight makes of it, the stage times) until the
// window takes it, and announced to the target with one message of the
// worker's code carrying the int64 "generation" of its request.
//
// Lifecycle of the thread, on mState:
//   Idle      waiting for a request (Request leaves it for Waiting);
//   Waiting   a request is pending, the debounce time not yet over (a new
//             request starts the time again; its end leaves it for
//             Rendering);
//   Rendering RenderRecipe runs outside the lock (a request raises the
//             cancel flag and leaves it for Waiting once the render
//             returns; otherwise it goes back to Idle);
//   Stopped   the destructor asked the thread to end.
// The destructor cancels a render under way and joins the thread.
//
// Threads: Request, TakeResult and IsBusy from any thread; the target gets
// its messages on its own thread. The base image handed to Request is shared
// with the worker and must not change afterwards (make a new one instead).

#pragma once

#include "imaging/MImage.h"
#include "platform/app/Messenger.h"
#include "platform/kernel/OS.h"
#include "studio/engine/StudioRender.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class RenderWorker {
public:
    struct Result {
        StudioRecipe recipe;
        std::unique_ptr<MImage> texture;
        // The texture as the flight shows it (8-bit, system palette).
        std::unique_ptr<MImage> flight;
        StudioRenderTimes times;
        int64 generation = 0;
    };

    RenderWorker(BMessenger target, uint32 doneCode, bigtime_t debounce);
    ~RenderWorker();

    RenderWorker(const RenderWorker&) = delete;
    RenderWorker& operator=(const RenderWorker&) = delete;

    // Asks for the recipe to be rendered, over base when it is not null;
    // returns the request's generation (counting from 1) at once.
    int64 Request(const StudioRecipe& recipe, std::shared_ptr<MImage> base);
    // Moves the newest finished render into *result; false when there is
    // none that was not taken yet. A render that failed (out of memory) is
    // handed over with null images.
    bool TakeResult(Result* result);
    // Whether a request is pending or rendering.
    bool IsBusy();

private:
    enum class State { Idle,
        Waiting,
        Rendering,
        Stopped };

    void Loop();

    BMessenger mTarget;
    uint32 mDoneCode;
    bigtime_t mDebounce;

    std::mutex mLock;
    std::condition_variable mWake;
    State mState = State::Idle;
    bool mPending = false;
    StudioRecipe mPendingRecipe;
    std::shared_ptr<MImage> mPendingBase;
    int64 mGeneration = 0;
    std::chrono::steady_clock::time_point mDeadline;
    std::atomic<bool> mCancel { false };
    bool mHasResult = false;
    Result mResult;

    std::thread mThread;
};

#include "studio/RenderWorker.h"

#include "platform/app/Message.h"

RenderWorker::RenderWorker(BMessenger target, uint32 doneCode, bigtime_t debounce)
    : mTarget(target)
    , mDoneCode(doneCode)
    , mDebounce(debounce)
{
    mThread = std::thread([this] { Loop(); });
}

RenderWorker::~RenderWorker()
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        mState = State::Stopped;
        mCancel = true;
    }
    mWake.notify_all();
    mThread.join();
}

int64 RenderWorker::Request(const StudioRecipe& recipe, std::shared_ptr<MImage> base)
{
    int64 generation;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (mState == State::Stopped)
            return mGeneration;
        mPendingRecipe = recipe;
        mPendingBase = std::move(base);
        mPending = true;
        generation = ++mGeneration;
        mDeadline = std::chrono::steady_clock::now() + std::chrono::microseconds(mDebounce);
        // A render under way is for an older recipe: stop it.
        mCancel = true;
    }
    mWake.notify_all();
    return generation;
}

bool RenderWorker::TakeResult(Result* result)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!mHasResult)
        return false;
    *result = std::move(mResult);
    mResult = Result();
    mHasResult = false;
    return true;
}

bool RenderWorker::IsBusy()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mPending || mState == State::Rendering;
}

void RenderWorker::Loop()
{
    std::unique_lock<std::mutex> lock(mLock);
    for (;;) {
        mWake.wait(lock, [this] { return mState == State::Stopped || mPending; });
        if (mState == State::Stopped)
            return;
        mState = State::Waiting;
        // Each new request moves the deadline; wait until requests pause.
        while (mState != State::Stopped && std::chrono::steady_clock::now() < mDeadline)
            mWake.wait_until(lock, mDeadline);
        if (mState == State::Stopped)
            return;

        StudioRecipe recipe = mPendingRecipe;
        std::shared_ptr<MImage> base = std::move(mPendingBase);
        int64 generation = mGeneration;
        mPending = false;
        mCancel = false;
        mState = State::Rendering;
        lock.unlock();

        Result result;
        result.recipe = recipe;
        result.generation = generation;
        result.texture = std::make_unique<MImage>();
        bool rendered = RenderRecipe(recipe, base.get(), result.texture.get(), &mCancel, &result.times);
        bool cancelled = mCancel.load();
        if (rendered) {
            result.flight = std::make_unique<MImage>();
            if (!ReduceForFlight(result.texture.get(), result.flight.get()))
                result.flight.reset();
        } else {
            result.texture.reset();
        }
        base.reset();

        lock.lock();
        if (mState == State::Stopped)
            return;
        mState = mPending ? State::Waiting : State::Idle;
        if (cancelled && !rendered)
            continue;
        mResult = std::move(result);
        mHasResult = true;
        lock.unlock();
        BMessage done(mDoneCode);
        done.AddInt64("generation", generation);
        mTarget.SendMessage(&done);
        lock.lock();
    }
}

// BLocker, BAutolock and the recursive lock beneath them.

#include "platform/kernel/Locker.h"

#include "platform/kernel/Autolock.h"
#include "platform/kernel/detail/RecursiveLock.h"

#include <algorithm>
#include <chrono>

namespace detail {

RecursiveLock::RecursiveLock(const char* name)
    : mName(name != nullptr ? name : "")
{
}

RecursiveLock::~RecursiveLock() = default;

// Grants the lock at once to its holder or when it is free; otherwise the caller queues a waiter
// and sleeps until HandOver grants it, the time runs out or the lock is retired.
status_t RecursiveLock::Lock(bigtime_t timeout)
{
    thread_id self = find_thread(nullptr);
    std::unique_lock lock(mMutex);
    if (mRetired)
        return B_BAD_VALUE;
    if (mOwner == self) {
        ++mCount;
        return B_OK;
    }
    // The queue must be empty as well, so that a newcomer cannot pass threads already waiting.
    if (mOwner < 0 && mWaiters.empty()) {
        mOwner = self;
        mCount = 1;
        return B_OK;
    }
    if (timeout <= 0)
        return B_WOULD_BLOCK;

    // The waiter lives on this thread's stack while the queue points to it, so it must be off the
    // queue before this call returns.
    Waiter waiter { self, {}, false };
    mWaiters.push_back(&waiter);
    auto done = [&] { return waiter.isGranted || mRetired; };
    // Time-outs above 2^50 microseconds, about 35 years, count as endless, which keeps the
    // conversion to a nanosecond deadline from overflowing.
    if (timeout == B_INFINITE_TIMEOUT || timeout > bigtime_t(1) << 50)
        waiter.granted.wait(lock, done);
    else
        waiter.granted.wait_for(lock, std::chrono::microseconds(timeout), done);
    // Unlock hands the lock over by setting isGranted and taking the
    // waiter off the queue; a waiter that leaves without it removes itself.
    if (waiter.isGranted)
        return B_OK;
    // A grant that arrives just as the time runs out has been honoured above, since isGranted is
    // read with mMutex held again.
    mWaiters.erase(std::find(mWaiters.begin(), mWaiters.end(), &waiter));
    return mRetired ? B_BAD_VALUE : B_TIMED_OUT;
}

// Called with mMutex held, by the owner giving up its last or all of its locks.
void RecursiveLock::HandOver()
{
    if (mWaiters.empty() || mRetired) {
        mOwner = -1;
        mCount = 0;
        return;
    }
    Waiter* next = mWaiters.front();
    mWaiters.pop_front();
    // The new owner is recorded before it wakes, so the lock is at no moment free for a third
    // thread to take.
    mOwner = next->thread;
    mCount = 1;
    next->isGranted = true;
    // Notifying under mMutex keeps the waiter, and the condition variable on its stack, alive
    // until this call is done.
    next->granted.notify_one();
}

void RecursiveLock::Unlock()
{
    thread_id self = find_thread(nullptr);
    std::lock_guard lock(mMutex);
    if (mOwner != self)
        return;
    if (--mCount == 0)
        HandOver();
}

// Gives up every nested lock at once and returns how many there were, or 0 when the caller is not
// the owner.
int32 RecursiveLock::UnlockAll()
{
    thread_id self = find_thread(nullptr);
    std::lock_guard lock(mMutex);
    if (mOwner != self)
        return 0;
    int32 count = mCount;
    HandOver();
    return count;
}

// Makes waiting and later Lock calls fail with B_BAD_VALUE. The waiters take themselves off the
// queue as they wake, and an Unlock by the former holder is ignored because the owner is already
// cleared.
void RecursiveLock::Retire()
{
    std::lock_guard lock(mMutex);
    mRetired = true;
    mOwner = -1;
    mCount = 0;
    for (Waiter* waiter : mWaiters)
        waiter->granted.notify_one();
}

bool RecursiveLock::IsLockedByCallingThread() const
{
    thread_id self = find_thread(nullptr);
    std::lock_guard lock(mMutex);
    return mOwner == self;
}

int32 RecursiveLock::CountLocks() const
{
    std::lock_guard lock(mMutex);
    return mCount;
}

thread_id RecursiveLock::Owner() const
{
    std::lock_guard lock(mMutex);
    return mOwner;
}

}

BLocker::BLocker()
    : BLocker(nullptr)
{
}

BLocker::BLocker(const char* name)
    : mLock(std::make_unique<detail::RecursiveLock>(name))
{
}

// Defined here, where RecursiveLock is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
BLocker::~BLocker() = default;

bool BLocker::Lock()
{
    return mLock->Lock() == B_OK;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout)
{
    return mLock->Lock(timeout);
}

void BLocker::Unlock()
{
    mLock->Unlock();
}

bool BLocker::IsLocked() const
{
    return mLock->IsLockedByCallingThread();
}

int32 BLocker::CountLocks() const
{
    return mLock->CountLocks();
}

thread_id BLocker::LockingThread() const
{
    return mLock->Owner();
}

const char* BLocker::Name() const
{
    return mLock->Name();
}

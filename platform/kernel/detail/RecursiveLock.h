// The lock behind BLocker and BLooper: recursive per thread, with time-outs,
// handing itself to the longest waiting thread on release. A looper's lock
// can be retired (Retire) when the looper is deleted: waiters wake with an
// error and later attempts fail, which is what lets a stale looper pointer
// fail to lock instead of crashing. Internal to the platform; any thread.

#pragma once

#include "platform/kernel/OS.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

namespace detail {

class RecursiveLock {
public:
    explicit RecursiveLock(const char* name);
    ~RecursiveLock();

    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    // B_OK once held; B_WOULD_BLOCK (time-out <= 0) or B_TIMED_OUT when
    // another thread kept it; B_BAD_VALUE once retired. B_INFINITE_TIMEOUT
    // waits for ever.
    status_t Lock(bigtime_t timeout = B_INFINITE_TIMEOUT);
    // Ignored unless the calling thread holds the lock.
    void Unlock();
    // Lets go of every hold of the calling thread and gives their count.
    int32 UnlockAll();
    // Wakes every waiter with B_BAD_VALUE and refuses later Locks; the
    // holder keeps nothing.
    void Retire();

    bool IsLockedByCallingThread() const;
    int32 CountLocks() const;
    thread_id Owner() const;
    const char* Name() const { return mName.c_str(); }

private:
    struct Waiter {
        thread_id thread;
        std::condition_variable granted;
        bool isGranted = false;
    };

    void HandOver();

    std::string mName;
    mutable std::mutex mMutex;
    thread_id mOwner = -1;
    int32 mCount = 0;
    bool mRetired = false;
    std::deque<Waiter*> mWaiters;
};

}

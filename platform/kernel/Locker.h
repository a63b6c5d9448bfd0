// A recursive lock with time-outs. The thread that holds it may lock it again;
// it is free once every Lock has been matched by an Unlock. Waiting threads
// are served in arrival order: an Unlock with waiters hands the lock straight
// to the longest waiting one, so a thread that unlocks and locks again at
// once (a message loop between two messages) cannot starve the others.
//
// Any thread may call any operation; Unlock by a thread that does not hold
// the lock is ignored.

#pragma once

#include "platform/kernel/OS.h"

#include <memory>

namespace detail {
class RecursiveLock;
}

class BLocker {
public:
    BLocker();
    explicit BLocker(const char* name);
    virtual ~BLocker();

    BLocker(const BLocker&) = delete;
    BLocker& operator=(const BLocker&) = delete;

    // Waits as long as needed; true once the calling thread holds the lock.
    bool Lock();
    // B_OK when locked within timeout microseconds (B_INFINITE_TIMEOUT
    // waits for ever); B_TIMED_OUT otherwise. A time-out of zero or less
    // only tries: B_WOULD_BLOCK when another thread holds the lock.
    status_t LockWithTimeout(bigtime_t timeout);
    void Unlock();

    // Whether the calling thread holds the lock.
    bool IsLocked() const;
    // How often the holder has locked it (0 when free).
    int32 CountLocks() const;
    // The holder's id, or -1 when free.
    thread_id LockingThread() const;

    const char* Name() const;

private:
    std::unique_ptr<detail::RecursiveLock> mLock;
};

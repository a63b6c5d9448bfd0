// Holds a lock for one scope: locks in the constructor, unlocks in the
// destructor when the lock was obtained. Use on one thread only.

#pragma once

#include "platform/kernel/Locker.h"

class BLooper;

class BAutolock {
public:
    explicit BAutolock(BLocker* locker)
        : mLocker(locker)
        , mLocked(locker != nullptr && locker->Lock())
    {
    }
    explicit BAutolock(BLocker& locker)
        : BAutolock(&locker)
    {
    }
    // For a looper: the looper's own Lock and Unlock.
    explicit BAutolock(BLooper* looper);

    ~BAutolock();

    BAutolock(const BAutolock&) = delete;
    BAutolock& operator=(const BAutolock&) = delete;

    bool IsLocked() const { return mLocked; }

private:
    BLocker* mLocker = nullptr;
    BLooper* mLooper = nullptr;
    bool mLocked = false;
};

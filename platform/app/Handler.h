// A handler receives messages on its looper's thread. It belongs to at most
// one looper at a time (BLooper::AddHandler); the looper does not own it.
// MessageReceived runs on the looper's thread with the looper locked; the
// other calls may be made from any thread.

#pragma once

#include "platform/kernel/OS.h"

#include <atomic>
#include <string>

class BLooper;
class BMessage;

class BHandler {
public:
    explicit BHandler(const char* name = nullptr);
    virtual ~BHandler();

    BHandler(const BHandler&) = delete;
    BHandler& operator=(const BHandler&) = delete;

    // Default: hands the message to the next handler, when there is one.
    virtual void MessageReceived(BMessage* message);

    // The looper this handler belongs to, or null.
    BLooper* Looper() const;

    // Null when unnamed.
    const char* Name() const;
    void SetName(const char* name);

    // Locks the handler's looper: false (LockLooper) or B_BAD_VALUE
    // (LockLooperWithTimeout) when the handler has no looper or the looper
    // was deleted meanwhile; B_TIMED_OUT when the time-out ran out
    // (B_WOULD_BLOCK for a time-out of zero); B_MISMATCHED_VALUES when the
    // handler moved to another looper while this thread waited.
    bool LockLooper();
    status_t LockLooperWithTimeout(bigtime_t timeout);
    void UnlockLooper();

    // The handler that gets the messages this one does not handle.
    void SetNextHandler(BHandler* handler);
    BHandler* NextHandler() const;

private:
    friend class BLooper;

    std::string mName;
    bool mHasName = false;
    std::atomic<BLooper*> mLooper { nullptr };
    BHandler* mNextHandler = nullptr;
};

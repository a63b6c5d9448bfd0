// A messenger addresses a handler in a looper without holding a pointer that
// could dangle: it names the looper by a token that the looper registry
// checks on every use, so a message to a looper that has been deleted fails
// with an error instead of reaching freed memory. A plain value; any thread
// may use it.

#pragma once

#include "platform/kernel/OS.h"

class BHandler;
class BLooper;
class BMessage;

class BMessenger {
public:
    // Targets nothing; IsValid() is false.
    BMessenger();
    // Targets the handler in its looper, or, with a null handler, the looper
    // itself. *result (when not null): B_OK; B_BAD_VALUE with neither given;
    // B_BAD_HANDLER for a handler without a looper; B_MISMATCHED_VALUES
    // when the handler belongs to another looper than the one given.
    BMessenger(const BHandler* handler, const BLooper* looper = nullptr, status_t* result = nullptr);
    BMessenger(const BMessenger& other) = default;
    BMessenger& operator=(const BMessenger& other) = default;

    // Posts a copy to the target's looper and returns at once. B_BAD_PORT_ID
    // when the looper is gone, B_NO_INIT for a messenger that targets
    // nothing. A message for a handler that has left the looper meanwhile is
    // dropped when its turn comes.
    status_t SendMessage(uint32 command) const;
    status_t SendMessage(BMessage* message) const;

    // Whether the target's looper still exists.
    bool IsValid() const;
    // Locks the target's looper, without touching it when it is gone
    // (false). Locked, it cannot be deleted: its pointer is safe to use
    // until the caller unlocks it.
    bool LockTarget() const;
    // The target handler, and its looper through *looper (when not null);
    // nulls when the looper is gone. The pointers are only safe to use while
    // the caller otherwise knows the looper lives.
    BHandler* Target(BLooper** looper) const;

    bool operator==(const BMessenger& other) const;
    bool operator!=(const BMessenger& other) const { return !(*this == other); }

private:
    const BHandler* mHandler = nullptr;
    int32 mLooperToken = -1;
};

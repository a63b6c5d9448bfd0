// Sends a message to a target again and again, interval microseconds
// apart, count times (or until deleted, with a count below 0). The first
// message goes one interval after construction. One timer thread serves
// every runner of the process; it sleeps while no runner is due and does
// nothing at all while there is none.
//
// A runner may be made, changed and deleted from any thread; once its
// destructor has returned it sends nothing more. The target's looper may
// go away first: what the runner sends then is dropped.

#pragma once

#include "platform/app/Messenger.h"
#include "platform/kernel/OS.h"

class BMessage;

class BMessageRunner {
public:
    // The message is copied. B_BAD_VALUE from InitCheck for a null message
    // or an interval below 1.
    BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval, int32 count = -1);
    BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval, int32 count = -1);
    ~BMessageRunner();

    BMessageRunner(const BMessageRunner&) = delete;
    BMessageRunner& operator=(const BMessageRunner&) = delete;

    status_t InitCheck() const;
    // A new interval counts from now. B_BAD_VALUE below 1; B_NO_INIT once
    // the runner has sent its count.
    status_t SetInterval(bigtime_t interval);
    // The messages still to send from now; below 0 without end.
    status_t SetCount(int32 count);
    status_t GetInfo(bigtime_t* interval, int32* count) const;

private:
    int32 mId;
};

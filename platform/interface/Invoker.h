// A message and a target to send it to: the part of a control that says
// what happens when it is used. The invoker owns its message. Invoke may
// be called from any thread; SetMessage and SetTarget by the owner's
// thread.

#pragma once

#include "platform/app/Messenger.h"
#include "platform/kernel/SupportDefs.h"

class BHandler;
class BLooper;
class BMessage;

class BInvoker {
public:
    BInvoker();
    // Takes ownership of message (which may be null).
    BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = nullptr);
    virtual ~BInvoker();

    BInvoker(const BInvoker&) = delete;
    BInvoker& operator=(const BInvoker&) = delete;

    // Replaces (and deletes) the message; null clears it.
    virtual status_t SetMessage(BMessage* message);
    BMessage* Message() const;
    uint32 Command() const;

    // The handler in its looper, or with a null handler the looper itself.
    virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
    bool IsTargetLocal() const;
    BHandler* Target(BLooper** looper = nullptr) const;
    BMessenger Messenger() const;

    // Sends a copy of message, or of the invoker's own message when null.
    // B_BAD_VALUE without a message, B_BAD_HANDLER without a target.
    virtual status_t Invoke(BMessage* message = nullptr);

private:
    BMessage* mMessage;
    BMessenger mMessenger;
};

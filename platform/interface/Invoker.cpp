/*
 * Keeps the message and the messenger apart until Invoke joins them, so either can be replaced
 * without touching the other. StampedCopy builds the copy that BListView::Invoke adds to and
 * passes on to BInvoker::Invoke.
 */
#include "platform/interface/Invoker.h"

#include "platform/app/Message.h"
#include "platform/interface/detail/Invocation.h"
#include "platform/kernel/Errors.h"
#include "platform/kernel/OS.h"

BInvoker::BInvoker()
    : mMessage(nullptr)
{
}

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
    : mMessage(message)
{
    SetTarget(handler, looper);
}

BInvoker::~BInvoker()
{
    delete mMessage;
}

status_t BInvoker::SetMessage(BMessage* message)
{
    // Setting the current message again must stop here, as the delete below would leave mMessage
    // pointing at freed memory.
    if (message == mMessage)
        return B_OK;
    delete mMessage;
    mMessage = message;
    return B_OK;
}

BMessage* BInvoker::Message() const
{
    return mMessage;
}

uint32 BInvoker::Command() const
{
    return mMessage != nullptr ? mMessage->what : 0;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
    if (handler == nullptr && looper == nullptr) {
        mMessenger = BMessenger();
        return B_OK;
    }
    status_t result = B_OK;
    mMessenger = BMessenger(handler, looper, &result);
    return result;
}

bool BInvoker::IsTargetLocal() const
{
    return mMessenger.IsValid();
}

BHandler* BInvoker::Target(BLooper** looper) const
{
    return mMessenger.Target(looper);
}

BMessenger BInvoker::Messenger() const
{
    return mMessenger;
}

status_t BInvoker::Invoke(BMessage* message)
{
    // A message passed in wins over the invoker's own and is neither kept nor deleted here.
    BMessage* send = message != nullptr ? message : mMessage;
    if (send == nullptr)
        return B_BAD_VALUE;
    if (!mMessenger.IsValid())
        return B_BAD_HANDLER;
    return mMessenger.SendMessage(send);
}

// Stamps the copy rather than the model, so a message sent repeatedly does not gather old fields.
// With neither message it returns false and leaves out untouched.
bool zevrin::StampedCopy(const BMessage* given, const BMessage* own, const void* source, BMessage* out)
{
    const BMessage* model = given != nullptr ? given : own;
    if (model == nullptr)
        return false;
    *out = *model;
    out->AddInt64("when", system_time());
    out->AddPointer("source", source);
    return true;
}

// BMessenger: a looper named by its registry token.

#include "platform/app/Messenger.h"

#include "platform/app/Looper.h"
#include "platform/app/Message.h"
#include "platform/app/detail/LooperRegistry.h"
#include "platform/kernel/detail/RecursiveLock.h"

BMessenger::BMessenger() = default;

// On any error the token stays -1 and the handler null, so the messenger behaves like a default
// one. The handler is dereferenced here and must be alive, while the looper is only looked up by
// address.
BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
{
    status_t status = B_OK;
    if (handler != nullptr) {
        BLooper* handlerLooper = handler->Looper();
        if (handlerLooper == nullptr)
            status = B_BAD_HANDLER;
        else if (looper != nullptr && looper != handlerLooper)
            status = B_MISMATCHED_VALUES;
        else
            looper = handlerLooper;
    } else if (looper == nullptr) {
        status = B_BAD_VALUE;
    }
    if (status == B_OK) {
        // A looper that is not registered gives -1. A handler that is the looper itself is stored
        // as null, so both ways of naming the looper compare equal.
        mLooperToken = detail::TokenOfLooper(looper);
        if (mLooperToken < 0)
            status = B_BAD_VALUE;
        else
            mHandler = handler == looper ? nullptr : handler;
    }
    if (result != nullptr)
        *result = status;
}

status_t BMessenger::SendMessage(uint32 command) const
{
    BMessage message(command);
    // The local message may die on return because posting copies it.
    return SendMessage(&message);
}

status_t BMessenger::SendMessage(BMessage* message) const
{
    if (message == nullptr)
        return B_BAD_VALUE;
    if (mLooperToken < 0)
        return B_NO_INIT;
    return detail::PostToToken(mLooperToken, const_cast<BHandler*>(mHandler), message);
}

bool BMessenger::IsValid() const
{
    // Only a snapshot: the looper may go right after the look-up.
    return mLooperToken >= 0 && detail::LooperOfToken(mLooperToken) != nullptr;
}

bool BMessenger::LockTarget() const
{
    // A looper deleted between the look-up and the wait has retired its
    // lock, which then refuses.
    std::shared_ptr<detail::RecursiveLock> lock = mLooperToken >= 0 ? detail::LockOfToken(mLooperToken) : nullptr;
    return lock != nullptr && lock->Lock() == B_OK;
}

BHandler* BMessenger::Target(BLooper** looper) const
{
    BLooper* found = mLooperToken >= 0 ? detail::LooperOfToken(mLooperToken) : nullptr;
    if (looper != nullptr)
        *looper = found;
    if (found == nullptr)
        return nullptr;
    // Nothing here checks that the stored handler is still attached to the looper found.
    return mHandler != nullptr ? const_cast<BHandler*>(mHandler) : found;
}

bool BMessenger::operator==(const BMessenger& other) const
{
    return mLooperToken == other.mLooperToken && mHandler == other.mHandler;
}

// BHandler.

#include "platform/app/Handler.h"

#include "platform/app/Looper.h"

BHandler::BHandler(const char* name)
    : mName(name != nullptr ? name : "")
    , mHasName(name != nullptr)
{
}

BHandler::~BHandler()
{
    // A handler deleted while it still belongs to a looper leaves it, so the
    // looper never dispatches to freed memory.
    BLooper* looper = mLooper.load();
    if (looper != nullptr && looper != this)
        looper->RemoveHandler(this);
}

void BHandler::MessageReceived(BMessage* message)
{
    if (mNextHandler != nullptr)
        mNextHandler->MessageReceived(message);
}

BLooper* BHandler::Looper() const
{
    return mLooper.load();
}

const char* BHandler::Name() const
{
    return mHasName ? mName.c_str() : nullptr;
}

void BHandler::SetName(const char* name)
{
    mHasName = name != nullptr;
    mName = name != nullptr ? name : "";
}

bool BHandler::LockLooper()
{
    return LockLooperWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
    BLooper* looper = mLooper.load();
    if (looper == nullptr)
        return B_BAD_VALUE;
    status_t status = looper->LockWithTimeout(timeout);
    if (status != B_OK)
        return status;
    // The handler may have moved while this thread waited.
    if (mLooper.load() != looper) {
        looper->Unlock();
        return B_MISMATCHED_VALUES;
    }
    return B_OK;
}

void BHandler::UnlockLooper()
{
    if (BLooper* looper = mLooper.load())
        looper->Unlock();
}

void BHandler::SetNextHandler(BHandler* handler)
{
    mNextHandler = handler == this ? nullptr : handler;
}

BHandler* BHandler::NextHandler() const
{
    return mNextHandler;
}

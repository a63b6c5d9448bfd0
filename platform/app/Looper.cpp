// BLooper, its message queue and the looper registry.

#include "platform/app/Looper.h"

#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/app/detail/LooperRegistry.h"
#include "platform/kernel/Autolock.h"
#include "platform/kernel/detail/RecursiveLock.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <unordered_map>

namespace detail {

// The queue between posting threads and the loop. Posting takes the mutex
// only to append; the loop takes everything queued in one go and dispatches
// it without the mutex, so posters never wait for a dispatch. The condition
// variable is signalled only when the loop is asleep on it.
class LooperQueue {
public:
    struct Entry {
        BMessage* message;
        BHandler* target;
    };

    ~LooperQueue()
    {
        for (const Entry& entry : mEntries)
            delete entry.message;
    }

    status_t Post(BMessage* message, BHandler* target, bool urgent)
    {
        // The wake-up is sent with the mutex held: once it is released the
        // loop may handle the message, quit and destroy this queue.
        std::lock_guard lock(mMutex);
        if (mClosed)
            return B_NOT_ALLOWED;
        if (urgent)
            mEntries.push_front({ message, target });
        else
            mEntries.push_back({ message, target });
        if (mLoopWaiting)
            mChanged.notify_one();
        return B_OK;
    }

    // Waits until there is something to do: moves every queued entry into
    // batch, or returns with batch empty when another thread asked for a
    // quit (which TakeQuitRequest then gives).
    void Take(std::deque<Entry>& batch)
    {
        std::unique_lock lock(mMutex);
        while (mEntries.empty() && !mQuitAsked.load(std::memory_order_relaxed)) {
            mLoopWaiting = true;
            mChanged.wait(lock);
            mLoopWaiting = false;
        }
        if (!mQuitAsked.load(std::memory_order_relaxed))
            batch.swap(mEntries);
    }

    // Another thread wants the loop to quit: the loop's thread calls Quit.
    void AskQuit()
    {
        std::lock_guard lock(mMutex);
        mQuitAsked.store(true);
        mChanged.notify_one();
    }

    // Whether a quit was asked for since the last call; forgets it.
    bool TakeQuitRequest() { return mQuitAsked.load(std::memory_order_relaxed) && mQuitAsked.exchange(false); }

    // Refuses further posts.
    void Close()
    {
        std::lock_guard lock(mMutex);
        mClosed = true;
    }

    // For a loop that runs again (an application's Run after a Quit).
    void Reopen()
    {
        std::lock_guard lock(mMutex);
        mClosed = false;
    }

    int32 Count()
    {
        std::lock_guard lock(mMutex);
        return int32(mEntries.size());
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<Entry> mEntries;
    bool mLoopWaiting = false;
    bool mClosed = false;
    std::atomic<bool> mQuitAsked { false };
};

namespace {

    struct LooperEntry {
        std::shared_ptr<RecursiveLock> lock;
        int32 token;
    };

    struct Registry {
        std::mutex mutex;
        std::unordered_map<const BLooper*, LooperEntry> loopers;
        std::unordered_map<int32, BLooper*> tokens;
        std::unordered_map<thread_id, BLooper*> threads;
        int32 nextToken = 1;
    };

    Registry& Loopers()
    {
        static Registry* sRegistry = new Registry;
        return *sRegistry;
    }

}

int32 RegisterLooper(BLooper* looper, std::shared_ptr<RecursiveLock> lock)
{
    Registry& registry = Loopers();
    std::lock_guard guard(registry.mutex);
    int32 token = registry.nextToken++;
    registry.loopers[looper] = { std::move(lock), token };
    registry.tokens[token] = looper;
    return token;
}

void UnregisterLooper(const BLooper* looper)
{
    Registry& registry = Loopers();
    std::lock_guard guard(registry.mutex);
    auto found = registry.loopers.find(looper);
    if (found == registry.loopers.end())
        return;
    registry.tokens.erase(found->second.token);
    registry.loopers.erase(found);
    std::erase_if(registry.threads, [&](const auto& entry) { return entry.second == looper; });
}

void SetLooperThread(const BLooper* looper, thread_id thread)
{
    Registry& registry = Loopers();
    std::lock_guard guard(registry.mutex);
    if (registry.loopers.count(looper) != 0)
        registry.threads[thread] = const_cast<BLooper*>(looper);
}

void ClearLooperThread(thread_id thread)
{
    Registry& registry = Loopers();
    std::lock_guard guard(registry.mutex);
    registry.threads.erase(thread);
}

BLooper* LooperOfThread(thread_id thread)
{
    Registry& registry = Loopers();
    std::lock_guard guard(registry.mutex);
    auto found = registry.threads.find(thread);
    return found == registry.threads.end() ? nullptr : found->second;
}

std::shared_ptr<RecursiveLock> LockOfLooper(const BLooper* looper)
{
    Registry& registry = Loopers();
    std::lock_guard guard(registry.mutex);
    auto found = registry.loopers.find(looper);
    return found == registry.loopers.end() ? nullptr : found->second.lock;
}

std::shared_ptr<RecursiveLock> LockOfToken(int32 token)
{
    Registry& registry = Loopers();
    std::lock_guard guard(registry.mutex);
    auto found = registry.tokens.find(token);
    if (found == registry.tokens.end())
        return nullptr;
    auto entry = registry.loopers.find(found->second);
    return entry == registry.loopers.end() ? nullptr : entry->second.lock;
}

int32 TokenOfLooper(const BLooper* looper)
{
    Registry& registry = Loopers();
    std::lock_guard guard(registry.mutex);
    auto found = registry.loopers.find(looper);
    return found == registry.loopers.end() ? -1 : found->second.token;
}

BLooper* LooperOfToken(int32 token)
{
    Registry& registry = Loopers();
    std::lock_guard guard(registry.mutex);
    auto found = registry.tokens.find(token);
    return found == registry.tokens.end() ? nullptr : found->second;
}

namespace {

    // The loopers that are Quitting and will delete themselves: an
    // application's Run waits until there are none.
    struct QuittingLoopers {
        std::mutex mutex;
        std::condition_variable changed;
        int32 count = 0;
    };

    QuittingLoopers& Quitting()
    {
        static QuittingLoopers* sQuitting = new QuittingLoopers;
        return *sQuitting;
    }

    void AddQuitting(int32 delta)
    {
        QuittingLoopers& quitting = Quitting();
        std::lock_guard guard(quitting.mutex);
        quitting.count += delta;
        if (quitting.count == 0)
            quitting.changed.notify_all();
    }

    void WaitUntilNoneQuitting()
    {
        QuittingLoopers& quitting = Quitting();
        std::unique_lock lock(quitting.mutex);
        quitting.changed.wait(lock, [&] { return quitting.count == 0; });
    }

}

status_t PostToToken(int32 token, BHandler* target, const BMessage* message)
{
    Registry& registry = Loopers();
    std::lock_guard guard(registry.mutex);
    auto found = registry.tokens.find(token);
    if (found == registry.tokens.end())
        return B_BAD_PORT_ID;
    // Unregistering takes this mutex first, so the looper cannot be
    // destroyed while the message is queued.
    return found->second->Enqueue(message, target, false);
}

}

BLooper::BLooper(const char* name, int32 priority)
    : BLooper(name, priority, true)
{
}

BLooper::BLooper(const char* name, int32 priority, bool deletesItself)
    : BHandler(name)
    , mLock(std::make_shared<detail::RecursiveLock>(name))
    , mQueue(std::make_unique<detail::LooperQueue>())
    , mPriority(priority)
    , mDeletesItself(deletesItself)
{
    mHandlers.push_back(this);
    mLooper.store(this);
    mToken = detail::RegisterLooper(this, mLock);
}

BLooper::~BLooper()
{
    detail::UnregisterLooper(this);
    mLock->Retire();
    for (BHandler* handler : mHandlers) {
        if (handler != this)
            handler->mLooper.store(nullptr);
    }
    mHandlers.clear();
    mLooper.store(nullptr);
}

thread_id BLooper::Run()
{
    if (!mDeletesItself)
        return B_NOT_ALLOWED;
    looper_state expected = looper_state::Created;
    if (!mState.compare_exchange_strong(expected, looper_state::Running))
        return B_NOT_ALLOWED;
    const char* name = Name() != nullptr ? Name() : "looper";
    thread_id thread = spawn_thread(ThreadEntry, name, mPriority, this);
    if (thread < 0) {
        mState.store(looper_state::Created);
        return thread;
    }
    mThread.store(thread);
    detail::SetLooperThread(this, thread);
    resume_thread(thread);
    return thread;
}

// The quit protocol (see looper_state). The state and the calling thread
// alone decide the way.
void BLooper::Quit()
{
    switch (mState.load()) {
    case looper_state::Quitting:
        return;
    case looper_state::Created:
        if (mDeletesItself) {
            // Never ran: nothing else reaches the looper's thread, so it
            // goes now, torn down like any other.
            mLock->Lock();
            TearDown();
            Delete(this);
            return;
        }
        // An application before its Run: the loop quits as soon as it runs.
        mQueue->AskQuit();
        return;
    case looper_state::Running:
        break;
    }
    if (IsLooperThread()) {
        // The loop ends after the current dispatch; the end of the loop does
        // the rest.
        if (mDeletesItself)
            detail::AddQuitting(1);
        mState.store(looper_state::Quitting);
        mQueue->Close();
        return;
    }
    // Another thread: the loop's thread calls Quit itself. A looper that
    // deletes itself is waited for: this thread lets go of the lock so that
    // the loop can take it. The lock is held through a copy of its
    // reference, as the looper may be gone as soon as it is released.
    // Nothing of the looper is read once it has been asked: an application
    // may be gone as soon as its Run returns.
    thread_id thread = mThread.load();
    bool waits = mDeletesItself;
    std::shared_ptr<detail::RecursiveLock> lock = mLock;
    mQueue->AskQuit();
    if (!waits)
        return;
    lock->UnlockAll();
    wait_for_thread(thread, nullptr);
}

void BLooper::Loop()
{
    // Each turn handles one thing: a quit asked for by another thread (which
    // comes before the next message), the next message of the batch, or the
    // wait for more. Quit runs with the looper locked, as dispatches do; the
    // loop ends once Quit has made the looper Quitting, with the lock still
    // held by this thread.
    std::deque<detail::LooperQueue::Entry> batch;
    while (mState.load() != looper_state::Quitting) {
        if (mQueue->TakeQuitRequest()) {
            mLock->Lock();
            Quit();
        } else if (batch.empty()) {
            mQueue->Take(batch);
            continue;
        } else {
            detail::LooperQueue::Entry entry = batch.front();
            batch.pop_front();
            mLock->Lock();
            // Handlers can leave between posting and dispatching; the
            // looper only dispatches to those it still has.
            BHandler* target = entry.target != nullptr ? entry.target : this;
            if (OwnsHandler(target)) {
                mCurrentMessage = entry.message;
                DispatchMessage(entry.message, target);
                mCurrentMessage = nullptr;
            }
            delete entry.message;
        }
        if (mState.load() != looper_state::Quitting)
            mLock->Unlock();
    }
    // Queued messages are dropped unread.
    for (const auto& entry : batch)
        delete entry.message;
}

int32 BLooper::ThreadEntry(void* data)
{
    BLooper* looper = static_cast<BLooper*>(data);
    looper->Loop();
    looper->TearDown();
    Delete(looper);
    return B_OK;
}

void BLooper::Delete(BLooper* looper)
{
    // Nobody can reach the looper once it is unregistered and its lock
    // retired; only then do the subclasses' destructors run.
    bool counted = looper->mState.load() == looper_state::Quitting;
    detail::UnregisterLooper(looper);
    looper->mLock->Retire();
    delete looper;
    if (counted)
        detail::AddQuitting(-1);
}

void BLooper::RunLoopOnCallingThread()
{
    thread_id self = find_thread(nullptr);
    mQueue->Reopen();
    mState.store(looper_state::Running);
    mThread.store(self);
    detail::SetLooperThread(this, self);
    Loop();
    detail::ClearLooperThread(self);
    // The lock holds nothing for the loop any more; quitting loopers may
    // need it while they tear down.
    mLock->UnlockAll();
    detail::WaitUntilNoneQuitting();
}

void BLooper::TearDown()
{
}

bool BLooper::QuitRequested()
{
    return true;
}

void BLooper::DispatchMessage(BMessage* message, BHandler* target)
{
    if (target == nullptr)
        target = this;
    if (message->what == B_QUIT_REQUESTED && target == this) {
        if (QuitRequested())
            Quit();
        return;
    }
    target->MessageReceived(message);
}

status_t BLooper::PostMessage(uint32 command)
{
    BMessage message(command);
    return PostMessage(&message, nullptr);
}

status_t BLooper::PostMessage(BMessage* message)
{
    return PostMessage(message, nullptr);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* target)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    if (target != nullptr && target->Looper() != this)
        return B_MISMATCHED_VALUES;
    return Enqueue(message, target, false);
}

status_t BLooper::PostUrgent(BMessage* message)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    return Enqueue(message, nullptr, true);
}

status_t BLooper::Enqueue(const BMessage* message, BHandler* target, bool urgent)
{
    BMessage* copy = new (std::nothrow) BMessage;
    if (copy == nullptr)
        return B_NO_MEMORY;
    try {
        *copy = *message;
    } catch (const std::bad_alloc&) {
        delete copy;
        return B_NO_MEMORY;
    }
    status_t status = mQueue->Post(copy, target == this ? nullptr : target, urgent);
    if (status != B_OK)
        delete copy;
    return status;
}

bool BLooper::Lock()
{
    return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
    // Through the registry, so that a looper deleted meanwhile (or while
    // this thread waits) fails to lock instead of being touched.
    std::shared_ptr<detail::RecursiveLock> lock = detail::LockOfLooper(this);
    if (!lock)
        return B_BAD_VALUE;
    return lock->Lock(timeout);
}

void BLooper::Unlock()
{
    mLock->Unlock();
}

bool BLooper::IsLocked() const
{
    return mLock->IsLockedByCallingThread();
}

int32 BLooper::CountLocks() const
{
    return mLock->CountLocks();
}

thread_id BLooper::LockingThread() const
{
    return mLock->Owner();
}

BMessage* BLooper::CurrentMessage() const
{
    return mCurrentMessage;
}

void BLooper::AddHandler(BHandler* handler)
{
    if (handler == nullptr || handler->Looper() != nullptr)
        return;
    mHandlers.push_back(handler);
    handler->mLooper.store(this);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
    if (handler == nullptr || handler == this)
        return false;
    auto found = std::find(mHandlers.begin(), mHandlers.end(), handler);
    if (found == mHandlers.end())
        return false;
    mHandlers.erase(found);
    handler->mLooper.store(nullptr);
    return true;
}

int32 BLooper::CountHandlers() const
{
    return int32(mHandlers.size());
}

BHandler* BLooper::HandlerAt(int32 index) const
{
    if (index < 0 || size_t(index) >= mHandlers.size())
        return nullptr;
    return mHandlers[size_t(index)];
}

int32 BLooper::IndexOf(BHandler* handler) const
{
    auto found = std::find(mHandlers.begin(), mHandlers.end(), handler);
    return found == mHandlers.end() ? -1 : int32(found - mHandlers.begin());
}

bool BLooper::OwnsHandler(const BHandler* handler) const
{
    return handler == this || std::find(mHandlers.begin(), mHandlers.end(), handler) != mHandlers.end();
}

thread_id BLooper::Thread() const
{
    return mThread.load();
}

bool BLooper::IsLooperThread() const
{
    return mThread.load() == find_thread(nullptr);
}

int32 BLooper::CountQueuedMessages() const
{
    return mQueue->Count();
}

looper_state BLooper::State() const
{
    return mState.load();
}

BLooper* BLooper::LooperForThread(thread_id thread)
{
    return detail::LooperOfThread(thread);
}

BAutolock::BAutolock(BLooper* looper)
    : mLooper(looper)
    , mLocked(looper != nullptr && looper->Lock())
{
}

BAutolock::~BAutolock()
{
    if (!mLocked)
        return;
    if (mLooper != nullptr)
        mLooper->Unlock();
    else
        mLocker->Unlock();
}

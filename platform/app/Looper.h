// A looper runs a message loop on a thread: messages posted to it (from any
// thread, without its lock) queue in order and are handed one by one to
// DispatchMessage, with the looper locked by its own thread. Other threads
// lock the looper to touch what it guards; the lock is handed over between
// messages, so they get it while the loop is busy.
//
// Subclassing (windows do this): override DispatchMessage for messages the
// subclass handles itself and call BLooper::DispatchMessage for the others;
// override QuitRequested to refuse closing; override TearDown for what has
// to go on the looper's own thread before it is deleted. An override of
// Quit does its own work and calls the base Quit; it may run on any thread
// (a Quit from another thread runs again on the looper's thread).
//
// Lifetime: a running looper deletes itself (see looper_state); never
// delete one with delete.

#pragma once

#include "platform/app/Handler.h"
#include "platform/kernel/OS.h"

#include <memory>
#include <vector>

class BMessage;

// The life of a looper: the quit protocol. Every way of quitting (Quit on
// the looper's thread or on another, a quit asked for by another thread and
// answered by the loop, an application's Quit) goes through BLooper::Quit
// and the end of the loop, in Looper.cpp; the state is the only thing that
// decides what happens.
enum class looper_state : int32 {
    // Constructed: no thread yet; messages posted now are queued. Run leaves
    // it for Running. Quit now: a looper that deletes itself runs TearDown
    // and is deleted on the calling thread at once; an application keeps the
    // request, and its loop ends as soon as it runs.
    Created,
    // The loop's thread dispatches the queue. Quit on that thread (from a
    // dispatched message) leaves it for Quitting. Quit on another thread
    // asks the loop's thread to call Quit itself (before its next message;
    // an override may refuse there), lets go of the caller's holds on the
    // lock and waits until the looper's thread has ended; an application's
    // Quit only asks and returns.
    Running,
    // Quit ran on the looper's thread: the loop ends after the message being
    // dispatched, queued messages are dropped unread and posting fails. The
    // loop's thread, still holding the lock, then runs TearDown and deletes
    // the looper; messengers to it report errors and Lock on its address
    // fails. An application instead waits, with its lock released, until no
    // looper is left in this state, and its Run returns (a later Run makes
    // it Running again). Quit does nothing more in this state.
    Quitting,
};

namespace detail {
class LooperQueue;
class RecursiveLock;
status_t PostToToken(int32 token, BHandler* target, const BMessage* message);
}

class BLooper : public BHandler {
public:
    explicit BLooper(const char* name = nullptr, int32 priority = B_NORMAL_PRIORITY);
    ~BLooper() override;

    // Starts the looper's thread and returns its id; B_NOT_ALLOWED when it
    // already runs or is quitting. The thread is named after the looper.
    virtual thread_id Run();

    // Ends the loop and deletes the looper (see looper_state). Called on the
    // looper's thread it returns, and the looper is torn down and deleted as
    // soon as the current dispatch returns: touch nothing of it afterwards.
    // Called from another thread, which should hold the lock, it releases
    // that thread's holds, waits until the looper's thread has called Quit
    // and deleted the looper, and returns.
    virtual void Quit();

    // Default: true.
    virtual bool QuitRequested();

    // Default: B_QUIT_REQUESTED to the looper itself asks QuitRequested()
    // and calls Quit() when it agrees; every other message goes to the
    // target's MessageReceived.
    virtual void DispatchMessage(BMessage* message, BHandler* target);

    // Queues a copy; returns at once. B_NOT_ALLOWED once quitting;
    // B_MISMATCHED_VALUES when the target belongs to another looper. A null
    // target is the looper itself.
    status_t PostMessage(uint32 command);
    status_t PostMessage(BMessage* message);
    status_t PostMessage(BMessage* message, BHandler* target);

    // The recursive lock, taken per thread. Lock and LockWithTimeout fail
    // (false, B_BAD_VALUE) when the looper has been deleted meanwhile.
    bool Lock();
    status_t LockWithTimeout(bigtime_t timeout);
    void Unlock();
    // Whether the calling thread holds the lock.
    bool IsLocked() const;
    int32 CountLocks() const;
    thread_id LockingThread() const;

    // The message being dispatched (on the looper's thread), or null. The
    // looper deletes it after the dispatch.
    BMessage* CurrentMessage() const;

    // Handlers, the looper itself at index 0. Call these with the looper
    // locked. AddHandler ignores a handler that already belongs to a looper;
    // RemoveHandler gives false for one that is not this looper's (and for
    // the looper itself).
    void AddHandler(BHandler* handler);
    bool RemoveHandler(BHandler* handler);
    int32 CountHandlers() const;
    BHandler* HandlerAt(int32 index) const;
    int32 IndexOf(BHandler* handler) const;

    // The loop's thread, or -1 before Run.
    thread_id Thread() const;
    // Whether the calling thread is the loop's thread.
    bool IsLooperThread() const;

    // How many messages wait in the queue.
    int32 CountQueuedMessages() const;

    // Where the looper is in its life.
    looper_state State() const;

    // The looper whose loop runs on that thread, or null.
    static BLooper* LooperForThread(thread_id thread);

protected:
    // For BApplication, whose loop runs on the thread that calls its Run:
    // makes the calling thread the loop's thread and runs the loop until
    // Quit, then waits until every looper that is quitting has been torn
    // down and deleted; returns without deleting the looper.
    void RunLoopOnCallingThread();
    // Puts a message in front of the queue.
    status_t PostUrgent(BMessage* message);
    // For BApplication: a looper that its loop never deletes.
    BLooper(const char* name, int32 priority, bool deletesItself);
    // Runs once, on the thread that ends the looper, with the looper locked,
    // after the last message and before the looper is deleted. Hooks that
    // give the lock up meanwhile find the looper Quitting. Default: nothing.
    virtual void TearDown();

private:
    friend class BHandler;
    friend status_t detail::PostToToken(int32 token, BHandler* target, const BMessage* message);

    static int32 ThreadEntry(void* looper);
    void Loop();
    // Deletes a looper that is no longer reachable (unregistered, its lock
    // retired) and, when it was quitting, tells the applications waiting.
    static void Delete(BLooper* looper);
    // Queues a copy of message for target (null: the looper itself).
    status_t Enqueue(const BMessage* message, BHandler* target, bool urgent);
    bool OwnsHandler(const BHandler* handler) const;

    std::shared_ptr<detail::RecursiveLock> mLock;
    std::unique_ptr<detail::LooperQueue> mQueue;
    std::vector<BHandler*> mHandlers;
    BMessage* mCurrentMessage = nullptr;
    std::atomic<thread_id> mThread { -1 };
    std::atomic<looper_state> mState { looper_state::Created };
    int32 mPriority;
    int32 mToken;
    bool mDeletesItself = true;
};

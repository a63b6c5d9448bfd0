/*
 * Checks loopers, handlers and messengers with real threads. A RecordingLooper or NamedHandler
 * writes what it sees into a Journal, and the test waits on the Journal's condition variable until
 * the expected number of messages or the looper's destruction shows up. Loopers are allocated with
 * new and delete themselves in Quit, so a test must not touch one afterwards; the Journal lives on
 * the test's stack and has to outlast them. A test that quits a looper directly takes its lock
 * first.
 */
#include "platform/app/Looper.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/kernel/Autolock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// In microseconds, 20 seconds in all, the same limit as the duration below. It bounds the waits,
// so that a failure is reported and does not hang the run.
constexpr bigtime_t kPatience = 20 * 1000000;
constexpr auto kPatienceDuration = std::chrono::seconds(20);

// What the loopers under test saw, shared with the test thread.
struct Journal {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint32> codes;
    std::vector<int32> values;
    bool destroyed = false;
    thread_id quitThread = -1;
    thread_id dispatchThread = -1;
    bool lockedInDispatch = false;
    BLooper* looperOfDispatchThread = nullptr;
    // These two pointers are only compared with each other; the message may be gone by the time
    // the test looks, so they must not be followed.
    BMessage* currentMessage = nullptr;
    BMessage* dispatchedMessage = nullptr;

    template<typename Condition>
    bool WaitFor(Condition condition)
    {
        // The condition is evaluated with the mutex held, so it may read the fields directly but
        // must not lock the mutex again. The result is false when the time runs out first.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatienceDuration, condition);
    }
};

class RecordingLooper : public BLooper {
public:
    RecordingLooper(Journal* journal, const char* name = "recorder")
        : BLooper(name)
        , mJournal(journal)
    {
    }

    ~RecordingLooper() override
    {
        // Runs on whichever thread deletes the looper, so the journal must still exist at that
        // point.
        std::lock_guard lock(mJournal->mutex);
        mJournal->destroyed = true;
        mJournal->changed.notify_all();
    }

    void MessageReceived(BMessage* message) override
    {
        // Handled before the journal's mutex is taken, since Quit and the destructor lock it
        // themselves. Quit deletes this looper, so nothing after it may use a member.
        if (message->what == four_char_code("quit")) {
            Quit();
            return;
        }
        std::lock_guard lock(mJournal->mutex);
        mJournal->codes.push_back(message->what);
        int32 value = 0;
        // Only messages that carry a "value" add to the list, so codes and values match by index
        // only when every message has one.
        if (message->FindInt32("value", &value) == B_OK)
            mJournal->values.push_back(value);
        mJournal->dispatchThread = find_thread(nullptr);
        mJournal->lockedInDispatch = IsLocked();
        mJournal->looperOfDispatchThread = LooperForThread(find_thread(nullptr));
        mJournal->currentMessage = CurrentMessage();
        mJournal->dispatchedMessage = message;
        mJournal->changed.notify_all();
    }

    bool QuitRequested() override { return mAllowQuit.load(); }

    // The inner block lets go of the mutex before the base class's Quit. That call can delete the
    // looper, and the destructor locks the same mutex, which is not recursive: holding it here
    // would deadlock.
    void Quit() override
    {
        {
            std::lock_guard lock(mJournal->mutex);
            mJournal->quitThread = find_thread(nullptr);
        }
        BLooper::Quit();
    }

    // Atomic because the test thread changes it while the loop may be reading it.
    std::atomic<bool> mAllowQuit { true };

private:
    Journal* mJournal;
};

TEST(BLooper, DispatchesOnItsOwnThreadLockedAndInOrder)
{
    Journal journal;
    auto* looper = new RecordingLooper(&journal);
    // There is no thread before Run, hence -1; a second Run further down is refused and starts no
    // other.
    EXPECT_EQ(looper->Thread(), -1);
    EXPECT_EQ(looper->State(), looper_state::Created);
    thread_id thread = looper->Run();
    EXPECT_EQ(looper->State(), looper_state::Running);
    ASSERT_GE(thread, 0);
    EXPECT_EQ(looper->Thread(), thread);
    EXPECT_EQ(looper->Run(), B_NOT_ALLOWED);
    for (int32 i = 0; i < 100; ++i) {
        BMessage message(1);
        message.AddInt32("value", i);
        ASSERT_EQ(looper->PostMessage(&message), B_OK);
        // Posting queues a copy: the original may change at once.
        message.ReplaceInt32("value", -1);
    }
    ASSERT_TRUE(journal.WaitFor([&] { return journal.values.size() == 100; }));
    {
        std::lock_guard lock(journal.mutex);
        for (int32 i = 0; i < 100; ++i)
            EXPECT_EQ(journal.values[size_t(i)], i);
        EXPECT_EQ(journal.dispatchThread, thread);
        EXPECT_TRUE(journal.lockedInDispatch);
        EXPECT_EQ(journal.looperOfDispatchThread, looper);
        EXPECT_EQ(journal.currentMessage, journal.dispatchedMessage);
    }
    // The test's own thread runs no looper, so looking it up finds nothing.
    EXPECT_EQ(BLooper::LooperForThread(find_thread(nullptr)), nullptr);
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    // Read without waiting: Quit called from another thread returns only after the looper has been
    // deleted. The last Quit recorded still ran on the looper's own thread.
    EXPECT_TRUE(journal.destroyed);
    EXPECT_EQ(journal.quitThread, thread);
    EXPECT_EQ(BLooper::LooperForThread(thread), nullptr);
}

TEST(BLooper, KeepsEachPostersOrderWhenManyThreadsPostAtOnce)
{
    Journal journal;
    auto* looper = new RecordingLooper(&journal);
    looper->Run();
    // 4 threads with 2000 messages each, so the journal must reach 8000 entries.
    constexpr int32 kThreads = 4, kEach = 2000;
    std::vector<std::thread> posters;
    for (int32 t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int32 i = 0; i < kEach; ++i) {
                // The code names the poster and the value counts its messages, so the order can be
                // checked for each poster on its own.
                BMessage message { uint32(t) };
                message.AddInt32("value", i);
                EXPECT_EQ(looper->PostMessage(&message), B_OK);
            }
        });
    }
    for (std::thread& poster : posters)
        poster.join();
    ASSERT_TRUE(journal.WaitFor([&] { return journal.values.size() == size_t(kThreads * kEach); }));
    {
        std::lock_guard lock(journal.mutex);
        // Holds the next value due from each poster, starting at 0. Posters may interleave freely:
        // 0 from A, 0 from B, 1 from A passes, while 1 from A before its 0 fails.
        std::map<uint32, int32> next;
        for (size_t i = 0; i < journal.codes.size(); ++i) {
            uint32 poster = journal.codes[i];
            ASSERT_EQ(journal.values[i], next[poster]) << "poster " << poster << " at " << i;
            ++next[poster];
        }
    }
    looper->Lock();
    looper->Quit();
}

TEST(BLooper, LockIsPerThreadRecursiveAndTimesOut)
{
    Journal journal;
    auto* looper = new RecordingLooper(&journal);
    looper->Run();
    ASSERT_TRUE(looper->Lock());
    // A timeout of zero succeeds because this thread already holds the lock. The count is then 2,
    // and it takes two Unlock calls to free the looper.
    ASSERT_EQ(looper->LockWithTimeout(0), B_OK);
    EXPECT_EQ(looper->CountLocks(), 2);
    EXPECT_TRUE(looper->IsLocked());
    EXPECT_EQ(looper->LockingThread(), find_thread(nullptr));

    std::thread other([&] {
        // IsLocked answers for the calling thread, so it is false here although the test thread
        // holds the lock.
        EXPECT_FALSE(looper->IsLocked());
        bigtime_t start = system_time();
        // 30000 microseconds are 30 ms; the clock check shows that the call really waited and did
        // not fail at once.
        EXPECT_EQ(looper->LockWithTimeout(30000), B_TIMED_OUT);
        EXPECT_GE(system_time() - start, 30000);
    });
    other.join();

    // While this thread holds the lock the loop cannot dispatch.
    looper->PostMessage(5);
    looper->Unlock();
    looper->Unlock();
    // The message can only be handled after the second Unlock, as the first still leaves one level
    // of the lock held.
    ASSERT_TRUE(journal.WaitFor([&] { return journal.codes.size() == 1; }));
    looper->Lock();
    looper->Quit();
}

class BusyLooper : public BLooper {
public:
    void MessageReceived(BMessage*) override
    {
        // Hold the lock for a while, as a window does while it draws.
        bigtime_t until = system_time() + 200;
        while (system_time() < until) {
        }
        mHandled.fetch_add(1);
    }
    std::atomic<int32> mHandled { 0 };
};

// The queue holds about 4 seconds of work: 20000 messages of 200 microseconds each. If the loop
// kept the lock between messages, the test would get it only with all 20000 handled, well within
// the 20 seconds allowed, and the count on the tenth attempt would show it.
TEST(BLooper, AnotherThreadGetsTheLockBetweenMessages)
{
    auto* looper = new BusyLooper;
    looper->Run();
    for (int i = 0; i < 20000; ++i)
        looper->PostMessage(1);
    for (int attempt = 0; attempt < 10; ++attempt) {
        ASSERT_EQ(looper->LockWithTimeout(kPatience), B_OK) << "attempt " << attempt;
        // Read while the lock is held, so no message is being handled meanwhile.
        int32 handled = looper->mHandled.load();
        looper->Unlock();
        if (attempt == 9) {
            EXPECT_LT(handled, 20000) << "the lock came only after the queue had drained";
        }
    }
    looper->Lock();
    looper->Quit();
}

TEST(BLooper, QuitRequestedDecidesAndQuitFromItsOwnThreadDeletes)
{
    Journal journal;
    auto* looper = new RecordingLooper(&journal);
    looper->mAllowQuit.store(false);
    thread_id thread = looper->Run();
    looper->PostMessage(B_QUIT_REQUESTED);
    // Serves as a marker: messages are handled in order, so once this one is in the journal the
    // quit request before it has been refused.
    looper->PostMessage(2);
    ASSERT_TRUE(journal.WaitFor([&] { return journal.codes.size() == 1; }));
    EXPECT_FALSE(journal.destroyed);
    looper->mAllowQuit.store(true);
    looper->PostMessage(B_QUIT_REQUESTED);
    ASSERT_TRUE(journal.WaitFor([&] { return journal.destroyed; }));
    // The journal notes the destruction while the looper's thread is still finishing, so the test
    // waits for that thread as well.
    EXPECT_EQ(wait_for_thread(thread, nullptr), B_OK);
    EXPECT_EQ(journal.quitThread, thread);

    Journal second;
    auto* quitter = new RecordingLooper(&second);
    thread = quitter->Run();
    // Made while the looper is alive, to see what the messenger reports once its target is gone.
    BMessenger messenger(quitter);
    EXPECT_TRUE(messenger.IsValid());
    quitter->PostMessage(four_char_code("quit"));
    ASSERT_TRUE(second.WaitFor([&] { return second.destroyed; }));
    wait_for_thread(thread, nullptr);
    EXPECT_FALSE(messenger.IsValid());
    EXPECT_EQ(messenger.SendMessage(1), B_BAD_PORT_ID);
    // A value that is not null and is never followed: finding null afterwards proves that Target
    // wrote to it.
    BLooper* targetLooper = reinterpret_cast<BLooper*>(1);
    EXPECT_EQ(messenger.Target(&targetLooper), nullptr);
    EXPECT_EQ(targetLooper, nullptr);
}

TEST(BLooper, ALooperThatNeverRanIsDeletedByQuit)
{
    Journal journal;
    auto* looper = new RecordingLooper(&journal);
    looper->PostMessage(1);
    // Posting works before Run, but the message stays queued, as no loop takes it.
    EXPECT_EQ(looper->CountQueuedMessages(), 1);
    looper->Lock();
    looper->Quit();
    // With no thread to hand over to, Quit deletes the looper on the calling thread before it
    // returns.
    EXPECT_TRUE(journal.destroyed);
}

// Records where TearDown ran and what the looper looked like there.
class TearingLooper : public RecordingLooper {
public:
    using RecordingLooper::RecordingLooper;

    // Samples the looper's state from inside the hook, as the object is gone when the test checks
    // it. The post is an attempt whose result shows whether the queue still accepts messages.
    void TearDown() override
    {
        tearDowns++;
        tearDownThread = find_thread(nullptr);
        lockedInTearDown = IsLocked();
        stateInTearDown = State();
        postInTearDown = PostMessage(1);
    }

    // Read by the test after the looper is gone: static, one looper at a time.
    static inline std::atomic<int32> tearDowns { 0 };
    static inline std::atomic<thread_id> tearDownThread { -1 };
    static inline std::atomic<bool> lockedInTearDown { false };
    static inline std::atomic<looper_state> stateInTearDown { looper_state::Created };
    static inline std::atomic<status_t> postInTearDown { B_OK };
};

// Every way of quitting ends in one TearDown, on the looper's own thread
// (the calling one for a looper that never ran), locked, with posting
// refused, before the looper is deleted.
TEST(BLooper, EveryWayOfQuittingTearsDownOnceOnTheLoopersThread)
{
    enum class Way { MessageOnItsThread,
        QuitRequested,
        QuitFromAnotherThread,
        NeverRan };
    struct Case {
        const char* name;
        Way way;
    };
    // clang-format off
    const Case cases[] = {
        { "Quit from a dispatched message", Way::MessageOnItsThread },
        { "B_QUIT_REQUESTED agreed to", Way::QuitRequested },
        { "Quit from another thread, locked", Way::QuitFromAnotherThread },
        { "Quit before Run", Way::NeverRan },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The statics carry over from one case to the next, so the count and the thread start
        // afresh here.
        TearingLooper::tearDowns = 0;
        TearingLooper::tearDownThread = -1;
        Journal journal;
        auto* looper = new TearingLooper(&journal);
        // The thread on which TearDown is expected: the looper's own, or this one when it is never
        // run.
        thread_id thread = c.way == Way::NeverRan ? find_thread(nullptr) : looper->Run();
        switch (c.way) {
        case Way::MessageOnItsThread:
            looper->PostMessage(four_char_code("quit"));
            break;
        case Way::QuitRequested:
            looper->PostMessage(B_QUIT_REQUESTED);
            break;
        case Way::QuitFromAnotherThread:
        case Way::NeverRan:
            ASSERT_TRUE(looper->Lock());
            looper->Quit();
            // Checked without waiting, as Quit called from here returns after the deletion; the
            // two cases above only post and need the wait below.
            EXPECT_TRUE(journal.destroyed);
            break;
        }
        ASSERT_TRUE(journal.WaitFor([&] { return journal.destroyed; }));
        // Only a looper that ran has a thread to wait for.
        if (c.way != Way::NeverRan)
            wait_for_thread(thread, nullptr);
        EXPECT_EQ(TearingLooper::tearDowns.load(), 1);
        EXPECT_EQ(TearingLooper::tearDownThread.load(), thread);
        EXPECT_TRUE(TearingLooper::lockedInTearDown.load());
        if (c.way != Way::NeverRan) {
            EXPECT_EQ(TearingLooper::stateInTearDown.load(), looper_state::Quitting);
            EXPECT_EQ(TearingLooper::postInTearDown.load(), B_NOT_ALLOWED);
        }
    }
}

class NamedHandler : public BHandler {
public:
    NamedHandler(Journal* journal, const char* name)
        : BHandler(name)
        , mJournal(journal)
    {
    }
    void MessageReceived(BMessage* message) override
    {
        std::lock_guard lock(mJournal->mutex);
        mJournal->codes.push_back(message->what);
        // Stores the first letter of the name, 'a' for "a", so the values tell which handler got
        // each message. The name must therefore not be null.
        mJournal->values.push_back(Name()[0]);
        mJournal->changed.notify_all();
    }

private:
    Journal* mJournal;
};

TEST(BHandler, HandlersReceiveTheirMessagesAndPassOnTheRest)
{
    Journal journal;
    auto* looper = new RecordingLooper(&journal);
    NamedHandler a(&journal, "a");
    // A plain BHandler has no use for these messages and hands them to its next handler.
    BHandler chain("chain");
    EXPECT_EQ(a.Looper(), nullptr);
    EXPECT_FALSE(a.LockLooper());
    EXPECT_EQ(a.LockLooperWithTimeout(1000), B_BAD_VALUE);
    BMessage early(1);
    // The handler has not been added to this looper yet, so the pair does not match and nothing is
    // queued.
    EXPECT_EQ(looper->PostMessage(&early, &a), B_MISMATCHED_VALUES);

    looper->Lock();
    looper->AddHandler(&a);
    looper->AddHandler(&chain);
    // Set after both handlers have joined the looper and while it is locked, since a chain links
    // handlers of one looper.
    chain.SetNextHandler(&a);
    // The looper is a handler too and takes index 0, so two added handlers make three.
    EXPECT_EQ(looper->CountHandlers(), 3);
    EXPECT_EQ(looper->HandlerAt(0), looper);
    EXPECT_EQ(looper->HandlerAt(1), &a);
    EXPECT_EQ(looper->HandlerAt(3), nullptr);
    EXPECT_EQ(looper->IndexOf(&chain), 2);
    looper->Unlock();
    EXPECT_EQ(a.Looper(), looper);
    EXPECT_STREQ(a.Name(), "a");
    EXPECT_EQ(BHandler().Name(), nullptr);

    looper->Run();
    BMessage message(7);
    EXPECT_EQ(looper->PostMessage(&message, &a), B_OK);
    // Addressed to the chain handler but received by the next one, which is why the journal shows
    // code 7 twice and 'a' for all three messages.
    EXPECT_EQ(looper->PostMessage(&message, &chain), B_OK);
    status_t status = B_ERROR;
    BMessenger toHandler(&a, nullptr, &status);
    EXPECT_EQ(status, B_OK);
    EXPECT_EQ(toHandler.SendMessage(8), B_OK);
    BLooper* target = nullptr;
    EXPECT_EQ(toHandler.Target(&target), &a);
    EXPECT_EQ(target, looper);
    ASSERT_TRUE(journal.WaitFor([&] { return journal.codes.size() == 3; }));
    EXPECT_EQ(journal.codes, (std::vector<uint32> { 7, 7, 8 }));
    EXPECT_EQ(journal.values, (std::vector<int32> { 'a', 'a', 'a' }));

    ASSERT_EQ(a.LockLooperWithTimeout(kPatience), B_OK);
    EXPECT_TRUE(looper->IsLocked());
    a.UnlockLooper();
    looper->Lock();
    EXPECT_TRUE(looper->RemoveHandler(&a));
    // The second removal fails because the handler is no longer there, and the looper cannot be
    // removed from itself.
    EXPECT_FALSE(looper->RemoveHandler(&a));
    EXPECT_FALSE(looper->RemoveHandler(looper));
    EXPECT_EQ(a.Looper(), nullptr);
    looper->Quit();
    // Quitting detaches a handler that was still attached, without deleting it: this one lives on
    // the stack.
    EXPECT_EQ(chain.Looper(), nullptr);
}

TEST(BMessenger, ChecksItsTargetWhenMade)
{
    status_t status = B_OK;
    BMessenger none(nullptr, nullptr, &status);
    EXPECT_EQ(status, B_BAD_VALUE);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.SendMessage(1), B_NO_INIT);
    // Belongs to no looper, so there is no queue a message for it could go to.
    BHandler loose;
    BMessenger toLoose(&loose, nullptr, &status);
    EXPECT_EQ(status, B_BAD_HANDLER);

    Journal journal;
    auto* first = new RecordingLooper(&journal);
    auto* second = new RecordingLooper(&journal);
    // A looper given as the handler belongs to itself, so naming another looper beside it is a
    // contradiction.
    BMessenger mismatched(first, second, &status);
    EXPECT_EQ(status, B_MISMATCHED_VALUES);
    BMessenger toFirst(nullptr, first, &status);
    EXPECT_EQ(status, B_OK);
    // The two are made separately, so equality goes by target and not by object.
    EXPECT_TRUE(toFirst == BMessenger(first));
    EXPECT_TRUE(toFirst != BMessenger(second));
    first->Lock();
    first->Quit();
    second->Lock();
    second->Quit();
    // The looper never ran, yet its deletion by Quit is enough to make the messenger invalid.
    EXPECT_FALSE(toFirst.IsValid());
}

}

/*
 * Exercises the kernel-style calls for threads, semaphores, teams and the clock, mostly by
 * comparing status codes. Small integers and semaphore ids travel to spawned threads inside the
 * data pointer, and results come back through wait_for_thread(). Where a test needs another thread
 * to be blocked first, it polls the semaphore count, which goes negative while units are being
 * waited for. Semaphores are deleted after their users are done, except where deletion itself is
 * under test.
 */
#include "platform/kernel/OS.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Generous for a sanitizer build on a loaded machine.
constexpr bigtime_t kPatience = 20 * 1000000;

// Polls a condition until it holds or the deadline passes.
template<typename Condition>
bool WaitUntil(Condition condition)
{
    // The deadline is fixed once, and the condition is tested before the clock, so a condition
    // that turns true late still counts as long as the loop sees it.
    bigtime_t deadline = system_time() + kPatience;
    while (!condition()) {
        if (system_time() > deadline)
            return false;
        snooze(500);
    }
    return true;
}

// Unpacks the integer carried in the pointer itself: a caller passing intptr_t(-3) gets -3 as the
// thread's result, with no shared memory to keep alive.
int32 ReturnData(void* data)
{
    return int32(reinterpret_cast<intptr_t>(data));
}

// The data must point to an atomic flag that outlives the thread. The 7 differs from the caller's
// initial 0, so it proves the result was handed over.
int32 SetFlag(void* data)
{
    static_cast<std::atomic<bool>*>(data)->store(true);
    return 7;
}

TEST(Threads, SpawnedThreadRunsOnlyOnceResumedAndHandsBackItsResult)
{
    std::atomic<bool> ran { false };
    thread_id thread = spawn_thread(SetFlag, "flag setter", B_NORMAL_PRIORITY, &ran);
    ASSERT_GE(thread, 0);
    // A spawned thread is suspended, so the flag must still be clear before resume_thread().
    EXPECT_FALSE(ran.load());
    EXPECT_EQ(resume_thread(thread), B_OK);
    status_t result = 0;
    EXPECT_EQ(wait_for_thread(thread, &result), B_OK);
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(ran.load());
}

TEST(Threads, WaitingForASuspendedThreadStartsIt)
{
    // There is no resume_thread() here on purpose: the wait has to start the thread itself, or it
    // would block for good.
    thread_id thread = spawn_thread(ReturnData, "suspended", B_NORMAL_PRIORITY, reinterpret_cast<void*>(intptr_t(-3)));
    status_t result = 0;
    ASSERT_EQ(wait_for_thread(thread, &result), B_OK);
    EXPECT_EQ(result, -3);
}

TEST(Threads, EveryPriorityRuns)
{
    const int32 priorities[] = { 0, B_LOW_PRIORITY, B_NORMAL_PRIORITY, B_DISPLAY_PRIORITY, B_URGENT_DISPLAY_PRIORITY, B_REAL_TIME_DISPLAY_PRIORITY, B_URGENT_PRIORITY, B_REAL_TIME_PRIORITY };
    for (int32 priority : priorities) {
        SCOPED_TRACE("priority " + std::to_string(priority));
        // The priority doubles as the thread's data, so the result shows that the right thread
        // ran. The result starts at -1, which is not in the list.
        thread_id thread = spawn_thread(ReturnData, "prioritised", priority, reinterpret_cast<void*>(intptr_t(priority)));
        ASSERT_GE(thread, 0);
        ASSERT_EQ(resume_thread(thread), B_OK);
        status_t result = -1;
        ASSERT_EQ(wait_for_thread(thread, &result), B_OK);
        EXPECT_EQ(result, priority);
    }
}

TEST(Threads, UnknownAndEndedIdsFailCleanly)
{
    EXPECT_EQ(spawn_thread(nullptr, "none", B_NORMAL_PRIORITY, nullptr), B_BAD_VALUE);
    const thread_id unknown[] = { -1, 0, 999999999 };
    for (thread_id id : unknown) {
        SCOPED_TRACE(id);
        status_t result;
        EXPECT_EQ(resume_thread(id), B_BAD_THREAD_ID);
        EXPECT_EQ(wait_for_thread(id, &result), B_BAD_THREAD_ID);
        EXPECT_EQ(set_thread_priority(id, B_LOW_PRIORITY), B_BAD_THREAD_ID);
    }
    // The thread may already have finished when it is resumed a second time. Its id stays valid
    // until it is waited for, so the answer is a wrong state, not an unknown id.
    thread_id thread = spawn_thread(ReturnData, "once", B_NORMAL_PRIORITY, nullptr);
    ASSERT_EQ(resume_thread(thread), B_OK);
    EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_STATE);
    ASSERT_EQ(wait_for_thread(thread, nullptr), B_OK);
    // Collected: the id is gone and never comes back.
    EXPECT_EQ(wait_for_thread(thread, nullptr), B_BAD_THREAD_ID);
    // A thread waiting for itself could not finish, so the call is refused.
    EXPECT_EQ(wait_for_thread(find_thread(nullptr), nullptr), B_DONT_DO_THAT);
}

// Hands the status of the acquire back as the thread's result, so the test can tell a released
// unit from a deleted semaphore.
int32 WaitOnSemaphore(void* data)
{
    return acquire_sem(sem_id(reinterpret_cast<intptr_t>(data)));
}

TEST(Threads, EveryThreadHasAnIdAndNamedThreadsCanBeFound)
{
    thread_id self = find_thread(nullptr);
    EXPECT_GE(self, 0);
    EXPECT_EQ(find_thread(nullptr), self);
    thread_id other = -1;
    // A thread not made by spawn_thread() gets an id too. The join makes it safe to read the plain
    // variable afterwards.
    std::thread foreign([&] { other = find_thread(nullptr); });
    foreign.join();
    EXPECT_GE(other, 0);
    EXPECT_NE(other, self);

    // With no units, the gate keeps the named thread alive while it is looked up by name. It is
    // deleted only after the thread has been collected, since deleting it earlier could turn the
    // result into B_BAD_SEM_ID.
    sem_id gate = create_sem(0, "gate");
    thread_id named = spawn_thread(WaitOnSemaphore, "a findable name", B_NORMAL_PRIORITY, reinterpret_cast<void*>(intptr_t(gate)));
    ASSERT_EQ(resume_thread(named), B_OK);
    EXPECT_EQ(find_thread("a findable name"), named);
    EXPECT_EQ(find_thread("no such thread"), B_NAME_NOT_FOUND);
    release_sem(gate);
    status_t result = -1;
    ASSERT_EQ(wait_for_thread(named, &result), B_OK);
    EXPECT_EQ(result, B_OK);
    delete_sem(gate);
}

TEST(Semaphores, TimeOutsTryWaitAndRunOut)
{
    sem_id sem = create_sem(1, "timed");
    ASSERT_GE(sem, 0);
    // Takes the only unit, so the cases below all find the semaphore empty.
    EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 0), B_OK);
    struct Case {
        const char* name;
        uint32 flags;
        bigtime_t timeout;
        status_t expected;
    };
    // clang-format off
    const Case cases[] = {
        { "zero relative time-out only tries", B_RELATIVE_TIMEOUT, 0,      B_WOULD_BLOCK },
        { "B_TIMEOUT is relative",             B_TIMEOUT,          0,      B_WOULD_BLOCK },
        { "negative time-out only tries",      B_RELATIVE_TIMEOUT, -5,     B_WOULD_BLOCK },
        { "past deadline only tries",          B_ABSOLUTE_TIMEOUT, 0,      B_WOULD_BLOCK },
        { "relative wait runs out",            B_RELATIVE_TIMEOUT, 30000,  B_TIMED_OUT   },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bigtime_t start = system_time();
        EXPECT_EQ(acquire_sem_etc(sem, 1, c.flags, c.timeout), c.expected);
        // Only a real wait has a least duration to check; the cases that merely try may return at
        // once.
        if (c.expected == B_TIMED_OUT) {
            EXPECT_GE(system_time() - start, c.timeout);
        }
    }
    bigtime_t start = system_time();
    // An absolute time-out is a point on the system_time() clock, here 30 ms after start, so the
    // call must not return before it.
    EXPECT_EQ(acquire_sem_etc(sem, 1, B_ABSOLUTE_TIMEOUT, start + 30000), B_TIMED_OUT);
    EXPECT_GE(system_time(), start + 30000);
    EXPECT_EQ(acquire_sem_etc(sem, 0, 0, 0), B_BAD_VALUE);
    EXPECT_EQ(create_sem(-1, "negative"), B_BAD_VALUE);
    EXPECT_EQ(delete_sem(sem), B_OK);
}

TEST(Semaphores, CountsUnitsAndWaiters)
{
    sem_id sem = create_sem(2, "counted");
    int32 count = 0;
    EXPECT_EQ(get_sem_count(sem, &count), B_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(acquire_sem_etc(sem, 2, 0, 0), B_OK);
    // Releasing three units at once takes the count from 0 to 3, above the initial 2: the starting
    // count is no upper limit.
    EXPECT_EQ(release_sem_etc(sem, 3, B_DO_NOT_RESCHEDULE), B_OK);
    EXPECT_EQ(get_sem_count(sem, &count), B_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(acquire_sem_etc(sem, 3, B_RELATIVE_TIMEOUT, 0), B_OK);

    std::thread waiter([&] { EXPECT_EQ(acquire_sem_etc(sem, 2, B_RELATIVE_TIMEOUT, kPatience), B_OK); });
    // One thread wanting two units shows as -2, so the count tells missing units, not waiting
    // threads. The two single releases then bring it back to 0.
    EXPECT_TRUE(WaitUntil([&] { return get_sem_count(sem, &count) == B_OK && count == -2; }));
    release_sem(sem);
    release_sem(sem);
    waiter.join();
    EXPECT_EQ(get_sem_count(sem, &count), B_OK);
    EXPECT_EQ(count, 0);
    delete_sem(sem);
}

TEST(Semaphores, TimedAcquireRunsOutWhileAnotherThreadHoldsTheUnit)
{
    sem_id sem = create_sem(1, "held");
    sem_id done = create_sem(0, "done");
    // The holder keeps the unit until "done" is released, which happens only after the timed
    // acquire has run out.
    std::thread holder([&] {
        EXPECT_EQ(acquire_sem(sem), B_OK);
        acquire_sem(done);
        release_sem(sem);
    });
    int32 count = 1;
    // A count of 0 shows that the holder has the unit; without this wait the main thread could
    // take it first.
    ASSERT_TRUE(WaitUntil([&] { return get_sem_count(sem, &count) == B_OK && count == 0; }));
    bigtime_t start = system_time();
    EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 50000), B_TIMED_OUT);
    EXPECT_GE(system_time() - start, 50000);
    release_sem(done);
    EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, kPatience), B_OK);
    holder.join();
    delete_sem(sem);
    delete_sem(done);
}

TEST(Semaphores, DeletingWakesEveryWaiterAndRefusesLaterUse)
{
    sem_id sem = create_sem(0, "doomed");
    std::vector<std::thread> waiters;
    std::atomic<int> woken { 0 };
    // The remainder picks the kind of wait: 0 and 3 wait without limit, 1 and 4 with a relative
    // time-out, 2 and 5 until a deadline. The 60 s limits exceed kPatience, so a time-out is not
    // mistaken for the wake-up by deletion.
    for (int i = 0; i < 6; ++i) {
        waiters.emplace_back([&, i] {
            status_t status;
            if (i % 3 == 0)
                status = acquire_sem(sem);
            else if (i % 3 == 1)
                status = acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 60 * 1000000);
            else
                status = acquire_sem_etc(sem, 1, B_ABSOLUTE_TIMEOUT, system_time() + 60 * 1000000);
            EXPECT_EQ(status, B_BAD_SEM_ID) << "waiter " << i;
            ++woken;
        });
    }
    int32 count = 0;
    // At -6 all the waiters are blocked. Deleting sooner could let a late one fail on entry,
    // without testing the wake-up.
    ASSERT_TRUE(WaitUntil([&] { return get_sem_count(sem, &count) == B_OK && count == -6; }));
    EXPECT_EQ(delete_sem(sem), B_OK);
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 6);

    EXPECT_EQ(acquire_sem(sem), B_BAD_SEM_ID);
    EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 1000000), B_BAD_SEM_ID);
    EXPECT_EQ(release_sem(sem), B_BAD_SEM_ID);
    EXPECT_EQ(get_sem_count(sem, &count), B_BAD_SEM_ID);
    EXPECT_EQ(delete_sem(sem), B_BAD_SEM_ID);
    // A semaphore created right after the deletion must get a different id, or stale ids would
    // reach it.
    sem_id next = create_sem(0, "next");
    EXPECT_NE(next, sem);
    EXPECT_EQ(acquire_sem(999999999), B_BAD_SEM_ID);
    delete_sem(next);
}

TEST(Teams, OnlyProcessesThatExistHaveTeamInformation)
{
    pid_t ended = fork();
    ASSERT_GE(ended, 0);
    // _exit() ends the child without running the exit handlers or flushing the stdio buffers it
    // inherited from the test process.
    if (ended == 0)
        _exit(0);
    int status = 0;
    // Reaping the child matters: until then it remains as a zombie and its id still exists. The
    // call is repeated when a signal interrupts it.
    while (waitpid(ended, &status, 0) < 0 && errno == EINTR) {
    }
    struct Case {
        const char* name;
        team_id team;
        status_t expected;
    };
    const Case cases[] = {
        { "this process", team_id(getpid()), B_OK },
        // A process of another user (root's init, for an ordinary user)
        // exists although it may not be signalled.
        { "the first process", 1, B_OK },
        { "an ended process", team_id(ended), B_BAD_TEAM_ID },
        { "no id", 0, B_BAD_TEAM_ID },
        { "a negative id", -5, B_BAD_TEAM_ID },
        { "beyond every process id", INT32_MAX, B_BAD_TEAM_ID },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The -1 is a marker: a failed call must leave it untouched, while success replaces it
        // with the team asked for.
        team_info info = { -1 };
        EXPECT_EQ(get_team_info(c.team, &info), c.expected);
        EXPECT_EQ(info.team, c.expected == B_OK ? c.team : -1);
    }
    EXPECT_EQ(get_team_info(team_id(getpid()), nullptr), B_BAD_VALUE);
}

TEST(Clock, SnoozeSleepsAndTheClockNeverGoesBack)
{
    bigtime_t start = system_time();
    EXPECT_EQ(snooze(20000), B_OK);
    bigtime_t after = system_time();
    EXPECT_GE(after - start, 20000);
    // Zero and negative times are accepted as nothing to wait for, not reported as errors.
    EXPECT_EQ(snooze(0), B_OK);
    EXPECT_EQ(snooze(-100), B_OK);
    bigtime_t previous = system_time();
    for (int i = 0; i < 1000; ++i) {
        bigtime_t now = system_time();
        // Equal readings are allowed, as several calls can fall within the same microsecond.
        ASSERT_GE(now, previous);
        previous = now;
    }
}

}

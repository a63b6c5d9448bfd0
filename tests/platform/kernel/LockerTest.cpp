/*
 * Checks nested locking by one thread, refusal and time-outs for a second thread, and scoped
 * locking through BAutolock. The helper threads use a locker on the test's stack, so they are
 * joined before it goes out of scope. Time-outs are in microseconds, and zero means try without
 * waiting.
 */
#include "platform/kernel/Locker.h"
#include "platform/kernel/Autolock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// 20 seconds: a waiter that is not served ends in a failed check instead of a hang.
constexpr bigtime_t kPatience = 20 * 1000000;

TEST(BLocker, CountsRecursiveLocksPerThread)
{
    BLocker locker("counted");
    EXPECT_STREQ(locker.Name(), "counted");
    EXPECT_FALSE(locker.IsLocked());
    ASSERT_TRUE(locker.Lock());
    ASSERT_TRUE(locker.Lock());
    ASSERT_EQ(locker.LockWithTimeout(0), B_OK);
    EXPECT_EQ(locker.CountLocks(), 3);
    EXPECT_EQ(locker.LockingThread(), find_thread(nullptr));

    std::thread other([&] {
        EXPECT_FALSE(locker.IsLocked());
        EXPECT_EQ(locker.LockWithTimeout(0), B_WOULD_BLOCK);
        EXPECT_EQ(locker.LockWithTimeout(20000), B_TIMED_OUT);
        // Unlocking a lock this thread does not hold changes nothing.
        locker.Unlock();
    });
    other.join();
    EXPECT_EQ(locker.CountLocks(), 3);

    // The count goes from 3 to 1 here, so the lock stays held until the third Unlock().
    locker.Unlock();
    locker.Unlock();
    EXPECT_TRUE(locker.IsLocked());
    locker.Unlock();
    EXPECT_FALSE(locker.IsLocked());
    EXPECT_EQ(locker.CountLocks(), 0);
    EXPECT_EQ(locker.LockingThread(), -1);

    std::thread after([&] {
        EXPECT_EQ(locker.LockWithTimeout(kPatience), B_OK);
        EXPECT_EQ(locker.CountLocks(), 1);
        locker.Unlock();
    });
    after.join();
}

TEST(BLocker, AWaiterGetsTheLockFromAThreadThatRelocksAtOnce)
{
    BLocker locker;
    std::atomic<bool> stop { false };
    std::atomic<bool> started { false };
    std::thread busy([&] {
        while (!stop.load()) {
            locker.Lock();
            started.store(true);
            locker.Unlock();
        }
    });
    // The busy thread must have held the lock once, or the attempts below might meet no
    // competition.
    while (!started.load())
        std::this_thread::yield();
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(locker.LockWithTimeout(kPatience), B_OK) << "attempt " << i;
        locker.Unlock();
    }
    stop.store(true);
    busy.join();
}

TEST(BAutolock, HoldsTheLockForItsScope)
{
    BLocker locker;
    {
        BAutolock autolock(locker);
        EXPECT_TRUE(autolock.IsLocked());
        EXPECT_TRUE(locker.IsLocked());
        // Same thread, second level: the count stays 2 until both destructors run at the closing
        // brace.
        BAutolock nested(&locker);
        EXPECT_EQ(locker.CountLocks(), 2);
    }
    EXPECT_FALSE(locker.IsLocked());
    BAutolock none(static_cast<BLocker*>(nullptr));
    EXPECT_FALSE(none.IsLocked());
}

}

/*
 * Checks the stopwatch against system_time(), a microsecond clock, by sampling that clock around
 * the readings, so the limits follow the time that really passed.
 */
#include "foundation/MStopwatch.h"

#include "platform/kernel/OS.h"

#include <gtest/gtest.h>

TEST(MStopwatch, NewWatchReadsZero)
{
    MStopwatch watch;
    EXPECT_FALSE(watch.IsRunning());
    EXPECT_EQ(watch.ElapsedTime(), 0.0f);
    watch.Stop();
    EXPECT_EQ(watch.ElapsedTime(), 0.0f);
    EXPECT_FALSE(watch.IsRunning());
}

TEST(MStopwatch, MeasuresWhileRunningAndFreezesOnStop)
{
    MStopwatch watch;
    bigtime_t before = system_time();
    watch.Start();
    EXPECT_TRUE(watch.IsRunning());
    float first = watch.ElapsedTime();
    // Wait on the clock itself for 10 ms rather than sleeping a guess.
    while (system_time() - before < 10000) {
    }
    float second = watch.ElapsedTime();
    bigtime_t after = system_time();
    EXPECT_GE(second, first);
    // The wait is counted from before, which is taken ahead of Start, so the reading can fall
    // slightly short of 10 ms; 9.5 ms leaves room for that.
    EXPECT_GE(second, 0.0095f);
    EXPECT_LE(second, float(after - before) / 1e6f + 1e-6f);

    watch.Stop();
    EXPECT_FALSE(watch.IsRunning());
    float frozen = watch.ElapsedTime();
    EXPECT_GE(frozen, second);
    while (system_time() - after < 5000) {
    }
    EXPECT_EQ(watch.ElapsedTime(), frozen);
    watch.Stop();
    // A second Stop must not take a new end time.
    EXPECT_EQ(watch.ElapsedTime(), frozen);

    // Start measures from its own moment again.
    bigtime_t restart = system_time();
    watch.Start();
    float again = watch.ElapsedTime();
    EXPECT_LE(again, float(system_time() - restart) / 1e6f + 1e-6f);
    EXPECT_TRUE(watch.IsRunning());
}

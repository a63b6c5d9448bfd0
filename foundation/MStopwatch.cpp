/*
 * Times an interval by subtracting a stored start from the system clock.
 */
#include "foundation/MStopwatch.h"

#include "platform/kernel/OS.h"

MStopwatch::MStopwatch()
    : mRunning(false)
    , mElapsed(0.0f)
    , mStartTime(0)
{
}

MStopwatch::~MStopwatch() = default;

void MStopwatch::Start()
{
    mStartTime = system_time();
    mRunning = true;
    mElapsed = 0.0f;
}

float MStopwatch::ElapsedTime()
{
    if (mRunning)
        mElapsed = float(double(system_time() - mStartTime) / 1000000.0);
    return mElapsed;
}

void MStopwatch::Stop()
{
    // Must measure before mRunning is cleared, or ElapsedTime would return the old value.
    mElapsed = ElapsedTime();
    mRunning = false;
}

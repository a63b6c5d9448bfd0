// MStopwatch: elapsed wall-clock time in seconds, as a 32-bit float, on the
// platform's monotonic clock (system_time()). Every Start measures from its
// own moment; there is no resume. From about 8192 s of running on, the
// float result moves in steps of 2^-10 s.
//
// A stopwatch is used by one thread at a time.

#pragma once

#include "platform/kernel/SupportDefs.h"

class MStopwatch {
public:
    MStopwatch();
    ~MStopwatch();

    void Start();
    // While running, measures and stores the time since Start; otherwise
    // the stored value (0 before any Start, the frozen value after Stop).
    float ElapsedTime();
    void Stop();
    bool IsRunning() const { return mRunning; }

private:
    bool mRunning;
    float mElapsed;
    bigtime_t mStartTime;
};

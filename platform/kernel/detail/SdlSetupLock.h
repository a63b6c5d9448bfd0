// The lock around SDL's set-up. SDL starts and ends its subsystems, and
// sets and reads its hints, without locks of its own, and two threads do
// so here: the display thread (video) and the media kit's audio thread
// (audio). Each takes this lock around those calls so that they never
// meet, whichever starts first. Internal to the platform; any thread.

#pragma once

#include <mutex>

namespace detail {

inline std::mutex& SdlSetupLock()
{
    static std::mutex sLock;
    return sLock;
}

}

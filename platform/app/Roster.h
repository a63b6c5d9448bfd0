// What the platform knows about a running application (app_info) and the
// application flags its resources may carry.

#pragma once

#include "platform/kernel/OS.h"
#include "platform/kernel/TypeConstants.h"
#include "platform/storage/EntryRef.h"

// Launch behaviour (the low two bits) and other application flags.
enum : uint32 {
    B_SINGLE_LAUNCH = 0x0,
    B_MULTIPLE_LAUNCH = 0x1,
    B_EXCLUSIVE_LAUNCH = 0x2,
    B_LAUNCH_MASK = 0x3,
    B_BACKGROUND_APP = 0x4,
    B_ARGV_ONLY = 0x8,
};

struct app_info {
    // The thread that runs (or will run) the application's loop.
    thread_id thread = -1;
    // The process id.
    team_id team = -1;
    uint32 flags = 0;
    // NUL-terminated.
    char signature[B_MIME_TYPE_LENGTH] = {};
    // The running executable.
    entry_ref ref;
};

// What the platform knows about a running application (app_info). Its
// flags are the launch flags of the executable's resources (AppFileInfo.h).

#pragma once

#include "platform/kernel/OS.h"
#include "platform/kernel/TypeConstants.h"
#include "platform/storage/AppFileInfo.h"
#include "platform/storage/EntryRef.h"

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

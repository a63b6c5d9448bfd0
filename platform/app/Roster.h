// What the platform knows about a running application (app_info), and the
// roster (be_roster), which opens documents with the user's preferred
// applications. An app_info's flags are the launch flags of the
// executable's resources (AppFileInfo.h).
//
// The desktop chooses the application: Launch hands the document to
// xdg-open, which asks the freedesktop MIME and application databases.
// be_roster keeps no state; any thread may call it.

#pragma once

#include "platform/kernel/OS.h"
#include "platform/kernel/TypeConstants.h"
#include "platform/storage/AppFileInfo.h"
#include "platform/storage/EntryRef.h"

class BMessage;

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

class BRoster {
public:
    BRoster() = default;
    BRoster(const BRoster&) = delete;
    BRoster& operator=(const BRoster&) = delete;

    // Opens the document with the application the user prefers for its
    // type, through xdg-open started with an argument vector: the path is
    // one argument whatever its characters, and absolute, so xdg-open never
    // takes it for an option. Returns as soon as xdg-open has started;
    // xdg-open may run until the application it opened quits, and is reaped
    // in the background then, so no zombie stays. Its process id goes to
    // *appTeam when given.
    // initialMessage is accepted for the interface's sake: documents reach
    // the application as their path only. B_BAD_VALUE for a null or unset
    // reference, B_ENTRY_NOT_FOUND when nothing is at the path (links
    // followed), B_LAUNCH_FAILED when xdg-open cannot be started.
    status_t Launch(const entry_ref* ref, const BMessage* initialMessage = nullptr, team_id* appTeam = nullptr) const;
};

extern const BRoster* be_roster;

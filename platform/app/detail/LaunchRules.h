// The launch rules an executable's flags ask for ("SYS:APP_FLAGS"): a
// single-launch program runs once per user; a second launch finds the
// first through a lock on a file and leaves. The lock is an flock on a
// file in the user's runtime directory: the kernel drops it when the
// holding process ends, however it ends, so a crash leaves nothing stale.
// Internal to the application kit; called from BApplication's constructor
// on the main thread.

#pragma once

#include "platform/kernel/SupportDefs.h"

namespace zevrin::launch {

// The running executable's launch flags, or B_MULTIPLE_LAUNCH when it
// carries none. Read once and kept.
uint32 OwnFlags();

// Whether the executable is a background application: its windows stay
// out of the desktop's task lists.
bool IsBackgroundApp();

// Applies the launch rules for signature. B_OK lets the launch go on;
// B_ALREADY_RUNNING means another instance of a single- or exclusive-
// launch program holds the lock. The lock, once taken, is held until the
// process ends.
status_t Claim(const char* signature, uint32 flags);

// The lock file's path for a signature, made safe as a file name.
void LockPath(const char* signature, char* path, size_t size);

} // namespace zevrin::launch

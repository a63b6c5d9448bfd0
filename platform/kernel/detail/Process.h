// Starting other programs, each wrapped once: an argument vector handed to
// posix_spawnp, never a shell, so that no byte of an argument (spaces,
// quotes, "$(...)", a leading "-") is read as anything but itself. The
// child's standard input is /dev/null, so it never competes with the
// caller for a terminal. Internal to the platform.
//
// Any thread may call these.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace detail {

enum class ChildOutput {
    // The child writes to the caller's standard output and error.
    Shared,
    // Both go to /dev/null.
    Discarded,
};

// Starts arguments[0], looked up on $PATH when it has no "/", with the
// whole vector as its arguments and the caller's environment. B_OK and
// the child's id in *pid; B_ENTRY_NOT_FOUND when there is no such program,
// B_PERMISSION_DENIED when it may not run, B_BAD_VALUE for an empty vector.
status_t SpawnProcess(const std::vector<std::string>& arguments, ChildOutput output, pid_t* pid);

// Waits for the child to end and gives its exit code in *exitCode (-1 when
// a signal ended it).
status_t WaitForProcess(pid_t pid, int* exitCode);

// Waits for the child on a thread of its own, so that it leaves no zombie
// behind, and returns at once.
void ReapInBackground(pid_t pid);

}

// The system calls of the kernel and application kits, each wrapped once:
// interrupted calls are retried here and errors come back as status codes,
// so no caller handles EINTR or errno itself. Internal to the platform.
//
// Any thread may call these; SignalSafeWrite also from a signal handler.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <ctime>

namespace detail {

// A pipe whose ends are closed on exec. B_OK or an error status.
status_t OpenPipe(int fds[2]);
// Sets O_NONBLOCK on a descriptor: a write that would wait fails with
// B_WOULD_BLOCK instead.
status_t SetNonBlocking(int fd);
// Closes a descriptor (never retried: Linux frees it even when interrupted).
void CloseDescriptor(int fd);
// Reads at most size bytes: the count (0 at the end) or an error status.
ssize_t ReadDescriptor(int fd, void* buffer, size_t size);
// Writes all size bytes unless an error comes first: the count written or
// an error status.
ssize_t WriteDescriptor(int fd, const void* buffer, size_t size);
// Waits until at least one of the count descriptors can be read (or is at
// its end); ready[i] says which. B_OK or an error status.
status_t WaitForReadable(const int* fds, bool* ready, int32 count);
// One write(2) with its retry, keeping errno as it was; for signal handlers.
void SignalSafeWrite(int fd, const void* buffer, size_t size);
// Sleeps until the monotonic clock reaches the deadline.
void SleepUntil(const timespec& deadline);
// The path of the running executable (from /proc/self/exe), NUL-terminated
// into buffer; B_OK or an error status.
status_t ReadExecutablePath(char* buffer, size_t size);
// Whether a process of that id exists (kill with signal 0: a process that
// may not be signalled exists too).
bool ProcessExists(int32 process);
// The kernel's id of the calling thread.
int32 KernelThreadId();
// Sets the nice value of the calling thread; failures are ignored.
void SetCallingThreadNice(int nice);
// The status code for an errno value.
status_t StatusForErrno(int error);

}

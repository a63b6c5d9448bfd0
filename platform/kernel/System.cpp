// The wrapped system calls of detail/System.h.

#include "platform/kernel/detail/System.h"

#include "platform/kernel/Errors.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace detail {

status_t StatusForErrno(int error)
{
    switch (error) {
    case 0:
        return B_OK;
    case ENOMEM:
        return B_NO_MEMORY;
    case EACCES:
    case EPERM:
        return B_PERMISSION_DENIED;
    case ENOENT:
        return B_ENTRY_NOT_FOUND;
    case EINVAL:
        return B_BAD_VALUE;
    case EAGAIN:
        return B_WOULD_BLOCK;
    case EMFILE:
    case ENFILE:
        return B_NO_MORE_FDS;
    case EPIPE:
        return B_BUSTED_PIPE;
    case ENAMETOOLONG:
        return B_NAME_TOO_LONG;
    default:
        return B_IO_ERROR;
    }
}

status_t OpenPipe(int fds[2])
{
    if (pipe2(fds, O_CLOEXEC) != 0)
        return StatusForErrno(errno);
    return B_OK;
}

status_t SetNonBlocking(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return StatusForErrno(errno);
    return B_OK;
}

void CloseDescriptor(int fd)
{
    if (fd >= 0)
        close(fd);
}

ssize_t ReadDescriptor(int fd, void* buffer, size_t size)
{
    for (;;) {
        ssize_t count = read(fd, buffer, size);
        if (count >= 0)
            return count;
        if (errno != EINTR)
            return StatusForErrno(errno);
    }
}

ssize_t WriteDescriptor(int fd, const void* buffer, size_t size)
{
    const char* bytes = static_cast<const char*>(buffer);
    size_t written = 0;
    while (written < size) {
        ssize_t count = write(fd, bytes + written, size - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return written > 0 ? ssize_t(written) : StatusForErrno(errno);
        }
        written += size_t(count);
    }
    return ssize_t(written);
}

void SignalSafeWrite(int fd, const void* buffer, size_t size)
{
    int savedErrno = errno;
    while (write(fd, buffer, size) < 0 && errno == EINTR) {
    }
    errno = savedErrno;
}

void SleepUntil(const timespec& deadline)
{
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

status_t ReadExecutablePath(char* buffer, size_t size)
{
    if (size == 0)
        return B_BAD_VALUE;
    ssize_t length = readlink("/proc/self/exe", buffer, size - 1);
    if (length < 0)
        return StatusForErrno(errno);
    if (size_t(length) >= size - 1)
        return B_NAME_TOO_LONG;
    buffer[length] = '\0';
    return B_OK;
}

status_t WaitForReadable(const int* fds, bool* ready, int32 count)
{
    constexpr int32 kMaximum = 8;
    if (count < 1 || count > kMaximum)
        return B_BAD_VALUE;
    pollfd entries[kMaximum] = {};
    for (int32 i = 0; i < count; i++) {
        entries[i].fd = fds[i];
        entries[i].events = POLLIN;
    }
    for (;;) {
        int result = poll(entries, nfds_t(count), -1);
        if (result >= 0)
            break;
        if (errno != EINTR)
            return StatusForErrno(errno);
    }
    for (int32 i = 0; i < count; i++)
        ready[i] = (entries[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    return B_OK;
}

bool ProcessExists(int32 process)
{
    return kill(pid_t(process), 0) == 0 || errno == EPERM;
}

int32 KernelThreadId()
{
    return int32(syscall(SYS_gettid));
}

void SetCallingThreadNice(int nice)
{
    // On Linux the nice value belongs to the thread named by its kernel id.
    setpriority(PRIO_PROCESS, id_t(KernelThreadId()), nice);
}

}

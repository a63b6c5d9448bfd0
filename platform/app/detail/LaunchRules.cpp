#include "platform/app/detail/LaunchRules.h"

#include "platform/kernel/Errors.h"
#include "platform/storage/AppFileInfo.h"
#include "platform/storage/File.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zevrin::launch {

namespace {

    std::once_flag sFlagsOnce;
    uint32 sFlags = B_MULTIPLE_LAUNCH;
    // The lock's descriptor, open until the process ends.
    int sLockDescriptor = -1;

    int RetryOpen(const char* path, int flags, mode_t mode)
    {
        int fd;
        do {
            fd = ::open(path, flags, mode);
        } while (fd < 0 && errno == EINTR);
        return fd;
    }

    int RetryFlock(int fd, int operation)
    {
        int result;
        do {
            result = ::flock(fd, operation);
        } while (result < 0 && errno == EINTR);
        return result;
    }

    std::string RuntimeDirectory()
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime != nullptr && runtime[0] == '/')
            return runtime;
        // Without a runtime directory: a folder of the user's own under /tmp.
        return "/tmp/zevrin-" + std::to_string(getuid());
    }

} // namespace

uint32 OwnFlags()
{
    std::call_once(sFlagsOnce, [] {
        BFile file("/proc/self/exe", B_READ_ONLY);
        BAppFileInfo info(&file);
        uint32 flags = 0;
        if (info.InitCheck() == B_OK && info.GetAppFlags(&flags) == B_OK)
            sFlags = flags;
    });
    return sFlags;
}

bool IsBackgroundApp()
{
    return (OwnFlags() & B_BACKGROUND_APP) != 0;
}

void LockPath(const char* signature, char* path, size_t size)
{
    std::string name;
    for (const char* p = signature; p != nullptr && *p != '\0'; p++) {
        char c = *p;
        bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
            || c == '-' || c == '_';
        name += safe ? c : '_';
    }
    std::snprintf(path, size, "%s/%s.lock", RuntimeDirectory().c_str(), name.c_str());
}

status_t Claim(const char* signature, uint32 flags)
{
    uint32 mode = flags & B_LAUNCH_MASK;
    if (mode != B_SINGLE_LAUNCH && mode != B_EXCLUSIVE_LAUNCH)
        return B_OK;
    if (sLockDescriptor >= 0)
        return B_OK;
    std::string directory = RuntimeDirectory();
    // A folder that cannot be made, or a lock file that cannot be opened,
    // does not stop the program: it runs without the rule.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        return B_OK;
    // The folder must be the user's own: in /tmp another user could have
    // made it first, to hold the lock and so keep the program from
    // starting.
    struct stat info;
    if (::lstat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()
        || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return B_OK;
    char path[4096];
    LockPath(signature, path, sizeof(path));
    int fd = RetryOpen(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return B_OK;
    if (RetryFlock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? B_ALREADY_RUNNING : B_OK;
    }
    sLockDescriptor = fd;
    return B_OK;
}

} // namespace zevrin::launch

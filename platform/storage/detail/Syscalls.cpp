#include "platform/storage/detail/Syscalls.h"

#include "platform/kernel/Errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace StorageSys {

status_t StatusFromErrno(int error)
{
    switch (error) {
    case 0:
        return B_OK;
    case ENOENT:
    case ENODATA:
        return B_ENTRY_NOT_FOUND;
    case EEXIST:
        return B_FILE_EXISTS;
    case EACCES:
    case EPERM:
        return B_PERMISSION_DENIED;
    case ENOMEM:
        return B_NO_MEMORY;
    case ENOTDIR:
        return B_NOT_A_DIRECTORY;
    case EISDIR:
        return B_IS_A_DIRECTORY;
    case ENAMETOOLONG:
        return B_NAME_TOO_LONG;
    case ENOTEMPTY:
        return B_DIRECTORY_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
        return B_DEVICE_FULL;
    case EROFS:
        return B_READ_ONLY_DEVICE;
    case EMFILE:
    case ENFILE:
        return B_NO_MORE_FDS;
    case EXDEV:
        return B_CROSS_DEVICE_LINK;
    case ELOOP:
        return B_LINK_LIMIT;
    case EPIPE:
        return B_BUSTED_PIPE;
    case EOPNOTSUPP:
        return B_UNSUPPORTED;
    case EINVAL:
    case ERANGE:
    case E2BIG:
    case EFBIG:
    case EFAULT:
    case EOVERFLOW:
        return B_BAD_VALUE;
    case EBADF:
        return B_FILE_ERROR;
    case EIO:
        return B_IO_ERROR;
    case EINTR:
        return B_INTERRUPTED;
    case EAGAIN:
        return B_WOULD_BLOCK;
    case EBUSY:
    case ETXTBSY:
        return B_BUSY;
    case ETIMEDOUT:
        return B_TIMED_OUT;
    default:
        return B_ERROR;
    }
}

namespace {

    // Runs a call until a signal no longer interrupts it. The result is the
    // call's own: -1 with errno set on failure.
    template<typename Call>
    auto Retry(Call call)
    {
        for (;;) {
            auto result = call();
            if (result != -1 || errno != EINTR)
                return result;
        }
    }

    status_t StatusOf(int result)
    {
        return result == -1 ? StatusFromErrno(errno) : B_OK;
    }

    ssize_t CountOf(ssize_t result)
    {
        return result == -1 ? ssize_t(StatusFromErrno(errno)) : result;
    }

} // namespace

status_t Open(const char* path, int flags, mode_t mode, int* outFd)
{
    int fd = Retry([&] { return ::open(path, flags | O_CLOEXEC, mode); });
    if (fd == -1)
        return StatusFromErrno(errno);
    *outFd = fd;
    return B_OK;
}

status_t Close(int fd)
{
    int result = ::close(fd);
    if (result == -1 && errno == EINTR)
        return B_OK;
    return StatusOf(result);
}

ssize_t Read(int fd, void* buffer, size_t size)
{
    return CountOf(Retry([&] { return ::read(fd, buffer, size); }));
}

ssize_t Write(int fd, const void* buffer, size_t size)
{
    return CountOf(Retry([&] { return ::write(fd, buffer, size); }));
}

ssize_t ReadAt(int fd, off_t position, void* buffer, size_t size)
{
    return CountOf(Retry([&] { return ::pread(fd, buffer, size, position); }));
}

ssize_t WriteAt(int fd, off_t position, const void* buffer, size_t size)
{
    return CountOf(Retry([&] { return ::pwrite(fd, buffer, size, position); }));
}

status_t Seek(int fd, off_t offset, int whence, off_t* outPosition)
{
    off_t position = Retry([&] { return ::lseek(fd, offset, whence); });
    if (position == -1)
        return StatusFromErrno(errno);
    *outPosition = position;
    return B_OK;
}

status_t Sync(int fd)
{
    return StatusOf(Retry([&] { return ::fsync(fd); }));
}

status_t ClearNonBlocking(int fd)
{
    int flags = Retry([&] { return ::fcntl(fd, F_GETFL); });
    if (flags == -1)
        return StatusFromErrno(errno);
    return StatusOf(Retry([&] { return ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK); }));
}

status_t Truncate(int fd, off_t size)
{
    return StatusOf(Retry([&] { return ::ftruncate(fd, size); }));
}

status_t ChangeMode(int fd, const char* path, mode_t mode)
{
    if (fd >= 0)
        return StatusOf(Retry([&] { return ::fchmod(fd, mode); }));
    return StatusOf(Retry([&] { return ::chmod(path, mode); }));
}

status_t Stat(const char* path, struct stat* outStat)
{
    return StatusOf(Retry([&] { return ::stat(path, outStat); }));
}

status_t LinkStat(const char* path, struct stat* outStat)
{
    return StatusOf(Retry([&] { return ::lstat(path, outStat); }));
}

status_t FileStat(int fd, struct stat* outStat)
{
    return StatusOf(Retry([&] { return ::fstat(fd, outStat); }));
}

status_t ReadLink(const char* path, char* buffer, size_t size)
{
    if (size == 0)
        return B_BAD_VALUE;
    ssize_t length = Retry([&] { return ::readlink(path, buffer, size); });
    if (length == -1)
        return StatusFromErrno(errno);
    if (size_t(length) >= size)
        return B_NAME_TOO_LONG;
    buffer[length] = '\0';
    return B_OK;
}

status_t MakeDirectory(const char* path, mode_t mode)
{
    return StatusOf(Retry([&] { return ::mkdir(path, mode); }));
}

status_t RemoveDirectory(const char* path)
{
    return StatusOf(Retry([&] { return ::rmdir(path); }));
}

status_t Unlink(const char* path)
{
    return StatusOf(Retry([&] { return ::unlink(path); }));
}

status_t Rename(const char* from, const char* to, bool noReplace)
{
    if (!noReplace)
        return StatusOf(Retry([&] { return ::rename(from, to); }));
    int result = Retry([&] { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); });
    if (result == 0 || (errno != EINVAL && errno != ENOSYS))
        return StatusOf(result);
    // The file system cannot refuse to replace by itself: look first. Another
    // process may still slip an entry in between.
    struct stat info;
    if (::lstat(to, &info) == 0)
        return B_FILE_EXISTS;
    return StatusOf(Retry([&] { return ::rename(from, to); }));
}

ssize_t GetAttribute(int fd, const char* path, const char* name, void* buffer, size_t size)
{
    if (fd >= 0)
        return CountOf(Retry([&] { return ::fgetxattr(fd, name, buffer, size); }));
    return CountOf(Retry([&] { return ::getxattr(path, name, buffer, size); }));
}

status_t SetAttribute(int fd, const char* path, const char* name, const void* value, size_t size)
{
    if (fd >= 0)
        return StatusOf(Retry([&] { return ::fsetxattr(fd, name, value, size, 0); }));
    return StatusOf(Retry([&] { return ::setxattr(path, name, value, size, 0); }));
}

status_t RemoveAttribute(int fd, const char* path, const char* name)
{
    if (fd >= 0)
        return StatusOf(Retry([&] { return ::fremovexattr(fd, name); }));
    return StatusOf(Retry([&] { return ::removexattr(path, name); }));
}

ssize_t ListAttributes(int fd, const char* path, char* buffer, size_t size)
{
    if (fd >= 0)
        return CountOf(Retry([&] { return ::flistxattr(fd, buffer, size); }));
    return CountOf(Retry([&] { return ::listxattr(path, buffer, size); }));
}

status_t OpenDirectory(const char* path, DIR** outDir)
{
    int fd = -1;
    status_t status = Open(path, O_RDONLY | O_DIRECTORY, 0, &fd);
    if (status != B_OK)
        return status;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        status = StatusFromErrno(errno);
        ::close(fd);
        return status;
    }
    *outDir = dir;
    return B_OK;
}

status_t ReadDirectory(DIR* dir, struct dirent** outEntry)
{
    // readdir reports its end and its errors through the same null result;
    // only errno tells them apart.
    errno = 0;
    struct dirent* entry = ::readdir(dir);
    if (entry == nullptr)
        return errno == 0 ? B_ENTRY_NOT_FOUND : StatusFromErrno(errno);
    *outEntry = entry;
    return B_OK;
}

void RewindDirectory(DIR* dir)
{
    ::rewinddir(dir);
}

status_t WatchDirectory(const char* path, int* outFd)
{
    int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0)
        return StatusFromErrno(errno);
    const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB
        | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(fd, path, mask) < 0) {
        status_t status = StatusFromErrno(errno);
        ::close(fd);
        return status;
    }
    *outFd = fd;
    return B_OK;
}

status_t StatAt(int dirFd, const char* name, int flags, unsigned int mask, struct statx* outStat)
{
    int result;
    do
        result = ::statx(dirFd, name, flags, mask, outStat);
    while (result < 0 && errno == EINTR);
    return result < 0 ? StatusFromErrno(errno) : B_OK;
}

status_t CloseDirectory(DIR* dir)
{
    return StatusOf(::closedir(dir));
}

status_t RealPath(const char* path, std::string* outPath)
{
    char* resolved = ::realpath(path, nullptr);
    if (resolved == nullptr)
        return StatusFromErrno(errno);
    outPath->assign(resolved);
    ::free(resolved);
    return B_OK;
}

status_t GetWorkingDirectory(std::string* outPath)
{
    char* path = ::getcwd(nullptr, 0);
    if (path == nullptr)
        return StatusFromErrno(errno);
    outPath->assign(path);
    ::free(path);
    return B_OK;
}

} // namespace StorageSys

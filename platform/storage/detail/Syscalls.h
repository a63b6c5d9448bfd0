// The storage kit's one path to the operating system. Every system call the
// kit makes goes through these wrappers, which retry a call that a signal
// interrupted and turn errno into a status code, so no kit class calls
// open, read or getxattr itself and no errno leaves the kit.
//
// Byte counts come back as ssize_t: the count when not negative, a status
// code otherwise (every status code is negative). Any thread may call them.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace StorageSys {

// The status code for an errno value.
status_t StatusFromErrno(int error);

// open(2) with O_CLOEXEC added; the descriptor in *outFd on B_OK.
status_t Open(const char* path, int flags, mode_t mode, int* outFd);
// close(2), never retried: Linux frees the descriptor even when close is
// interrupted.
status_t Close(int fd);

ssize_t Read(int fd, void* buffer, size_t size);
ssize_t Write(int fd, const void* buffer, size_t size);
ssize_t ReadAt(int fd, off_t position, void* buffer, size_t size);
ssize_t WriteAt(int fd, off_t position, const void* buffer, size_t size);
// lseek(2); the new position in *outPosition on B_OK.
status_t Seek(int fd, off_t offset, int whence, off_t* outPosition);
status_t Sync(int fd);
// Clears O_NONBLOCK, so that reads and writes wait for the device again.
status_t ClearNonBlocking(int fd);
status_t Truncate(int fd, off_t size);
// fchmod(2) with fd >= 0, else chmod(2) on the path (links followed).
status_t ChangeMode(int fd, const char* path, mode_t mode);

status_t Stat(const char* path, struct stat* outStat);
status_t LinkStat(const char* path, struct stat* outStat);
status_t FileStat(int fd, struct stat* outStat);
// The target of a symbolic link, NUL-terminated, in buffer.
status_t ReadLink(const char* path, char* buffer, size_t size);

status_t MakeDirectory(const char* path, mode_t mode);
status_t RemoveDirectory(const char* path);
status_t Unlink(const char* path);
// rename(2); with noReplace an existing destination gives B_FILE_EXISTS.
status_t Rename(const char* from, const char* to, bool noReplace);

// Extended attributes. With fd >= 0 the descriptor is used, else the path
// (symbolic links followed). Get with a null buffer gives the value's size.
ssize_t GetAttribute(int fd, const char* path, const char* name, void* buffer, size_t size);
status_t SetAttribute(int fd, const char* path, const char* name, const void* value, size_t size);
status_t RemoveAttribute(int fd, const char* path, const char* name);
// The NUL-separated list of attribute names; a null buffer gives its size.
ssize_t ListAttributes(int fd, const char* path, char* buffer, size_t size);

// Directory streams. ReadDirectory gives B_OK and the next entry, or
// B_ENTRY_NOT_FOUND at the end.
status_t OpenDirectory(const char* path, DIR** outDir);
status_t ReadDirectory(DIR* dir, struct dirent** outEntry);
void RewindDirectory(DIR* dir);
status_t CloseDirectory(DIR* dir);
// An inotify descriptor (close-on-exec, non-blocking) watching the
// directory for entries that appear, go or change and for the directory's
// own removal or move.
status_t WatchDirectory(const char* path, int* outFd);
// statx(2) of name in the directory open as dirFd, asking only for the
// fields in mask; flags as statx takes them (AT_SYMLINK_NOFOLLOW).
status_t StatAt(int dirFd, const char* name, int flags, unsigned int mask, struct statx* outStat);

// The canonical absolute path of an existing entry, every symbolic link
// resolved, in *outPath.
status_t RealPath(const char* path, std::string* outPath);

// The working directory, in *outPath.
status_t GetWorkingDirectory(std::string* outPath);

} // namespace StorageSys

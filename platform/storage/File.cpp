#include "platform/storage/File.h"

#include "platform/kernel/Errors.h"
#include "platform/storage/Directory.h"
#include "platform/storage/Entry.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/Path.h"
#include "platform/storage/detail/Syscalls.h"

#include <fcntl.h>

namespace {

int OpenFlags(uint32 openMode)
{
    int flags;
    switch (openMode & B_ACCESS_MODE_MASK) {
    case B_WRITE_ONLY:
        flags = O_WRONLY;
        break;
    case B_READ_WRITE:
        flags = O_RDWR;
        break;
    default:
        flags = O_RDONLY;
        break;
    }
    if (openMode & B_CREATE_FILE) {
        flags |= O_CREAT;
        if (openMode & B_FAIL_IF_EXISTS)
            flags |= O_EXCL;
    }
    if (openMode & B_ERASE_FILE)
        flags |= O_TRUNC;
    if (openMode & B_OPEN_AT_END)
        flags |= O_APPEND;
    return flags;
}

// Writes all of buffer, in as many calls as it takes.
ssize_t WriteFully(int fd, const off_t* position, const void* buffer, size_t size)
{
    const char* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < size) {
        ssize_t count = position != nullptr
            ? StorageSys::WriteAt(fd, *position + off_t(done), bytes + done, size - done)
            : StorageSys::Write(fd, bytes + done, size - done);
        if (count < 0)
            return done > 0 ? ssize_t(done) : count;
        if (count == 0)
            return done > 0 ? ssize_t(done) : ssize_t(B_IO_ERROR);
        done += size_t(count);
    }
    return ssize_t(done);
}

} // namespace

BFile::BFile()
    : mMode(0)
{
}

BFile::BFile(const char* path, uint32 openMode)
    : BFile()
{
    SetTo(path, openMode);
}

BFile::BFile(const entry_ref* ref, uint32 openMode)
    : BFile()
{
    SetTo(ref, openMode);
}

BFile::BFile(const BEntry* entry, uint32 openMode)
    : BFile()
{
    SetTo(entry, openMode);
}

BFile::BFile(const BDirectory* directory, const char* path, uint32 openMode)
    : BFile()
{
    SetTo(directory, path, openMode);
}

BFile::~BFile()
{
    BFile::Unset();
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
    Unset();
    BPath place(path);
    if (place.InitCheck() != B_OK) {
        SetStatus(place.InitCheck());
        return place.InitCheck();
    }
    // O_NONBLOCK keeps the open itself from waiting on a FIFO; it is
    // cleared again once the node is known to be a regular file.
    int fd = -1;
    status_t status = StorageSys::Open(place.Path(), OpenFlags(openMode) | O_NONBLOCK, 0666, &fd);
    if (status != B_OK) {
        SetStatus(status);
        return status;
    }
    struct stat info;
    status = StorageSys::FileStat(fd, &info);
    if (status == B_OK && S_ISDIR(info.st_mode))
        status = B_IS_A_DIRECTORY;
    else if (status == B_OK && !S_ISREG(info.st_mode))
        status = B_BAD_VALUE;
    if (status == B_OK)
        status = StorageSys::ClearNonBlocking(fd);
    if (status != B_OK) {
        StorageSys::Close(fd);
        SetStatus(status);
        return status;
    }
    Adopt(fd, place.Path());
    mMode = openMode;
    return B_OK;
}

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
    if (ref == nullptr) {
        Unset();
        SetStatus(B_BAD_VALUE);
        return B_BAD_VALUE;
    }
    return SetTo(ref->path(), openMode);
}

status_t BFile::SetTo(const BEntry* entry, uint32 openMode)
{
    BPath path;
    status_t status = entry == nullptr ? B_BAD_VALUE : entry->GetPath(&path);
    if (status != B_OK) {
        Unset();
        SetStatus(status);
        return status;
    }
    return SetTo(path.Path(), openMode);
}

status_t BFile::SetTo(const BDirectory* directory, const char* path, uint32 openMode)
{
    BPath place;
    status_t status = directory == nullptr || path == nullptr ? B_BAD_VALUE : directory->GetPathFor(path, &place);
    if (status != B_OK) {
        Unset();
        SetStatus(status);
        return status;
    }
    return SetTo(place.Path(), openMode);
}

void BFile::Unset()
{
    BNode::Unset();
    mMode = 0;
}

bool BFile::IsReadable() const
{
    uint32 access = mMode & B_ACCESS_MODE_MASK;
    return InitCheck() == B_OK && (access == B_READ_ONLY || access == B_READ_WRITE);
}

bool BFile::IsWritable() const
{
    uint32 access = mMode & B_ACCESS_MODE_MASK;
    return InitCheck() == B_OK && (access == B_WRITE_ONLY || access == B_READ_WRITE);
}

ssize_t BFile::Read(void* buffer, size_t size)
{
    if (InitCheck() != B_OK)
        return InitCheck();
    if (!IsReadable())
        return B_NOT_ALLOWED;
    return StorageSys::Read(Descriptor(), buffer, size);
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
    if (InitCheck() != B_OK)
        return InitCheck();
    if (!IsWritable())
        return B_NOT_ALLOWED;
    return WriteFully(Descriptor(), nullptr, buffer, size);
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
    if (InitCheck() != B_OK)
        return InitCheck();
    if (!IsReadable())
        return B_NOT_ALLOWED;
    if (position < 0)
        return B_BAD_VALUE;
    return StorageSys::ReadAt(Descriptor(), position, buffer, size);
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (InitCheck() != B_OK)
        return InitCheck();
    if (!IsWritable())
        return B_NOT_ALLOWED;
    if (position < 0)
        return B_BAD_VALUE;
    return WriteFully(Descriptor(), &position, buffer, size);
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
    if (InitCheck() != B_OK)
        return InitCheck();
    if (seekMode != SEEK_SET && seekMode != SEEK_CUR && seekMode != SEEK_END)
        return B_BAD_VALUE;
    off_t result = 0;
    status_t status = StorageSys::Seek(Descriptor(), position, int(seekMode), &result);
    return status == B_OK ? result : off_t(status);
}

off_t BFile::Position() const
{
    if (InitCheck() != B_OK)
        return InitCheck();
    off_t result = 0;
    status_t status = StorageSys::Seek(Descriptor(), 0, SEEK_CUR, &result);
    return status == B_OK ? result : off_t(status);
}

status_t BFile::GetSize(off_t* size) const
{
    if (size == nullptr)
        return B_BAD_VALUE;
    struct stat info;
    status_t status = GetStat(&info);
    if (status == B_OK)
        *size = info.st_size;
    return status;
}

status_t BFile::SetSize(off_t size)
{
    if (InitCheck() != B_OK)
        return InitCheck();
    if (size < 0)
        return B_BAD_VALUE;
    if (!IsWritable())
        return B_NOT_ALLOWED;
    return StorageSys::Truncate(Descriptor(), size);
}

/*
 * Represents a place in the file system by its cleaned path, whether or not anything exists there.
 * SetTo cleans the path, follows links if asked and requires the parent to be an existing
 * directory, storing the path only when all of that holds. The other methods test mStatus first,
 * and those that ask about the file query the system afresh, so an entry holds no open file and
 * its answers can change between calls.
 */
#include "platform/storage/Entry.h"

#include "platform/kernel/Errors.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/Path.h"
#include "platform/storage/StorageDefs.h"
#include "platform/storage/detail/Syscalls.h"

#include <cstring>

namespace {

// The longest chain of links followed, as the kernel's own limit.
constexpr int kMaxLinkHops = 40;

// Expects a cleaned absolute path: "/a/b" gives "/a", and "/a" gives "/" rather than an empty
// string.
std::string ParentOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Follows the links at path until it names something that is not a link
// (or nothing at all).
status_t Traverse(std::string* path)
{
    for (int hop = 0; hop < kMaxLinkHops; hop++) {
        struct stat info;
        // A failed lookup also ends the walk with success, because an entry may name something
        // that does not exist yet.
        if (StorageSys::LinkStat(path->c_str(), &info) != B_OK || !S_ISLNK(info.st_mode))
            return B_OK;
        char target[B_PATH_NAME_LENGTH];
        status_t status = StorageSys::ReadLink(path->c_str(), target, sizeof(target));
        if (status != B_OK)
            return status;
        // A relative target counts from the directory of the link, not the working directory:
        // /a/link holding "c" leads to /a/c.
        BPath next = target[0] == '/' ? BPath(target) : BPath(ParentOf(*path).c_str(), target);
        if (next.InitCheck() != B_OK)
            return next.InitCheck();
        *path = next.Path();
    }
    // Links that point at each other end up here instead of looping forever.
    return B_LINK_LIMIT;
}

} // namespace

BEntry::BEntry()
    : mStatus(B_NO_INIT)
{
}

BEntry::BEntry(const char* path, bool traverse)
    : mStatus(B_NO_INIT)
{
    SetTo(path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse)
    : mStatus(B_NO_INIT)
{
    SetTo(ref, traverse);
}

BEntry::BEntry(const BEntry& other) = default;
BEntry& BEntry::operator=(const BEntry& other) = default;
BEntry::~BEntry() = default;

status_t BEntry::InitCheck() const
{
    return mStatus;
}

status_t BEntry::SetTo(const char* path, bool traverse)
{
    Unset();
    BPath cleaned(path);
    if (cleaned.InitCheck() != B_OK) {
        mStatus = cleaned.InitCheck();
        return mStatus;
    }
    std::string place = cleaned.Path();
    if (traverse) {
        status_t status = Traverse(&place);
        if (status != B_OK) {
            mStatus = status;
            return mStatus;
        }
    }
    // Root has no parent to check.
    if (place != "/") {
        struct stat info;
        // Stat is used here rather than LinkStat so that a parent which is a link to a directory
        // is accepted. The last component itself is not required to exist.
        status_t status = StorageSys::Stat(ParentOf(place).c_str(), &info);
        if (status == B_OK && !S_ISDIR(info.st_mode))
            status = B_NOT_A_DIRECTORY;
        if (status != B_OK) {
            mStatus = status;
            return mStatus;
        }
    }
    mPath = std::move(place);
    mStatus = B_OK;
    return mStatus;
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
    if (ref == nullptr) {
        Unset();
        mStatus = B_BAD_VALUE;
        return mStatus;
    }
    return SetTo(ref->path(), traverse);
}

void BEntry::Unset()
{
    mPath.clear();
    mStatus = B_NO_INIT;
}

// Describes a link itself, not its target. The tests below build on this, so for a link to a
// directory IsSymLink is true and IsDirectory false, and a link to nothing still exists.
status_t BEntry::GetStat(struct stat* outStat) const
{
    if (mStatus != B_OK)
        return mStatus;
    if (outStat == nullptr)
        return B_BAD_VALUE;
    return StorageSys::LinkStat(mPath.c_str(), outStat);
}

bool BEntry::Exists() const
{
    struct stat info;
    return GetStat(&info) == B_OK;
}

bool BEntry::IsFile() const
{
    struct stat info;
    return GetStat(&info) == B_OK && S_ISREG(info.st_mode);
}

bool BEntry::IsDirectory() const
{
    struct stat info;
    return GetStat(&info) == B_OK && S_ISDIR(info.st_mode);
}

bool BEntry::IsSymLink() const
{
    struct stat info;
    return GetStat(&info) == B_OK && S_ISLNK(info.st_mode);
}

status_t BEntry::GetPath(BPath* path) const
{
    if (path == nullptr)
        return B_BAD_VALUE;
    if (mStatus != B_OK) {
        // Clears the caller's path so that an old value is not mistaken for the result.
        path->Unset();
        return mStatus;
    }
    return path->SetTo(mPath.c_str());
}

status_t BEntry::GetRef(entry_ref* ref) const
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    if (mStatus != B_OK)
        return mStatus;
    return ref->set_path(mPath.c_str());
}

status_t BEntry::GetName(char* buffer) const
{
    if (buffer == nullptr)
        return B_BAD_VALUE;
    if (mStatus != B_OK)
        return mStatus;
    // For "/a/b.txt" this points at "b.txt"; for root it is the empty string.
    const char* name = mPath.c_str() + mPath.rfind('/') + 1;
    size_t length = std::strlen(name);
    // The limit includes the terminator, which the copy below takes along.
    if (length >= size_t(B_FILE_NAME_LENGTH))
        return B_NAME_TOO_LONG;
    std::memcpy(buffer, name, length + 1);
    return B_OK;
}

status_t BEntry::GetParent(BEntry* parent) const
{
    if (parent == nullptr)
        return B_BAD_VALUE;
    BPath path;
    status_t status = GetPath(&path);
    if (status == B_OK)
        status = path.GetParent(&path);
    // The path is a local copy, so parent may be this same entry even though SetTo clears it
    // first.
    return status == B_OK ? parent->SetTo(path.Path()) : status;
}

status_t BEntry::Rename(const char* path, bool clobber)
{
    if (mStatus != B_OK)
        return mStatus;
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    // A relative name stays in the entry's own directory: renaming /a/x to "y" gives /a/y.
    BPath destination = path[0] == '/' ? BPath(path) : BPath(ParentOf(mPath).c_str(), path);
    if (destination.InitCheck() != B_OK)
        return destination.InitCheck();
    status_t status = StorageSys::Rename(mPath.c_str(), destination.Path(), !clobber);
    // The entry follows the file to its new place; after a failure it keeps naming the old one.
    if (status == B_OK)
        mPath = destination.Path();
    return status;
}

status_t BEntry::Remove()
{
    if (mStatus != B_OK)
        return mStatus;
    struct stat info;
    // The link itself is examined, so a link to a directory goes to Unlink and its target stays.
    // The entry keeps its path after removal and can name something created there later.
    status_t status = StorageSys::LinkStat(mPath.c_str(), &info);
    if (status != B_OK)
        return status;
    if (S_ISDIR(info.st_mode))
        return StorageSys::RemoveDirectory(mPath.c_str());
    return StorageSys::Unlink(mPath.c_str());
}

// Compares path text, not files, so two paths to one file differ. Entries that failed are equal
// only if their statuses match.
bool BEntry::operator==(const BEntry& other) const
{
    return mStatus == other.mStatus && mPath == other.mPath;
}

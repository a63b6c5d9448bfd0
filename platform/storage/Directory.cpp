/*
 * Keeps a directory as an open node plus its path, and reaches the entries below it by joining
 * names to that path. SetTo fills both; Unset drops them along with any listing in progress.
 * Lookup and creation turn their argument into a full path through GetPathFor, which also rejects
 * null arguments and an unset object, then leave the work to BEntry, BFile or the system layer.
 * GetNextEntry and GetNextRef share one stream and so one position, while CountEntries opens its
 * own.
 */
#include "platform/storage/Directory.h"

#include "platform/kernel/Errors.h"
#include "platform/storage/Entry.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/File.h"
#include "platform/storage/Path.h"
#include "platform/storage/detail/Syscalls.h"

#include <cstring>

struct BDirectory::Private {
    // Empty while the object is unset.
    std::string path;
    // Opened at the first GetNextEntry, closed by Rewind and Unset.
    DIR* stream = nullptr;

    // Clearing the pointer makes a second call harmless and tells GetNextEntry to open a new
    // stream.
    void CloseStream()
    {
        if (stream != nullptr)
            StorageSys::CloseDirectory(stream);
        stream = nullptr;
    }
};

namespace {

bool IsDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

} // namespace

BDirectory::BDirectory()
    : mPrivate(new Private)
{
}

// Delegating first makes mPrivate exist before SetTo, whose Unset dereferences it. A failure shows
// only in InitCheck.
BDirectory::BDirectory(const char* path)
    : BDirectory()
{
    SetTo(path);
}

BDirectory::BDirectory(const entry_ref* ref)
    : BDirectory()
{
    SetTo(ref);
}

BDirectory::BDirectory(const BEntry* entry)
    : BDirectory()
{
    SetTo(entry);
}

BDirectory::~BDirectory()
{
    // Must run before the delete, as it closes the stream held in mPrivate.
    BDirectory::Unset();
    delete mPrivate;
}

status_t BDirectory::SetTo(const char* path)
{
    Unset();
    status_t status = BNode::SetTo(path);
    if (status != B_OK)
        return status;
    struct stat info;
    status = GetStat(&info);
    if (status == B_OK && !S_ISDIR(info.st_mode))
        status = B_NOT_A_DIRECTORY;
    // Following links stores the target: if /tmp/link points to /data, the path kept is /data, and
    // changing the link later does not redirect names joined to it.
    BEntry entry(path, true);
    BPath place;
    if (status == B_OK)
        status = entry.GetPath(&place);
    if (status != B_OK) {
        // Unset comes first because it resets the node; the cause is then stored for InitCheck.
        Unset();
        SetStatus(status);
        return status;
    }
    mPrivate->path = place.Path();
    return B_OK;
}

status_t BDirectory::SetTo(const entry_ref* ref)
{
    if (ref == nullptr) {
        Unset();
        SetStatus(B_BAD_VALUE);
        return B_BAD_VALUE;
    }
    return SetTo(ref->path());
}

status_t BDirectory::SetTo(const BEntry* entry)
{
    BPath path;
    status_t status = entry == nullptr ? B_BAD_VALUE : entry->GetPath(&path);
    if (status != B_OK) {
        Unset();
        SetStatus(status);
        return status;
    }
    return SetTo(path.Path());
}

void BDirectory::Unset()
{
    mPrivate->CloseStream();
    mPrivate->path.clear();
    BNode::Unset();
}

status_t BDirectory::GetEntry(BEntry* entry) const
{
    if (entry == nullptr)
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    return entry->SetTo(mPrivate->path.c_str());
}

status_t BDirectory::GetPath(BPath* path) const
{
    if (path == nullptr)
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    return path->SetTo(mPrivate->path.c_str());
}

bool BDirectory::IsRootDirectory() const
{
    return InitCheck() == B_OK && mPrivate->path == "/";
}

// From /home/x, "a/b" gives /home/x/a/b, while "/etc" stays as it is, so the result may lie
// outside this directory.
status_t BDirectory::GetPathFor(const char* path, BPath* outPath) const
{
    if (path == nullptr || outPath == nullptr)
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    if (path[0] == '/')
        return outPath->SetTo(path);
    return outPath->SetTo(mPrivate->path.c_str(), path);
}

status_t BDirectory::FindEntry(const char* path, BEntry* entry, bool traverse) const
{
    if (entry == nullptr)
        return B_BAD_VALUE;
    BPath place;
    status_t status = GetPathFor(path, &place);
    if (status == B_OK)
        status = entry->SetTo(place.Path(), traverse);
    // BEntry accepts a missing last component if its parent exists, so existence needs its own
    // test. With traverse, a link to a missing file fails here; without it, the link itself
    // counts.
    if (status == B_OK && !entry->Exists())
        status = B_ENTRY_NOT_FOUND;
    if (status != B_OK)
        entry->Unset();
    return status;
}

bool BDirectory::Contains(const char* path) const
{
    BEntry entry;
    if (FindEntry(path, &entry) != B_OK)
        return false;
    // Being found is not enough: "../x" or an absolute path can exist outside this directory.
    return Contains(&entry);
}

bool BDirectory::Contains(const BEntry* entry) const
{
    if (entry == nullptr || InitCheck() != B_OK || !entry->Exists())
        return false;
    BPath place;
    if (entry->GetPath(&place) != B_OK)
        return false;
    // Compare canonical directories, so that a link into or out of this
    // directory does not decide the answer.
    BPath canonical(place.Path(), nullptr, true);
    std::string mine;
    if (canonical.InitCheck() != B_OK || StorageSys::RealPath(mPrivate->path.c_str(), &mine) != B_OK)
        return false;
    // The slash ends the prefix at a component boundary, so that /a/b does not claim /a/bc. Root
    // already ends in one.
    if (mine != "/")
        mine += '/';
    // The length test matters for root, where "/" matches the prefix "/" but is not inside itself.
    return std::strncmp(canonical.Path(), mine.c_str(), mine.size()) == 0 && std::strlen(canonical.Path()) > mine.size();
}

status_t BDirectory::CreateFile(const char* path, BFile* file, bool failIfExists)
{
    BPath place;
    status_t status = GetPathFor(path, &place);
    if (status != B_OK)
        return status;
    uint32 mode = B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE | (failIfExists ? uint32(B_FAIL_IF_EXISTS) : 0u);
    if (file != nullptr)
        return file->SetTo(place.Path(), mode);
    // With no object to fill, the file is opened in a temporary just to create or empty it.
    BFile created(place.Path(), mode);
    return created.InitCheck();
}

status_t BDirectory::CreateDirectory(const char* path, BDirectory* directory)
{
    BPath place;
    status_t status = GetPathFor(path, &place);
    if (status != B_OK)
        return status;
    status = StorageSys::MakeDirectory(place.Path(), 0777);
    if (status != B_OK)
        return status;
    // The directory exists by now, so an error from SetTo does not mean that nothing was created.
    return directory != nullptr ? directory->SetTo(place.Path()) : B_OK;
}

status_t BDirectory::GetNextEntry(BEntry* entry, bool traverse)
{
    if (entry == nullptr)
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    if (mPrivate->stream == nullptr) {
        status_t status = StorageSys::OpenDirectory(mPrivate->path.c_str(), &mPrivate->stream);
        if (status != B_OK)
            return status;
    }
    for (;;) {
        struct dirent* item = nullptr;
        status_t status = StorageSys::ReadDirectory(mPrivate->stream, &item);
        // The end of the listing arrives here too. The stream stays open, so starting over takes a
        // Rewind.
        if (status != B_OK) {
            entry->Unset();
            return status;
        }
        if (IsDotEntry(item->d_name))
            continue;
        BPath place(mPrivate->path.c_str(), item->d_name);
        if (place.InitCheck() != B_OK)
            continue;
        // The stream has already moved past this item. An error here, such as B_LINK_LIMIT with
        // traverse, therefore does not end the listing, and the next call goes on with the next
        // item.
        return entry->SetTo(place.Path(), traverse);
    }
}

// Links are not followed, so the ref names the link itself. Each success also advances
// GetNextEntry.
status_t BDirectory::GetNextRef(entry_ref* ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    BEntry entry;
    status_t status = GetNextEntry(&entry, false);
    if (status != B_OK)
        return status;
    return entry.GetRef(ref);
}

status_t BDirectory::Rewind()
{
    if (InitCheck() != B_OK)
        return InitCheck();
    // Closing is enough, since the next GetNextEntry opens a fresh stream.
    mPrivate->CloseStream();
    return B_OK;
}

// When the directory is unset or cannot be opened, the status code comes back in place of the
// count.
int32 BDirectory::CountEntries() const
{
    if (InitCheck() != B_OK)
        return InitCheck();
    DIR* stream = nullptr;
    status_t status = StorageSys::OpenDirectory(mPrivate->path.c_str(), &stream);
    if (status != B_OK)
        return status;
    int32 count = 0;
    struct dirent* item = nullptr;
    while (StorageSys::ReadDirectory(stream, &item) == B_OK) {
        if (!IsDotEntry(item->d_name))
            count++;
    }
    StorageSys::CloseDirectory(stream);
    return count;
}

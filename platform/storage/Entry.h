// BEntry: one entry of a directory, named by its absolute path. The entry
// need not exist: an entry whose directory exists is valid (InitCheck gives
// B_OK) and Exists() tells whether the entry itself is there, so an entry
// can name a file before it is created or after it is removed.
//
// A symbolic link is followed only when traverse is asked for; otherwise
// the entry is the link itself. An entry is used by one thread at a time.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <string>
#include <sys/stat.h>

class BPath;
struct entry_ref;

class BEntry {
public:
    // An unset entry: InitCheck gives B_NO_INIT.
    BEntry();
    explicit BEntry(const char* path, bool traverse = false);
    explicit BEntry(const entry_ref* ref, bool traverse = false);
    BEntry(const BEntry& other);
    BEntry& operator=(const BEntry& other);
    virtual ~BEntry();

    // B_OK when the directory holding the entry exists; the failure of the
    // last SetTo otherwise (B_ENTRY_NOT_FOUND when that directory is
    // missing, B_LINK_LIMIT for a loop of links when traversing).
    status_t InitCheck() const;

    status_t SetTo(const char* path, bool traverse = false);
    status_t SetTo(const entry_ref* ref, bool traverse = false);
    void Unset();

    // Whether something (a file, a directory, a link) is at the entry.
    bool Exists() const;
    // Kinds of the entry itself: a link is neither a file nor a directory.
    bool IsFile() const;
    bool IsDirectory() const;
    bool IsSymLink() const;
    // lstat of the entry.
    status_t GetStat(struct stat* outStat) const;

    status_t GetPath(BPath* path) const;
    status_t GetRef(entry_ref* ref) const;
    // The entry's name into a buffer of at least B_FILE_NAME_LENGTH bytes.
    status_t GetName(char* buffer) const;
    // The directory that holds the entry; B_ENTRY_NOT_FOUND for the root.
    status_t GetParent(BEntry* parent) const;

    // Renames or moves the entry. A relative path is taken from the entry's
    // directory. Without clobber an existing entry at the destination gives
    // B_FILE_EXISTS. On success this object names the new place.
    status_t Rename(const char* path, bool clobber = false);
    // Removes the entry (an empty directory too). The object stays set to
    // the place, which then no longer exists.
    status_t Remove();

    bool operator==(const BEntry& other) const;
    bool operator!=(const BEntry& other) const { return !(*this == other); }

private:
    std::string mPath;
    status_t mStatus;
};

// BDirectory: a directory, for making files and directories in it, asking
// whether it holds an entry, and going through its entries.
//
// Paths given to a directory are taken relative to it unless they are
// absolute. Iteration skips "." and ".." and gives entries in the file
// system's order. A directory object is used by one thread at a time.

#pragma once

#include "platform/storage/Node.h"

#include <string>

class BEntry;
class BFile;
class BPath;
struct entry_ref;

class BDirectory : public BNode {
public:
    // An unset directory: InitCheck gives B_NO_INIT.
    BDirectory();
    explicit BDirectory(const char* path);
    explicit BDirectory(const entry_ref* ref);
    explicit BDirectory(const BEntry* entry);
    ~BDirectory() override;

    // B_OK when the path names an existing directory (links followed);
    // B_ENTRY_NOT_FOUND, B_NOT_A_DIRECTORY otherwise. A failure leaves the
    // object unset.
    status_t SetTo(const char* path);
    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const BEntry* entry);
    void Unset() override;

    // The directory's own entry and path.
    status_t GetEntry(BEntry* entry) const;
    status_t GetPath(BPath* path) const;
    bool IsRootDirectory() const;

    // The path that path names from this directory.
    status_t GetPathFor(const char* path, BPath* outPath) const;
    // The entry at path, which must exist.
    status_t FindEntry(const char* path, BEntry* entry, bool traverse = false) const;
    // Whether an entry exists at path and lies inside this directory, at any
    // depth.
    bool Contains(const char* path) const;
    bool Contains(const BEntry* entry) const;

    // Creates the file at path, or with failIfExists gives B_FILE_EXISTS
    // when there is one; an existing file is emptied. The file is opened
    // for reading and writing into *file when file is not null.
    status_t CreateFile(const char* path, BFile* file, bool failIfExists = false);
    // Creates the directory at path (B_FILE_EXISTS when there is an entry)
    // and sets *directory to it when directory is not null.
    status_t CreateDirectory(const char* path, BDirectory* directory);

    // The next entry, B_ENTRY_NOT_FOUND after the last.
    status_t GetNextEntry(BEntry* entry, bool traverse = false);
    status_t GetNextRef(entry_ref* ref);
    status_t Rewind();
    // The number of entries; the iteration is not disturbed.
    int32 CountEntries() const;

private:
    struct Private;
    Private* mPrivate;
};

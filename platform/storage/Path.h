// BPath: an absolute path string, the storage kit's way of naming a file
// or directory by its place in the file system.
//
// A path set from a relative string is made absolute against the working
// directory at the time it is set. A path never ends in "/" (but the root,
// "/") and never holds an empty component. Components "." and ".." are
// resolved through the file system, as are symbolic links when
// normalisation is asked for; the directory that holds the leaf must then
// exist. A path object is used by one thread at a time.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <string>

class BEntry;
struct entry_ref;

class BPath {
public:
    // An unset path: InitCheck gives B_NO_INIT and Path() null.
    BPath();
    BPath(const char* path, const char* leaf = nullptr, bool normalize = false);
    explicit BPath(const BEntry* entry);
    explicit BPath(const entry_ref* ref);
    BPath(const BPath& other);
    BPath& operator=(const BPath& other);
    ~BPath();

    // B_OK when the path is set, the error of the last SetTo otherwise.
    status_t InitCheck() const;

    // Sets the path to path, with leaf (a relative path) appended when
    // given. An absolute leaf gives B_BAD_VALUE. A failure leaves the path
    // unset.
    status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
    status_t SetTo(const BEntry* entry);
    status_t SetTo(const entry_ref* ref);
    // Appends a relative path. On failure the path is left as it was.
    status_t Append(const char* path, bool normalize = false);
    void Unset();

    // The whole path, valid while this object lives and is not changed; null
    // when unset.
    const char* Path() const;
    // The last component ("" for the root); null when unset.
    const char* Leaf() const;
    // The directory that holds this path. B_ENTRY_NOT_FOUND for the root.
    status_t GetParent(BPath* parent) const;

    bool operator==(const BPath& other) const;
    bool operator==(const char* path) const;

private:
    std::string mPath;
    status_t mStatus;
};

// A reference to a file or directory: on Linux, an owned absolute path.
// File panels, the roster and the application information hand them out;
// entries, paths and files are made from them. The entry need not exist.
//
// A plain value: copy it freely; one object is used by one thread at a time.

#pragma once

#include "platform/kernel/Errors.h"

struct entry_ref {
    entry_ref();
    // Same as set_path(path); an unusable path leaves the reference unset.
    explicit entry_ref(const char* path);
    entry_ref(const entry_ref& other);
    entry_ref& operator=(const entry_ref& other);
    ~entry_ref();

    // Makes the reference name path. A relative path is taken from the
    // working directory; repeated and trailing slashes are dropped, nothing
    // else is changed (no symbolic link is followed). A null or empty path
    // unsets the reference and gives B_OK; B_NO_MEMORY, or B_ENTRY_NOT_FOUND
    // when a relative path cannot be resolved, leave it as it was.
    status_t set_path(const char* path);

    // The absolute path, or null when unset.
    const char* path() const { return mPath; }

    bool operator==(const entry_ref& other) const;
    bool operator!=(const entry_ref& other) const { return !(*this == other); }

    // The leaf: the path's last component ("/" for the root), pointing into
    // the path; null when unset. Read it, never assign it.
    const char* name;

private:
    char* mPath;
};

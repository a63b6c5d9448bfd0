// The file panel's directory reader: a thread that lists one directory and
// hands its entries over in batches, each sorted in the panel's order, so
// that the panel merges every batch in one step. Entry kinds come from the
// directory itself where it says them; sizes and dates from statx with only
// those fields asked for; no file is ever opened unless a filter wants a
// node; a filter is told each file's type from its type attribute or its
// name. Entries that vanish while being read, and links that lead nowhere
// or round in a loop, are skipped.
//
// The reader is made and destroyed on one thread (the panel's); its
// callbacks run on the reading thread. Destroying it stops the reading and
// waits for the thread, so no callback runs after the destructor returns.

#pragma once

#include "platform/kernel/Errors.h"
#include "platform/kernel/SupportDefs.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class BRefFilter;

namespace zevrin::mime {
class GlobTable;
}

namespace zevrin::panel {

struct Entry {
    std::string name; // the bytes as the directory holds them
    bool directory = false; // the entry, or the target of its link
    bool link = false;
    int64 size = 0;
    int64 modified = 0; // seconds since 1970
};

// Folders first, then names compared as people expect: without case, and
// runs of digits by their value ("file2" before "file10"); the bytes
// decide between names that are otherwise equal.
bool ComesBefore(const Entry& a, const Entry& b);
int CompareNames(const std::string& a, const std::string& b);

struct ReadResult {
    std::vector<Entry> entries; // sorted with ComesBefore
    bool done = false; // the last batch of the listing
    status_t error = B_OK; // with done: why the directory could not be read
    // Changes seen after the listing, while following the directory:
    // entries then replace those of the same name, removed names go, and
    // gone says that the directory itself was removed or moved away.
    bool update = false;
    std::vector<std::string> removed;
    bool gone = false;
};

class Reader {
public:
    using Deliver = std::function<void(ReadResult&&)>;

    // Starts reading path at once. filter may be null; it is called on
    // the reading thread. With follow, the directory is watched (inotify)
    // from before the listing on, and changes are delivered as updates
    // until the reader is destroyed.
    Reader(std::string path, bool showHidden, BRefFilter* filter, bool follow, Deliver deliver);
    ~Reader();

    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

private:
    void Run();
    void Follow();
    bool Accept(int dirFd, Entry& entry);
    bool Listed(const char* name) const;

    std::string mPath;
    bool mShowHidden;
    BRefFilter* mFilter;
    // The file-name patterns, read on the reading thread when a filter
    // first wants a type.
    std::shared_ptr<const zevrin::mime::GlobTable> mGlobs;
    Deliver mDeliver;
    bool mFollow;
    std::atomic<bool> mCancelled { false };
    int mWatch = -1;
    int mWake[2] = { -1, -1 }; // written to by the destructor
    std::thread mThread;
};

// The bytes of a name made valid UTF-8 for showing: each byte that starts
// no well-formed sequence becomes U+FFFD.
std::string DisplayName(const std::string& name);

}

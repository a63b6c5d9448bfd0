#include "platform/storage/detail/PanelReader.h"

#include "platform/kernel/Errors.h"
#include "platform/kernel/OS.h"
#include "platform/kernel/detail/System.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/FilePanel.h"
#include "platform/storage/Node.h"
#include "platform/storage/NodeInfo.h"
#include "platform/storage/StorageDefs.h"
#include "platform/storage/detail/MimeDatabase.h"
#include "platform/storage/detail/Syscalls.h"
#include "platform/text/Utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>

namespace zevrin::panel {

namespace {

    // The first batch is small so that the first screen comes quickly; later
    // ones grow, so a huge directory is merged in few steps. A batch also goes
    // out once it has waited this long, so a slow disk still shows progress.
    constexpr size_t kFirstBatch = 64;
    constexpr size_t kLargestBatch = 8192;
    constexpr bigtime_t kBatchDelay = 50000;

    char Lower(char c)
    {
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }

    bool IsDigit(char c)
    {
        return c >= '0' && c <= '9';
    }

}

int CompareNames(const std::string& a, const std::string& b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Compare the runs by value: skip leading zeros, then the
            // longer run is the larger number, then digit by digit.
            size_t startA = i;
            size_t startB = j;
            while (startA < a.size() && a[startA] == '0')
                startA++;
            while (startB < b.size() && b[startB] == '0')
                startB++;
            size_t endA = startA;
            size_t endB = startB;
            while (endA < a.size() && IsDigit(a[endA]))
                endA++;
            while (endB < b.size() && IsDigit(b[endB]))
                endB++;
            if (endA - startA != endB - startB)
                return endA - startA < endB - startB ? -1 : 1;
            for (size_t k = 0; k < endA - startA; k++) {
                if (a[startA + k] != b[startB + k])
                    return a[startA + k] < b[startB + k] ? -1 : 1;
            }
            i = endA;
            j = endB;
            continue;
        }
        unsigned char ca = static_cast<unsigned char>(Lower(a[i]));
        unsigned char cb = static_cast<unsigned char>(Lower(b[j]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        i++;
        j++;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

bool ComesBefore(const Entry& a, const Entry& b)
{
    if (a.directory != b.directory)
        return a.directory;
    return CompareNames(a.name, b.name) < 0;
}

std::string DisplayName(const std::string& name)
{
    std::string shown;
    shown.reserve(name.size());
    const char* cursor = name.data();
    const char* end = name.data() + name.size();
    while (cursor < end) {
        const char* start = cursor;
        uint32 code = zevrin::text::DecodeUtf8(cursor, end);
        if (code != zevrin::text::kReplacementCharacter || (cursor - start == 3 && uint8(start[0]) == 0xEF)) {
            shown.append(start, size_t(cursor - start));
            continue;
        }
        shown.append("\xEF\xBF\xBD");
    }
    return shown;
}

Reader::Reader(std::string path, bool showHidden, BRefFilter* filter, bool follow, Deliver deliver)
    : mPath(std::move(path))
    , mShowHidden(showHidden)
    , mFilter(filter)
    , mDeliver(std::move(deliver))
    , mFollow(follow)
{
    // Watch before listing, so that nothing changing meanwhile is missed;
    // an update for an entry already listed just replaces it. Without a
    // watch (no inotify, too many watches) the panel still lists.
    if (mFollow && (detail::OpenPipe(mWake) != B_OK || StorageSys::WatchDirectory(mPath.c_str(), &mWatch) != B_OK))
        mFollow = false;
    mThread = std::thread([this] { Run(); });
}

Reader::~Reader()
{
    mCancelled = true;
    if (mWake[1] >= 0) {
        char wake = 1;
        detail::WriteDescriptor(mWake[1], &wake, 1);
    }
    if (mThread.joinable())
        mThread.join();
    for (int fd : { mWatch, mWake[0], mWake[1] }) {
        if (fd >= 0)
            detail::CloseDescriptor(fd);
    }
}

bool Reader::Listed(const char* name) const
{
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
        return false;
    return name[0] != '.' || mShowHidden;
}

void Reader::Follow()
{
    // inotify_event records, aligned for the header they start with.
    alignas(struct inotify_event) char buffer[16384];
    while (!mCancelled) {
        int fds[2] = { mWatch, mWake[0] };
        bool ready[2] = { false, false };
        if (detail::WaitForReadable(fds, ready, 2) != B_OK || ready[1] || mCancelled)
            return;
        ssize_t length = detail::ReadDescriptor(mWatch, buffer, sizeof buffer);
        if (length == B_WOULD_BLOCK)
            continue;
        if (length <= 0)
            return;
        ReadResult update;
        update.update = true;
        // Opened for each round of events only (see Run); a directory that
        // no longer opens has gone.
        int dirFd = -1;
        if (StorageSys::Open(mPath.c_str(), O_RDONLY | O_DIRECTORY, 0, &dirFd) != B_OK) {
            update.gone = true;
            mDeliver(std::move(update));
            return;
        }
        for (size_t offset = 0; offset + sizeof(struct inotify_event) <= size_t(length);) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + offset);
            size_t size = sizeof(struct inotify_event) + event->len;
            if (offset + size > size_t(length))
                break;
            offset += size;
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                update.gone = true;
                continue;
            }
            if (event->len == 0 || event->name[0] == '\0')
                continue;
            std::string name(event->name, strnlen(event->name, event->len));
            if (!Listed(name.c_str()))
                continue;
            Entry entry;
            entry.name = name;
            struct statx own { };
            if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0
                || StorageSys::StatAt(dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &own) != B_OK) {
                update.removed.push_back(name);
                std::erase_if(update.entries, [&](const Entry& earlier) { return earlier.name == name; });
                continue;
            }
            entry.link = S_ISLNK(own.stx_mode);
            // A change that the filter now refuses takes the entry away; one
            // reported twice in a round (made, then written) counts once.
            update.removed.push_back(name);
            std::erase_if(update.entries, [&](const Entry& earlier) { return earlier.name == name; });
            if (Accept(dirFd, entry))
                update.entries.push_back(std::move(entry));
        }
        StorageSys::Close(dirFd);
        std::sort(update.entries.begin(), update.entries.end(), ComesBefore);
        bool gone = update.gone;
        mDeliver(std::move(update));
        if (gone)
            return;
    }
}

bool Reader::Accept(int dirFd, Entry& entry)
{
    struct statx status { };
    // Follow links so that a link to a folder lists as a folder; a link
    // that leads nowhere, or round in a loop, fails here and is skipped.
    if (StorageSys::StatAt(dirFd, entry.name.c_str(), 0, STATX_TYPE | STATX_SIZE | STATX_MTIME, &status) != B_OK)
        return false;
    entry.directory = S_ISDIR(status.stx_mode);
    entry.size = int64(status.stx_size);
    entry.modified = int64(status.stx_mtime.tv_sec);
    if (mFilter == nullptr)
        return true;
    std::string full = mPath == "/" ? "/" + entry.name : mPath + "/" + entry.name;
    entry_ref ref(full.c_str());
    BNode node(&ref);
    struct stat st { };
    if (node.GetStat(&st) != B_OK)
        return false;
    // The type the file says it has, else the one its name suggests; the
    // content is never read, so listing stays as fast as the directory.
    char type[B_MIME_TYPE_LENGTH] = "";
    if (entry.directory) {
        std::snprintf(type, sizeof type, "inode/directory");
    } else if (BNodeInfo info(&node); info.GetType(type) != B_OK || type[0] == '\0') {
        if (mGlobs == nullptr)
            mGlobs = zevrin::mime::GlobTable::Current();
        std::string guessed = mGlobs->TypeOf(entry.name);
        std::snprintf(type, sizeof type, "%s", guessed.empty() ? "application/octet-stream" : guessed.c_str());
    }
    return mFilter->Filter(&ref, &node, &st, type);
}

void Reader::Run()
{
    DIR* dir = nullptr;
    status_t status = StorageSys::OpenDirectory(mPath.c_str(), &dir);
    if (status != B_OK) {
        ReadResult result;
        result.done = true;
        result.error = status;
        mDeliver(std::move(result));
        return;
    }
    int dirFd = ::dirfd(dir);
    ReadResult batch;
    size_t batchSize = kFirstBatch;
    bigtime_t batchStart = system_time();
    auto flush = [&](bool done) {
        std::sort(batch.entries.begin(), batch.entries.end(), ComesBefore);
        batch.done = done;
        mDeliver(std::move(batch));
        batch = ReadResult();
        batchSize = std::min(batchSize * 4, kLargestBatch);
        batchStart = system_time();
    };
    struct dirent* item = nullptr;
    while (!mCancelled && (status = StorageSys::ReadDirectory(dir, &item)) == B_OK) {
        const char* name = item->d_name;
        if (!Listed(name))
            continue;
        Entry entry;
        entry.name = name;
        entry.link = item->d_type == DT_LNK;
        if (item->d_type == DT_UNKNOWN) {
            struct statx own { };
            if (StorageSys::StatAt(dirFd, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE, &own) != B_OK)
                continue;
            entry.link = S_ISLNK(own.stx_mode);
        }
        if (!Accept(dirFd, entry))
            continue;
        batch.entries.push_back(std::move(entry));
        if (batch.entries.size() >= batchSize || system_time() - batchStart >= kBatchDelay)
            flush(false);
    }
    if (mCancelled) {
        StorageSys::CloseDirectory(dir);
        return;
    }
    if (status != B_ENTRY_NOT_FOUND && status != B_OK)
        batch.error = status;
    flush(true);
    // An open directory would keep the kernel from reporting its removal.
    StorageSys::CloseDirectory(dir);
    if (mFollow)
        Follow();
}

}

/*
 * Turns path strings into one absolute, cleaned form and takes that form apart again. The
 * constructors call SetTo, whose string overload joins path and leaf and runs them through
 * CleanPath, which touches the file system only where text alone cannot give the answer. mPath
 * means something only while mStatus is B_OK. Leaf and GetParent rely on the cleaned form and do
 * no checks of their own on the text.
 */
#include "platform/storage/Path.h"

#include "platform/kernel/Errors.h"
#include "platform/storage/Entry.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/StorageDefs.h"
#include "platform/storage/detail/Syscalls.h"

#include <cstring>
#include <vector>

namespace {

// Splits an absolute path into its non-empty components and says whether
// any of them is "." or "..", which only the file system can resolve: a
// ".." after a symbolic link leads to the link target's parent, so a purely
// textual clean-up would name another directory.
bool SplitComponents(const std::string& path, std::vector<std::string>* components)
{
    bool hasDots = false;
    size_t start = 0;
    // For "/a//b" the pieces are empty, "a", empty and "b"; the empty ones are dropped. After the
    // last piece start is one past the size, which ends the loop.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start) {
            components->emplace_back(path, start, end - start);
            if (components->back() == "." || components->back() == "..")
                hasDots = true;
        }
        start = end + 1;
    }
    return hasDots;
}

// Joins just the first count components, so that CleanPath can leave the leaf off. None at all
// gives the root.
std::string JoinComponents(const std::vector<std::string>& components, size_t count)
{
    if (count == 0)
        return "/";
    std::string joined;
    for (size_t i = 0; i < count; i++) {
        joined += '/';
        joined += components[i];
    }
    return joined;
}

// Turns any path into the kit's form: absolute, without empty components
// or a trailing "/", with "." and ".." resolved. With normalize, symbolic
// links in the directory part are resolved too; the leaf is kept as it is,
// so that a path to a link still names the link.
status_t CleanPath(const char* path, bool normalize, std::string* outPath)
{
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    std::string absolute;
    if (path[0] != '/') {
        status_t status = StorageSys::GetWorkingDirectory(&absolute);
        if (status != B_OK)
            return status;
        // A working directory of "/" makes a double slash here, which the split removes.
        absolute += '/';
    }
    absolute += path;
    // Measured before the clean-up, so repeated slashes and dots count towards the limit.
    if (absolute.size() >= size_t(B_PATH_NAME_LENGTH))
        return B_NAME_TOO_LONG;

    std::vector<std::string> components;
    bool hasDots = SplitComponents(absolute, &components);
    // This way is purely textual, so the path need not exist.
    if (!normalize && !hasDots) {
        *outPath = JoinComponents(components, components.size());
        return B_OK;
    }
    if (components.empty()) {
        outPath->assign(1, '/');
        return B_OK;
    }
    const std::string& leaf = components.back();
    // Such a leaf is no name that could be kept, so the whole path is resolved and has to exist.
    if (leaf == "." || leaf == "..")
        return StorageSys::RealPath(JoinComponents(components, components.size()).c_str(), outPath);

    std::string directory;
    // Only the directory is looked up, so the leaf itself may be missing. For "/tmp/../etc/x" it
    // is "/tmp/../etc" that is resolved, and "x" is put back behind the result.
    status_t status = StorageSys::RealPath(JoinComponents(components, components.size() - 1).c_str(), &directory);
    if (status != B_OK)
        return status;
    // The root already ends in a slash; adding another would give "//x".
    if (directory.back() != '/')
        directory += '/';
    *outPath = directory + leaf;
    return B_OK;
}

} // namespace

BPath::BPath()
    : mStatus(B_NO_INIT)
{
}

BPath::BPath(const char* path, const char* leaf, bool normalize)
    : mStatus(B_NO_INIT)
{
    SetTo(path, leaf, normalize);
}

BPath::BPath(const BEntry* entry)
    : mStatus(B_NO_INIT)
{
    SetTo(entry);
}

BPath::BPath(const entry_ref* ref)
    : mStatus(B_NO_INIT)
{
    SetTo(ref);
}

BPath::BPath(const BPath& other) = default;
BPath& BPath::operator=(const BPath& other) = default;
BPath::~BPath() = default;

status_t BPath::InitCheck() const
{
    return mStatus;
}

status_t BPath::SetTo(const char* path, const char* leaf, bool normalize)
{
    Unset();
    if (path == nullptr) {
        mStatus = B_BAD_VALUE;
        return mStatus;
    }
    std::string whole = path;
    if (leaf != nullptr && leaf[0] != '\0') {
        // Tested before joining, because the split would quietly turn "/a" and "/b" into "/a/b".
        if (leaf[0] == '/') {
            mStatus = B_BAD_VALUE;
            return mStatus;
        }
        whole += '/';
        whole += leaf;
    }
    std::string cleaned;
    mStatus = CleanPath(whole.c_str(), normalize, &cleaned);
    if (mStatus == B_OK)
        mPath = std::move(cleaned);
    return mStatus;
}

status_t BPath::SetTo(const BEntry* entry)
{
    Unset();
    if (entry == nullptr) {
        mStatus = B_BAD_VALUE;
        return mStatus;
    }
    // The entry fills in this very object; its result is then stored as the status.
    mStatus = entry->GetPath(this);
    return mStatus;
}

status_t BPath::SetTo(const entry_ref* ref)
{
    Unset();
    if (ref == nullptr || ref->path() == nullptr) {
        mStatus = B_BAD_VALUE;
        return mStatus;
    }
    return SetTo(ref->path());
}

status_t BPath::Append(const char* path, bool normalize)
{
    if (mStatus != B_OK)
        return mStatus;
    // Nothing to append is a success and leaves the path as it is, even when normalize is set.
    if (path == nullptr || path[0] == '\0')
        return B_OK;
    // Built in a second object because SetTo clears its own string before it reads its arguments,
    // and mPath is one of them here.
    BPath appended(mPath.c_str(), path, normalize);
    if (appended.InitCheck() != B_OK)
        return appended.InitCheck();
    *this = appended;
    return B_OK;
}

void BPath::Unset()
{
    mPath.clear();
    mStatus = B_NO_INIT;
}

const char* BPath::Path() const
{
    return mStatus == B_OK ? mPath.c_str() : nullptr;
}

const char* BPath::Leaf() const
{
    if (mStatus != B_OK)
        return nullptr;
    // A set path is absolute, so a slash is always found. In "/a/bc" it is at 2 and the leaf
    // starts at 3; for "/" the result is the empty string at the end.
    return mPath.c_str() + mPath.rfind('/') + 1;
}

status_t BPath::GetParent(BPath* parent) const
{
    if (parent == nullptr)
        return B_BAD_VALUE;
    if (mStatus != B_OK)
        return mStatus;
    if (mPath == "/")
        return B_ENTRY_NOT_FOUND;
    size_t slash = mPath.rfind('/');
    // "/a/b" gives "/a", while "/a" has its slash at 0 and gives "/". The string is complete
    // before parent is changed, so parent may be this object.
    std::string directory = slash == 0 ? std::string("/") : mPath.substr(0, slash);
    parent->mPath = std::move(directory);
    parent->mStatus = B_OK;
    return B_OK;
}

bool BPath::operator==(const BPath& other) const
{
    // Two unset paths are equal only if they are unset for the same reason, as the status is
    // compared too.
    return mStatus == other.mStatus && mPath == other.mPath;
}

bool BPath::operator==(const char* path) const
{
    const char* mine = Path();
    // A null string equals an unset path and nothing else.
    if (mine == nullptr || path == nullptr)
        return mine == path;
    return std::strcmp(mine, path) == 0;
}

/*
 * Maps attribute names onto Linux extended attributes and holds a node as a path plus, where it
 * could be opened, a descriptor. The SetTo overloads end in the one that takes a path, which
 * resolves it, opens it and passes both to Adopt; until that succeeds mStatus turns the other
 * calls away. Attribute calls translate the name first, then give mFd and mPath together to
 * StorageSys, so a node with mFd at -1 still works by path. Reads and writes at a later offset
 * work on a full copy of the value from ReadWholeAttribute. GetNextAttrName lists the names once
 * and walks that snapshot until RewindAttrs or Unset drops it.
 */
#include "platform/storage/Node.h"

#include "platform/kernel/Errors.h"
#include "platform/storage/Entry.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/Path.h"
#include "platform/storage/StorageDefs.h"
#include "platform/storage/detail/Syscalls.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>

namespace {

constexpr const char kFileTypeName[] = "SYS:TYPE";
constexpr const char kUserPrefix[] = "user.";
constexpr const char kFileTypeAttribute[] = "user.mime_type";
constexpr const char kTypePrefix[] = "user.zevrin.type.";

// The bits of a mode that GetPermissions and SetPermissions deal in.
constexpr mode_t kPermissionBits = 07777;

// Linux keeps no attribute value longer than this.
constexpr size_t kMaxAttributeSize = 65536;

bool IsFileType(const char* name)
{
    return std::strcmp(name, kFileTypeName) == 0;
}

// The extended attribute that holds a kit attribute, or an empty string for
// a name the kit does not accept.
std::string AttributeName(const char* name)
{
    // The terminator has to fit in B_ATTR_NAME_LENGTH bytes as well, so a name of exactly that
    // length is refused.
    if (name == nullptr || name[0] == '\0' || std::strlen(name) >= size_t(B_ATTR_NAME_LENGTH))
        return std::string();
    if (IsFileType(name))
        return kFileTypeAttribute;
    // "color" becomes "user.color"; "zevrin.type.color" would become the very attribute that holds
    // the type of "color", and is refused below.
    std::string full = std::string(kUserPrefix) + name;
    // Names under the type prefix would be taken for type records.
    if (full.compare(0, sizeof(kTypePrefix) - 1, kTypePrefix) == 0)
        return std::string();
    return full;
}

// Expects a name that AttributeName has accepted, so never null, and not the file type, which has
// no type record.
std::string TypeAttributeName(const char* name)
{
    return std::string(kTypePrefix) + name;
}

} // namespace

BNode::BNode()
    : mFd(-1)
    , mStatus(B_NO_INIT)
    , mAttrCursor(0)
    , mAttrsListed(false)
{
}

BNode::BNode(const char* path)
    : BNode()
{
    SetTo(path);
}

BNode::BNode(const entry_ref* ref)
    : BNode()
{
    SetTo(ref);
}

BNode::BNode(const BEntry* entry)
    : BNode()
{
    SetTo(entry);
}

BNode::~BNode()
{
    // Virtual dispatch stops at this class during destruction, so an override of Unset in a
    // derived class does not run from here.
    BNode::Unset();
}

status_t BNode::InitCheck() const
{
    return mStatus;
}

status_t BNode::SetTo(const char* path)
{
    Unset();
    BEntry entry(path, true);
    BPath place;
    status_t status = entry.GetPath(&place);
    // GetPath can succeed for an entry that is not there, so existence is asked separately.
    if (status == B_OK && !entry.Exists())
        status = B_ENTRY_NOT_FOUND;
    if (status != B_OK) {
        mStatus = status;
        return mStatus;
    }
    // Without O_NONBLOCK opening a FIFO would wait for a writer. A node that
    // cannot be opened for reading keeps its attributes reachable by path.
    int fd = -1;
    status = StorageSys::Open(place.Path(), O_RDONLY | O_NONBLOCK, 0, &fd);
    if (status != B_OK && status != B_PERMISSION_DENIED) {
        mStatus = status;
        return mStatus;
    }
    // On B_PERMISSION_DENIED the node is still valid, with -1 as its descriptor: GetStat then goes
    // by path, while Sync refuses.
    Adopt(status == B_OK ? fd : -1, place.Path());
    return mStatus;
}

status_t BNode::SetTo(const entry_ref* ref)
{
    if (ref == nullptr) {
        Unset();
        mStatus = B_BAD_VALUE;
        return mStatus;
    }
    return SetTo(ref->path());
}

status_t BNode::SetTo(const BEntry* entry)
{
    BPath path;
    status_t status = entry == nullptr ? B_BAD_VALUE : entry->GetPath(&path);
    if (status != B_OK) {
        Unset();
        mStatus = status;
        return mStatus;
    }
    return SetTo(path.Path());
}

// Can be called repeatedly: mFd is -1 after the first close, so no descriptor is closed twice. The
// listed names go too, or the next node would hand out those of the last one.
void BNode::Unset()
{
    if (mFd >= 0)
        StorageSys::Close(mFd);
    mFd = -1;
    mPath.clear();
    mStatus = B_NO_INIT;
    mAttrNames.clear();
    mAttrCursor = 0;
    mAttrsListed = false;
}

// Overwrites mFd without closing it, so Unset must have run before, as it has in SetTo. From here
// the node owns fd and closes it in Unset; -1 means there is none.
void BNode::Adopt(int fd, std::string path)
{
    mFd = fd;
    mPath = std::move(path);
    mStatus = B_OK;
}

status_t BNode::GetStat(struct stat* outStat) const
{
    if (mStatus != B_OK)
        return mStatus;
    if (outStat == nullptr)
        return B_BAD_VALUE;
    // Through the descriptor the answer is about the node that was opened, even if its path has
    // since been renamed or replaced.
    if (mFd >= 0)
        return StorageSys::FileStat(mFd, outStat);
    return StorageSys::Stat(mPath.c_str(), outStat);
}

// Asks for the size with a null buffer, then reads into a buffer of that size. B_BAD_VALUE from
// the second call is taken to mean that the value outgrew the buffer and starts another round;
// other errors are returned at once. After four such rounds the result is B_BUSY.
status_t BNode::ReadWholeAttribute(const std::string& name, std::vector<char>* value) const
{
    // The value may change size between asking and reading; ask again then.
    for (int attempt = 0; attempt < 4; attempt++) {
        ssize_t size = StorageSys::GetAttribute(mFd, mPath.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            return status_t(size);
        value->resize(size_t(size));
        ssize_t got = StorageSys::GetAttribute(mFd, mPath.c_str(), name.c_str(), value->data(), value->size());
        if (got >= 0) {
            // The value may have shrunk since its size was asked, so the unused tail is cut off.
            value->resize(size_t(got));
            return B_OK;
        }
        if (got != B_BAD_VALUE)
            return status_t(got);
    }
    return B_BUSY;
}

status_t BNode::GetPermissions(mode_t* permissions) const
{
    if (permissions == nullptr)
        return B_BAD_VALUE;
    // A regular file's mode 0100644 comes out as 0644, the file type bits being masked off. On
    // failure the caller's variable is left untouched.
    struct stat info;
    status_t status = GetStat(&info);
    if (status == B_OK)
        *permissions = info.st_mode & kPermissionBits;
    return status;
}

status_t BNode::SetPermissions(mode_t permissions)
{
    if (mStatus != B_OK)
        return mStatus;
    // The mask lets a caller pass a whole st_mode: 0100755 is applied as 0755.
    return StorageSys::ChangeMode(mFd, mPath.c_str(), permissions & kPermissionBits);
}

status_t BNode::Sync()
{
    if (mStatus != B_OK)
        return mStatus;
    if (mFd < 0)
        return B_NOT_ALLOWED;
    return StorageSys::Sync(mFd);
}

ssize_t BNode::ReadAttr(const char* name, uint32, off_t offset, void* buffer, size_t length)
{
    if (mStatus != B_OK)
        return mStatus;
    std::string attribute = AttributeName(name);
    if (attribute.empty() || offset < 0 || (buffer == nullptr && length > 0))
        return B_BAD_VALUE;
    std::vector<char> value;
    status_t status = ReadWholeAttribute(attribute, &value);
    if (status != B_OK)
        return status;
    // A file type stored as the 10 bytes "text/plain" is read as 11, matching the size GetAttrInfo
    // reports.
    if (IsFileType(name) && (value.empty() || value.back() != '\0'))
        value.push_back('\0');
    // Compared at 64 bits before the offset is narrowed to size_t. It also keeps the subtraction
    // below from wrapping.
    if (uint64(offset) >= value.size())
        return 0;
    // With a 10-byte value, offset 8 and length 5, two bytes are copied.
    size_t count = std::min(length, value.size() - size_t(offset));
    std::memcpy(buffer, value.data() + offset, count);
    return ssize_t(count);
}

ssize_t BNode::WriteAttr(const char* name, uint32 type, off_t offset, const void* buffer, size_t length)
{
    if (mStatus != B_OK)
        return mStatus;
    std::string attribute = AttributeName(name);
    if (attribute.empty() || offset < 0 || (buffer == nullptr && length > 0))
        return B_BAD_VALUE;
    // The offset is tested first so that the subtraction cannot wrap. Offset 65000 leaves room for
    // 536 bytes.
    if (uint64(offset) > kMaxAttributeSize || length > kMaxAttributeSize - size_t(offset))
        return B_BAD_VALUE;

    std::vector<char> value;
    if (offset > 0) {
        status_t status = ReadWholeAttribute(attribute, &value);
        // A missing attribute counts as an empty value, so a write at a later offset can create
        // it.
        if (status != B_OK && status != B_ENTRY_NOT_FOUND)
            return status;
        if (IsFileType(name)) {
            while (!value.empty() && value.back() == '\0')
                value.pop_back();
        }
        // Cuts or pads to exactly offset bytes. With "abcdef" stored, writing "XY" at 4 gives
        // "abcdXY", and at 8 gives "abcdef", two zeros, then "XY".
        value.resize(size_t(offset), '\0');
    }
    const char* bytes = static_cast<const char*>(buffer);
    value.insert(value.end(), bytes, bytes + length);
    // The freedesktop type attribute holds the bare string.
    if (IsFileType(name)) {
        while (!value.empty() && value.back() == '\0')
            value.pop_back();
    }
    status_t status = StorageSys::SetAttribute(mFd, mPath.c_str(), attribute.c_str(), value.data(), value.size());
    if (status != B_OK)
        return status;

    // The value is already stored at this point, so an error from the type record below is
    // returned with the new value in place.
    if (!IsFileType(name)) {
        std::string typeName = TypeAttributeName(name);
        // Raw is expressed by having no record, so one left by an earlier typed write must go;
        // finding none is success.
        if (type == B_RAW_TYPE) {
            status = StorageSys::RemoveAttribute(mFd, mPath.c_str(), typeName.c_str());
            if (status == B_ENTRY_NOT_FOUND)
                status = B_OK;
        } else {
            // The lowest byte goes first whatever the machine's byte order, and GetAttrInfo puts
            // the code together the same way: 0x41424344 is stored as 44 43 42 41.
            uint8 code[4] = { uint8(type), uint8(type >> 8), uint8(type >> 16), uint8(type >> 24) };
            status = StorageSys::SetAttribute(mFd, mPath.c_str(), typeName.c_str(), code, sizeof(code));
        }
        if (status != B_OK)
            return status;
    }
    // The caller's own length is reported, even where a terminator was dropped: 11 for
    // "text/plain" with its NUL, though 10 bytes are stored.
    return ssize_t(length);
}

status_t BNode::RemoveAttr(const char* name)
{
    if (mStatus != B_OK)
        return mStatus;
    std::string attribute = AttributeName(name);
    if (attribute.empty())
        return B_BAD_VALUE;
    status_t status = StorageSys::RemoveAttribute(mFd, mPath.c_str(), attribute.c_str());
    // The result is ignored because a raw attribute has no type record to remove.
    if (status == B_OK && !IsFileType(name))
        StorageSys::RemoveAttribute(mFd, mPath.c_str(), TypeAttributeName(name).c_str());
    return status;
}

status_t BNode::GetAttrInfo(const char* name, attr_info* info)
{
    if (mStatus != B_OK)
        return mStatus;
    std::string attribute = AttributeName(name);
    if (attribute.empty() || info == nullptr)
        return B_BAD_VALUE;
    std::vector<char> value;
    status_t status = ReadWholeAttribute(attribute, &value);
    if (status != B_OK)
        return status;
    if (IsFileType(name)) {
        info->type = B_MIME_STRING_TYPE;
        // Counts the terminator that ReadAttr adds, so a buffer of this size takes the whole
        // string.
        info->size = off_t(value.size()) + (value.empty() || value.back() != '\0' ? 1 : 0);
        return B_OK;
    }
    // Raw stands unless a record of exactly four bytes is found; a failed or shorter read leaves
    // it.
    info->type = B_RAW_TYPE;
    info->size = off_t(value.size());
    uint8 code[4];
    ssize_t got = StorageSys::GetAttribute(mFd, mPath.c_str(), TypeAttributeName(name).c_str(), code, sizeof(code));
    if (got == ssize_t(sizeof(code)))
        info->type = uint32(code[0]) | uint32(code[1]) << 8 | uint32(code[2]) << 16 | uint32(code[3]) << 24;
    return B_OK;
}

status_t BNode::GetNextAttrName(char* buffer)
{
    if (mStatus != B_OK)
        return mStatus;
    if (buffer == nullptr)
        return B_BAD_VALUE;
    if (!mAttrsListed) {
        std::vector<char> list;
        ssize_t size = StorageSys::ListAttributes(mFd, mPath.c_str(), nullptr, 0);
        if (size < 0)
            return status_t(size);
        list.resize(size_t(size));
        size = StorageSys::ListAttributes(mFd, mPath.c_str(), list.data(), list.size());
        if (size < 0)
            return status_t(size);
        mAttrNames.clear();
        // The list is a run of NUL-terminated names. For "user.a" followed by "user.bc" the starts
        // are 0 and 7, and the loop ends at 15.
        for (size_t start = 0; start < size_t(size);) {
            std::string name(list.data() + start);
            start += name.size() + 1;
            // The order of these tests matters: the file type and the type records also begin with
            // "user.", so the general prefix comes last. Names outside that namespace are left
            // out.
            if (name == kFileTypeAttribute)
                mAttrNames.push_back(kFileTypeName);
            else if (name.compare(0, sizeof(kTypePrefix) - 1, kTypePrefix) == 0)
                continue;
            else if (name.compare(0, sizeof(kUserPrefix) - 1, kUserPrefix) == 0)
                mAttrNames.push_back(name.substr(sizeof(kUserPrefix) - 1));
        }
        mAttrCursor = 0;
        // Set only once the list is complete, so a failed listing is tried again on the next call.
        mAttrsListed = true;
    }
    while (mAttrCursor < mAttrNames.size()) {
        const std::string& name = mAttrNames[mAttrCursor++];
        // Other programs can set longer names; these would overrun the caller's buffer and are
        // skipped.
        if (name.size() < size_t(B_ATTR_NAME_LENGTH)) {
            std::memcpy(buffer, name.c_str(), name.size() + 1);
            return B_OK;
        }
    }
    return B_ENTRY_NOT_FOUND;
}

// Attributes added or removed during a walk do not show until this drops the snapshot; the next
// GetNextAttrName then lists afresh.
status_t BNode::RewindAttrs()
{
    if (mStatus != B_OK)
        return mStatus;
    mAttrNames.clear();
    mAttrCursor = 0;
    mAttrsListed = false;
    return B_OK;
}

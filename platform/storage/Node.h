// BNode: a file, directory or other node, opened so that its extended
// attributes can be read and written. BFile and BDirectory are nodes too.
//
// Attributes are Linux extended attributes in the user namespace: the
// attribute "name" is "user.name", except the file type "SYS:TYPE", which
// is the freedesktop attribute "user.mime_type" that file managers read.
// Its value is kept there without a terminator and handed out with one, so
// a read gives a C string. An attribute's type code is kept beside its
// value in "user.zevrin.type.name" when it is not B_RAW_TYPE (the file
// type is always B_MIME_STRING_TYPE), so that the value itself stays plain
// bytes for other tools. A file system without extended attributes gives
// B_UNSUPPORTED. A node is used by one thread at a time.

#pragma once

#include "platform/kernel/SupportDefs.h"
#include "platform/kernel/TypeConstants.h"

#include <string>
#include <sys/stat.h>
#include <vector>

// The attribute type of a MIME type string, such as the file type.
inline constexpr type_code B_MIME_STRING_TYPE = B_MIME_TYPE;

class BEntry;
struct entry_ref;

struct attr_info {
    uint32 type;
    off_t size;
};

class BNode {
public:
    // An unset node: InitCheck gives B_NO_INIT.
    BNode();
    // The node at path, symbolic links followed; it must exist.
    explicit BNode(const char* path);
    explicit BNode(const entry_ref* ref);
    explicit BNode(const BEntry* entry);
    virtual ~BNode();

    BNode(const BNode&) = delete;
    BNode& operator=(const BNode&) = delete;

    status_t InitCheck() const;
    status_t SetTo(const char* path);
    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const BEntry* entry);
    virtual void Unset();

    status_t GetStat(struct stat* outStat) const;
    // The node's permission bits: the low twelve bits of its mode (the
    // set-id and sticky bits and the nine read, write and execute bits).
    status_t GetPermissions(mode_t* permissions) const;
    status_t SetPermissions(mode_t permissions);
    // Flushes the node to the disk (fsync): a file's data, a directory's
    // entries. B_NOT_ALLOWED for a node that could not be opened for reading.
    status_t Sync();

    // Reads up to length bytes of the attribute from offset. The count read,
    // 0 past its end, or an error: B_ENTRY_NOT_FOUND when there is no such
    // attribute. The type is not checked, as attributes are read as bytes.
    ssize_t ReadAttr(const char* name, uint32 type, off_t offset, void* buffer, size_t length);
    // Writes the attribute: at offset 0 the value becomes buffer; at a
    // later offset the bytes before it are kept (zeros fill a gap) and the
    // value ends after buffer. The count written or an error.
    ssize_t WriteAttr(const char* name, uint32 type, off_t offset, const void* buffer, size_t length);
    status_t RemoveAttr(const char* name);
    status_t GetAttrInfo(const char* name, attr_info* info);
    // The names of the node's attributes, one per call, into a buffer of
    // B_ATTR_NAME_LENGTH bytes; B_ENTRY_NOT_FOUND after the last.
    status_t GetNextAttrName(char* buffer);
    status_t RewindAttrs();

protected:
    // Takes over an open descriptor for the node at path (BFile's open).
    void Adopt(int fd, std::string path);
    int Descriptor() const { return mFd; }
    void SetStatus(status_t status) { mStatus = status; }

private:
    status_t ReadWholeAttribute(const std::string& name, std::vector<char>* value) const;

    int mFd;
    std::string mPath;
    status_t mStatus;
    // Names listed by GetNextAttrName, and the next to give out.
    std::vector<std::string> mAttrNames;
    size_t mAttrCursor;
    bool mAttrsListed;
};

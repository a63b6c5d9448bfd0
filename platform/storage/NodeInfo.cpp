/*
 * Reads, sets and removes a node's MIME type through the attribute calls of a borrowed BNode.
 * IsValidType guards both directions: SetType refuses a bad string before it is written, and
 * GetType refuses a bad stored one before it reaches the caller's buffer.
 */
#include "platform/storage/NodeInfo.h"

#include "platform/kernel/Errors.h"
#include "platform/kernel/TypeConstants.h"
#include "platform/storage/Node.h"

#include <cstring>

namespace {

constexpr const char kTypeAttribute[] = "SYS:TYPE";

// Bytes above 127 fail either way: where char is signed they are negative and fall under the first
// test, otherwise under the second.
bool IsTokenCharacter(char c)
{
    // RFC 2045: any printable ASCII character but space and tspecials.
    if (c <= ' ' || c >= 127)
        return false;
    return std::strchr("()<>@,;:\\\"/[]?=", c) == nullptr;
}

} // namespace

BNodeInfo::BNodeInfo()
    : mNode(nullptr)
    , mStatus(B_NO_INIT)
{
}

BNodeInfo::BNodeInfo(BNode* node)
    : BNodeInfo()
{
    SetTo(node);
}

BNodeInfo::~BNodeInfo() = default;

status_t BNodeInfo::SetTo(BNode* node)
{
    // Cleared first, so mNode is non-null exactly when mStatus is B_OK.
    mNode = nullptr;
    mStatus = node == nullptr || node->InitCheck() != B_OK ? B_BAD_VALUE : B_OK;
    if (mStatus == B_OK)
        mNode = node;
    return mStatus;
}

status_t BNodeInfo::InitCheck() const
{
    return mStatus;
}

bool BNodeInfo::IsValidType(const char* type)
{
    if (type == nullptr)
        return false;
    size_t length = std::strlen(type);
    if (length == 0 || length >= size_t(B_MIME_TYPE_LENGTH))
        return false;
    // Only the first slash is exempt from the token test; a second one is a tspecial and fails.
    const char* slash = std::strchr(type, '/');
    for (const char* c = type; *c != '\0'; c++) {
        if (c != slash && !IsTokenCharacter(*c))
            return false;
    }
    // Neither side of the slash may be empty: "text" and "text/plain" pass, "/plain" and "text/"
    // do not.
    return slash != type && (slash == nullptr || slash[1] != '\0');
}

status_t BNodeInfo::GetType(char* type) const
{
    if (mStatus != B_OK)
        return mStatus;
    if (type == nullptr)
        return B_BAD_VALUE;
    // One byte more than is read, so the terminator fits even when count is B_MIME_TYPE_LENGTH. An
    // overlong stored value then fails the length test instead of being cut short.
    char value[B_MIME_TYPE_LENGTH + 1];
    ssize_t count = mNode->ReadAttr(kTypeAttribute, B_MIME_STRING_TYPE, 0, value, sizeof(value) - 1);
    if (count < 0)
        return status_t(count);
    value[count] = '\0';
    if (!IsValidType(value))
        return B_BAD_DATA;
    // Fits the caller's buffer, as IsValidType has limited the length.
    std::strcpy(type, value);
    return B_OK;
}

status_t BNodeInfo::SetType(const char* type)
{
    if (mStatus != B_OK)
        return mStatus;
    if (type == nullptr) {
        status_t status = mNode->RemoveAttr(kTypeAttribute);
        // Removing a type that is not there counts as success.
        return status == B_ENTRY_NOT_FOUND ? B_OK : status;
    }
    if (!IsValidType(type))
        return B_BAD_VALUE;
    ssize_t written = mNode->WriteAttr(kTypeAttribute, B_MIME_STRING_TYPE, 0, type, std::strlen(type) + 1);
    return written < 0 ? status_t(written) : B_OK;
}

// BNodeInfo: a node's file type, the MIME type string kept in its
// "SYS:TYPE" attribute (the freedesktop "user.mime_type").
//
// The node is the caller's and must outlive this object. One thread at a
// time.

#pragma once

#include "platform/kernel/SupportDefs.h"

class BNode;

class BNodeInfo {
public:
    // An unset object: InitCheck gives B_NO_INIT.
    BNodeInfo();
    explicit BNodeInfo(BNode* node);
    virtual ~BNodeInfo();

    BNodeInfo(const BNodeInfo&) = delete;
    BNodeInfo& operator=(const BNodeInfo&) = delete;

    // B_BAD_VALUE for a null or unusable node.
    status_t SetTo(BNode* node);
    status_t InitCheck() const;

    // The type into a buffer of B_MIME_TYPE_LENGTH bytes, NUL-terminated;
    // B_ENTRY_NOT_FOUND when the node has none, B_BAD_DATA for a stored
    // value that is not a MIME type.
    status_t GetType(char* type) const;
    // Sets the type, or removes it for null. B_BAD_VALUE for a string that
    // is not a MIME type ("supertype" or "supertype/subtype", characters of
    // RFC 2045 tokens, shorter than B_MIME_TYPE_LENGTH).
    status_t SetType(const char* type);

    static bool IsValidType(const char* type);

private:
    BNode* mNode;
    status_t mStatus;
};

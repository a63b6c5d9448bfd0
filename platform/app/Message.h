// A message: a 32-bit code `what` and named fields, each holding one or more
// values of one type. Messages are posted to loopers, stored as settings and
// written to streams in a flattened form (see Message.cpp for its layout).
//
// A message is a plain value owned by whoever holds it; one object is used by
// one thread at a time. Pointers that Find hands out (strings, raw data)
// point into the message and stay valid until that field is changed or the
// message is emptied, assigned or destroyed.
//
// Results: B_OK; B_NAME_NOT_FOUND for a missing name; B_BAD_TYPE when the
// name holds values of another type; B_BAD_INDEX for an index past the last
// value; B_BAD_VALUE for a null or empty name or null argument.

#pragma once

#include "platform/interface/Point.h"
#include "platform/interface/Rect.h"
#include "platform/kernel/Errors.h"
#include "platform/kernel/TypeConstants.h"

#include <memory>

class BDataIO;
struct entry_ref;

namespace detail {
struct MessageData;
}

class BMessage {
public:
    uint32 what;

    BMessage();
    explicit BMessage(uint32 what);
    BMessage(const BMessage& other);
    BMessage& operator=(const BMessage& other);
    virtual ~BMessage();

    // Field information. GetInfo by name gives the type and count of values;
    // by type and index it walks the fields of that type (B_ANY_TYPE: all)
    // in the order they were added, B_BAD_INDEX past the last one. The name
    // points into the message.
    status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr) const;
    status_t GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const;
    status_t GetInfo(type_code type, int32 index, const char** nameFound, type_code* typeFound, int32* countFound = nullptr) const;
    // The number of fields of that type (B_ANY_TYPE: all of them).
    int32 CountNames(type_code type = B_ANY_TYPE) const;
    bool IsEmpty() const;

    // Removes every field; `what` stays.
    status_t MakeEmpty();
    // Removes the whole field.
    status_t RemoveName(const char* name);
    // Removes one value; the last one takes the field with it.
    status_t RemoveData(const char* name, int32 index = 0);

    // Adding appends a value to the field of that name, making the field when
    // it does not exist yet.
    status_t AddBool(const char* name, bool value);
    status_t AddInt8(const char* name, int8 value);
    status_t AddInt16(const char* name, int16 value);
    status_t AddInt32(const char* name, int32 value);
    status_t AddInt64(const char* name, int64 value);
    status_t AddFloat(const char* name, float value);
    status_t AddDouble(const char* name, double value);
    // A null string is refused (B_BAD_VALUE).
    status_t AddString(const char* name, const char* string);
    status_t AddPoint(const char* name, BPoint point);
    status_t AddRect(const char* name, BRect rect);
    // A pointer is meaningful only inside this process: it is flattened as
    // its bare value and not followed.
    status_t AddPointer(const char* name, const void* pointer);
    // An unset reference is stored as such.
    status_t AddRef(const char* name, const entry_ref* ref);
    // The message is copied.
    status_t AddMessage(const char* name, const BMessage* message);
    // Raw values of any type code. A fixed-size field holds values of one
    // size only (B_BAD_VALUE for another); the first value added decides.
    // Known types keep their size: AddData(name, B_INT32_TYPE, ...) takes 4
    // bytes only. count is a hint for the number of values to come.
    status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes, bool isFixedSize = true, int32 count = 1);

    status_t FindBool(const char* name, bool* value) const;
    status_t FindBool(const char* name, int32 index, bool* value) const;
    status_t FindInt8(const char* name, int8* value) const;
    status_t FindInt8(const char* name, int32 index, int8* value) const;
    status_t FindInt16(const char* name, int16* value) const;
    status_t FindInt16(const char* name, int32 index, int16* value) const;
    status_t FindInt32(const char* name, int32* value) const;
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindInt64(const char* name, int64* value) const;
    status_t FindInt64(const char* name, int32 index, int64* value) const;
    status_t FindFloat(const char* name, float* value) const;
    status_t FindFloat(const char* name, int32 index, float* value) const;
    status_t FindDouble(const char* name, double* value) const;
    status_t FindDouble(const char* name, int32 index, double* value) const;
    // The string points into the message.
    status_t FindString(const char* name, const char** string) const;
    status_t FindString(const char* name, int32 index, const char** string) const;
    status_t FindPoint(const char* name, BPoint* point) const;
    status_t FindPoint(const char* name, int32 index, BPoint* point) const;
    status_t FindRect(const char* name, BRect* rect) const;
    status_t FindRect(const char* name, int32 index, BRect* rect) const;
    status_t FindPointer(const char* name, void** pointer) const;
    status_t FindPointer(const char* name, int32 index, void** pointer) const;
    status_t FindRef(const char* name, entry_ref* ref) const;
    status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
    // Replaces *message with a copy of the stored one.
    status_t FindMessage(const char* name, BMessage* message) const;
    status_t FindMessage(const char* name, int32 index, BMessage* message) const;
    // The bytes point into the message. B_ANY_TYPE matches any field.
    status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
    status_t FindData(const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const;

    // Whether the field holds a value of that type at that index.
    bool HasBool(const char* name, int32 index = 0) const;
    bool HasInt8(const char* name, int32 index = 0) const;
    bool HasInt16(const char* name, int32 index = 0) const;
    bool HasInt32(const char* name, int32 index = 0) const;
    bool HasInt64(const char* name, int32 index = 0) const;
    bool HasFloat(const char* name, int32 index = 0) const;
    bool HasDouble(const char* name, int32 index = 0) const;
    bool HasString(const char* name, int32 index = 0) const;
    bool HasPoint(const char* name, int32 index = 0) const;
    bool HasRect(const char* name, int32 index = 0) const;
    bool HasPointer(const char* name, int32 index = 0) const;
    bool HasRef(const char* name, int32 index = 0) const;
    bool HasMessage(const char* name, int32 index = 0) const;
    bool HasData(const char* name, type_code type, int32 index = 0) const;

    // Replacing changes an existing value; it never adds one.
    status_t ReplaceBool(const char* name, bool value);
    status_t ReplaceBool(const char* name, int32 index, bool value);
    status_t ReplaceInt8(const char* name, int8 value);
    status_t ReplaceInt8(const char* name, int32 index, int8 value);
    status_t ReplaceInt16(const char* name, int16 value);
    status_t ReplaceInt16(const char* name, int32 index, int16 value);
    status_t ReplaceInt32(const char* name, int32 value);
    status_t ReplaceInt32(const char* name, int32 index, int32 value);
    status_t ReplaceInt64(const char* name, int64 value);
    status_t ReplaceInt64(const char* name, int32 index, int64 value);
    status_t ReplaceFloat(const char* name, float value);
    status_t ReplaceFloat(const char* name, int32 index, float value);
    status_t ReplaceDouble(const char* name, double value);
    status_t ReplaceDouble(const char* name, int32 index, double value);
    status_t ReplaceString(const char* name, const char* string);
    status_t ReplaceString(const char* name, int32 index, const char* string);
    status_t ReplacePoint(const char* name, BPoint point);
    status_t ReplacePoint(const char* name, int32 index, BPoint point);
    status_t ReplaceRect(const char* name, BRect rect);
    status_t ReplaceRect(const char* name, int32 index, BRect rect);
    status_t ReplacePointer(const char* name, const void* pointer);
    status_t ReplacePointer(const char* name, int32 index, const void* pointer);
    status_t ReplaceRef(const char* name, const entry_ref* ref);
    status_t ReplaceRef(const char* name, int32 index, const entry_ref* ref);
    status_t ReplaceMessage(const char* name, const BMessage* message);
    status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);
    status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
    status_t ReplaceData(const char* name, type_code type, int32 index, const void* data, ssize_t numBytes);

    // The flattened form: `what` and every field, in one self-contained
    // block. Flatten writes it with one Write and stores its length in *size
    // (when not null); a short write gives B_IO_ERROR, a failing one its
    // status.
    ssize_t FlattenedSize() const;
    status_t Flatten(BDataIO* stream, ssize_t* size = nullptr) const;
    // Into a caller's buffer of at least FlattenedSize() bytes
    // (B_BAD_VALUE when smaller).
    status_t Flatten(char* buffer, ssize_t size) const;

    // Reads exactly one flattened message from the stream and replaces the
    // whole content, `what` included. On any failure (B_BAD_DATA for
    // damaged, truncated or foreign bytes, a newer format or absurd counts;
    // a failing read's own status) the message is left exactly as it was.
    // Memory use stays in proportion to the bytes actually read.
    status_t Unflatten(BDataIO* stream);

private:
    std::unique_ptr<detail::MessageData> mData;
};

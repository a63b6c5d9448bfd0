// BMessage: fields in memory and the flattened form.
//
// The flattened form, version 1. Every number is little-endian; there is no
// padding.
//
//   header, 20 bytes:
//     0   4  magic "ZMSG"
//     4   1  version, 1
//     5   1  flags, 0 (no flag is defined yet)
//     6   2  reserved, 0
//     8   4  what
//     12  4  number of fields
//     16  4  number of body bytes after the header
//   body: the fields, in the order they were added, each:
//     4  type code
//     1  flags: bit 0 set for a fixed-size field; other bits 0
//     2  name length n (1 to 65535); then n name bytes, no NUL
//     4  number of values c (at least 1)
//     fixed size:    4 bytes value size s (at least 1), then c * s bytes
//     variable size: for each value, 4 bytes length, then that many bytes
//
// Values are stored as they are in memory on a little-endian machine: bool
// as one byte 0 or 1, integers and floats as their bits (NaN payloads and
// the sign of zero survive), a point as x, y and a rectangle as left, top,
// right, bottom in floats, a pointer as 8 bytes of its address (meaningful
// only inside the process that wrote it), a string and an entry reference
// (its path) with their terminating NUL, a message as its own flattened form.
//
// The body length in the header lets a reader take exactly one message off
// a stream and check it whole before touching the message it fills; a
// reader refuses every version it does not know, since a newer writer may
// have changed any part of the layout. The version byte is the one place to
// say that a future layout differs.
//
// Rejected: a self-describing per-value encoding (a type tag before every
// value, as many serialisation formats do). It costs five bytes per value
// and makes a field's values able to disagree about their type, which the
// message model forbids; one type and one value size per field states that
// rule in the format itself.

#include "platform/app/Message.h"

#include "platform/app/DataIO.h"
#include "platform/storage/EntryRef.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Stores a message's fields in memory and converts them to and from one flat run of bytes. Typed
// accessors encode a value and pass it through AddData or ReplaceValue, which check type, size and
// content before touching a field; the finders share FindValue and hand back bytes from the
// field's own buffer. Flattening measures the fields, then writes header and body into one vector.
// Unflattening checks the header, reads the body in pieces, parses it into a separate MessageData
// and swaps that in at the end, so a failure leaves the message as it was. Nested messages are
// kept as flattened bytes and parsed for validity when they are stored or read.
static_assert(std::endian::native == std::endian::little, "the flattened form copies values as a little-endian machine holds them");
// Encoding copies these structs whole with memcpy, so padding or an extra member would change the
// 8 and 16 bytes that KnownValueSize promises for them and that the flattened form holds.
static_assert(sizeof(BPoint) == 2 * sizeof(float) && sizeof(BRect) == 4 * sizeof(float), "points and rectangles are flattened as their floats");

namespace detail {

// One named field with its values packed into a single buffer. A fixed-size field finds a value by
// multiplying and leaves offsets empty; a variable-size field has valueSize 0 and needs one offset
// per value. A field that stays in a message has at least one value, because ParseBody refuses a
// count of 0.
struct MessageField {
    std::string name;
    type_code type = 0;
    bool fixedSize = true;
    uint32 valueSize = 0;
    int32 count = 0;
    // The values one after the other; for variable-size fields, offsets
    // holds where each one starts.
    std::vector<uint8> bytes;
    // For values of 3, 2 and 4 bytes this holds 0, 3 and 5, and bytes has size 9. Lengths are not
    // stored: they follow from neighbouring offsets, so a change to one value's length must shift
    // the offsets after it.
    std::vector<size_t> offsets;

    // The index must already be checked against count; neither this nor Length looks at the range.
    size_t Start(int32 index) const { return fixedSize ? size_t(index) * valueSize : offsets[size_t(index)]; }
    size_t Length(int32 index) const
    {
        if (fixedSize)
            return valueSize;
        // The last value has no following offset and ends where the buffer ends. With offsets 0,
        // 3, 5 and 9 bytes, value 1 has length 5 - 3 = 2 and value 2 has 9 - 5 = 4.
        size_t end = index + 1 < count ? offsets[size_t(index) + 1] : bytes.size();
        return end - offsets[size_t(index)];
    }
};

// Fields stay in the order they were added, which is the order they are flattened in and the order
// GetInfo counts by. Names are unique: AddValue extends a field that exists, and ParseBody refuses
// a repeated name. Lookup is a linear search.
struct MessageData {
    std::vector<MessageField> fields;
};

}

namespace {

using detail::MessageData;
using detail::MessageField;

constexpr uint8 kMagic[4] = { 'Z', 'M', 'S', 'G' };
constexpr uint8 kVersion = 1;
constexpr size_t kHeaderSize = 20;
constexpr uint8 kFixedSizeFlag = 0x01;
// Type, flags, name length, one name byte, count and one length or size.
constexpr size_t kSmallestField = 4 + 1 + 2 + 1 + 4 + 4;
// The name length is written as 16 bits, so FlattenInto's cast to uint16 would cut a longer name
// and make the body unreadable. AddValue refuses such names before they get that far.
constexpr size_t kLongestName = 65535;
// Messages stay far below this; a header claiming more is damaged.
constexpr size_t kMaxBodySize = size_t(1) << 28;
// Nested messages deeper than this are refused rather than recursed into.
constexpr int kMaxNesting = 32;
// Unflatten reads the body in pieces of at most this size, so a body length
// that lies costs no more memory than the bytes that really follow.
constexpr size_t kReadChunk = 64 * 1024;

// The value size of the types the kit knows: 0 for variable-size ones, -1
// for types it does not know.
int32 KnownValueSize(type_code type)
{
    // Callers branch on the sign of the result: a positive size must be matched exactly, 0 forces
    // the variable-size layout, and -1 leaves the choice of layout to whoever adds the field. A
    // pointer counts as 8 bytes whatever the platform's own pointer size, in step with its
    // Encoding.
    switch (type) {
    case B_BOOL_TYPE:
    case B_INT8_TYPE:
        return 1;
    case B_INT16_TYPE:
        return 2;
    case B_INT32_TYPE:
    case B_FLOAT_TYPE:
        return 4;
    case B_INT64_TYPE:
    case B_DOUBLE_TYPE:
    case B_POINTER_TYPE:
    case B_POINT_TYPE:
        return 8;
    case B_RECT_TYPE:
        return 16;
    case B_STRING_TYPE:
    case B_REF_TYPE:
    case B_MESSAGE_TYPE:
        return 0;
    default:
        return -1;
    }
}

// The null and empty tests come first because strlen needs a real string. An empty name is refused
// here since ParseBody rejects a name length of 0.
bool IsValidName(const char* name)
{
    return name != nullptr && name[0] != '\0' && std::strlen(name) <= kLongestName;
}

// Declared ahead because the parsing is recursive: ParseFlattened calls ParseBody, which calls
// IsValidValue, which calls ParseFlattened again for a nested message.
status_t ParseFlattened(const uint8* data, size_t size, uint32* what, MessageData* out, int depth);

// Whether a value of a known type holds what its type allows.
bool IsValidValue(type_code type, const uint8* value, size_t length, int depth)
{
    switch (type) {
    case B_BOOL_TYPE:
        // Reads one byte without looking at length, so callers must have matched the size against
        // KnownValueSize first, as AddValue and ParseBody do.
        return value[0] <= 1;
    case B_STRING_TYPE:
    case B_REF_TYPE:
        // The finders hand these bytes out as a C string, so a missing NUL at the end would let a
        // reader run past the value. An empty string is therefore one byte long, and a length of 0
        // is invalid.
        return length >= 1 && value[length - 1] == '\0';
    case B_MESSAGE_TYPE: {
        // The nested message is parsed in full and the result thrown away; what stays stored is
        // the flattened bytes. The depth grows by one per level, which is what ends the recursion
        // at kMaxNesting.
        uint32 what;
        MessageData nested;
        return ParseFlattened(value, length, &what, &nested, depth + 1) == B_OK;
    }
    default:
        return true;
    }
}

// Adds one value to a field, making the field when needed.
status_t AddValue(MessageData& data, const char* name, type_code type, const void* value, size_t length, bool fixedSize)
{
    // B_ANY_TYPE is the wildcard of the lookups, so a field stored with it could not be told from
    // a search for everything. A null value is accepted with length 0 only, which an unknown
    // variable-size type may have.
    if (!IsValidName(name) || type == B_ANY_TYPE || (value == nullptr && length > 0))
        return B_BAD_VALUE;
    // For known types the caller's fixedSize is overruled by the type itself: an int32 is stored
    // as fixed even if the caller said otherwise, and a string as variable. The caller's word
    // counts for unknown types only.
    int32 known = KnownValueSize(type);
    if (known > 0) {
        if (length != size_t(known))
            return B_BAD_VALUE;
        fixedSize = true;
    } else if (known == 0) {
        fixedSize = false;
    }
    // A value size of 0 would be refused by ParseBody, so it is kept out here too. This can be
    // reached only by unknown types, since known fixed sizes are at least 1.
    if (fixedSize && length == 0)
        return B_BAD_VALUE;
    // Nested messages are checked from depth 0, the same start Unflatten uses, so a nesting that
    // can be added here is not refused for its depth when the containing message is read back.
    if (length > kMaxBodySize || (known >= 0 && !IsValidValue(type, static_cast<const uint8*>(value), length, 0)))
        return B_BAD_VALUE;

    auto field = std::find_if(data.fields.begin(), data.fields.end(), [&](const MessageField& f) { return f.name == name; });
    if (field != data.fields.end()) {
        if (field->type != type)
            return B_BAD_TYPE;
        // The first value settles the layout of the field. An unknown fixed-size type begun with
        // 12-byte values refuses a 16-byte one, because Start multiplies the index by a single
        // valueSize.
        if (field->fixedSize != fixedSize || (fixedSize && field->valueSize != length))
            return B_BAD_VALUE;
        if (field->count == INT32_MAX || field->bytes.size() + length > kMaxBodySize)
            return B_NO_MEMORY;
    }
    try {
        // The new field is filled in before it is pushed, and the iterator is taken again
        // afterwards because push_back may move the vector's storage.
        if (field == data.fields.end()) {
            MessageField added;
            added.name = name;
            added.type = type;
            added.fixedSize = fixedSize;
            added.valueSize = fixedSize ? uint32(length) : 0;
            data.fields.push_back(std::move(added));
            field = data.fields.end() - 1;
        }
        if (!fixedSize)
            field->offsets.push_back(field->bytes.size());
        const uint8* bytes = static_cast<const uint8*>(value);
        field->bytes.insert(field->bytes.end(), bytes, bytes + length);
        ++field->count;
    } catch (const std::bad_alloc&) {
        if (field != data.fields.end() && field->count == 0)
            data.fields.erase(field);
        return B_NO_MEMORY;
    }
    return B_OK;
}

const MessageField* FindField(const MessageData* data, const char* name)
{
    // A message without fields has no MessageData at all, so null is an ordinary input here and
    // simply finds nothing.
    if (data == nullptr || name == nullptr)
        return nullptr;
    for (const MessageField& field : data->fields) {
        if (field.name == name)
            return &field;
    }
    return nullptr;
}

// The value at index: B_OK with its bytes, or the status for a missing name,
// another type or an index out of range.
status_t FindValue(const MessageData* data, const char* name, type_code type, int32 index, const uint8** value, size_t* length)
{
    // FindField gives null for a null name as well; testing it here keeps a bad argument apart
    // from a name that is not there.
    if (name == nullptr)
        return B_BAD_VALUE;
    const MessageField* field = FindField(data, name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    // The checks run from name to type to index, so the status names the first thing that did not
    // fit. B_ANY_TYPE accepts whatever type the field has. The outputs are written only on B_OK.
    if (type != B_ANY_TYPE && field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || index >= field->count)
        return B_BAD_INDEX;
    *value = field->bytes.data() + field->Start(index);
    *length = field->Length(index);
    return B_OK;
}

status_t ReplaceValue(MessageData* data, const char* name, type_code type, int32 index, const void* value, size_t length)
{
    if (name == nullptr || (value == nullptr && length > 0))
        return B_BAD_VALUE;
    MessageField* field = const_cast<MessageField*>(FindField(data, name));
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    // Unlike FindValue, there is no wildcard here: B_ANY_TYPE matches no stored field, because
    // neither AddValue nor ParseBody lets one in.
    if (field->type != type)
        return B_BAD_TYPE;
    if (index < 0 || index >= field->count)
        return B_BAD_INDEX;
    const uint8* bytes = static_cast<const uint8*>(value);
    if (field->fixedSize) {
        if (length != field->valueSize)
            return B_BAD_VALUE;
        std::memcpy(field->bytes.data() + field->Start(index), bytes, length);
        return B_OK;
    }
    // Types the kit does not know are taken as they come; strings, references and nested messages
    // must pass the same test as when they were added, or the finders and ParseBody could not rely
    // on them.
    if (KnownValueSize(type) == 0 && !IsValidValue(type, bytes, length, 0))
        return B_BAD_VALUE;
    if (length > kMaxBodySize)
        return B_NO_MEMORY;
    // Both are read before the buffer is swapped, since Length derives the old size from the
    // offsets and the buffer size as they are now.
    size_t start = field->Start(index);
    size_t oldLength = field->Length(index);
    try {
        // The new buffer is put together beside the old one: bytes before the value, the new
        // value, bytes after it. Space is reserved once up front, so running out of memory leaves
        // the field unchanged, and value may even point into the old bytes, which live until after
        // the swap.
        std::vector<uint8> replaced;
        replaced.reserve(field->bytes.size() - oldLength + length);
        replaced.insert(replaced.end(), field->bytes.begin(), field->bytes.begin() + ptrdiff_t(start));
        replaced.insert(replaced.end(), bytes, bytes + length);
        replaced.insert(replaced.end(), field->bytes.begin() + ptrdiff_t(start + oldLength), field->bytes.end());
        field->bytes.swap(replaced);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    // Later values move by the difference in length. With offsets 0, 3, 5, replacing value 0 (3
    // bytes) by 5 bytes gives 3 - 3 + 5 = 5 and 5 - 3 + 5 = 7. Subtracting first keeps the
    // unsigned arithmetic from dropping below zero when the value shrinks, as a later offset is at
    // least oldLength.
    for (size_t i = size_t(index) + 1; i < field->offsets.size(); ++i)
        field->offsets[i] = field->offsets[i] - oldLength + length;
    return B_OK;
}

// Little-endian reading over a byte range that never reads past its end.
class Reader {
public:
    Reader(const uint8* data, size_t size)
        : mData(data)
        , mRemaining(size)
    {
    }

    size_t Remaining() const { return mRemaining; }

    bool Take(size_t length, const uint8** bytes)
    {
        // A request that is too long moves nothing, and comparing with what remains avoids
        // computing a pointer past the end. The bytes handed out are not copied; they belong to
        // the range the Reader was given and must not outlive it.
        if (length > mRemaining)
            return false;
        *bytes = mData;
        mData += length;
        mRemaining -= length;
        return true;
    }

    template<typename T>
    bool Number(T* value)
    {
        const uint8* bytes;
        if (!Take(sizeof(T), &bytes))
            return false;
        // Copied rather than read through a cast pointer, because names of odd lengths leave the
        // numbers after them at unaligned addresses.
        std::memcpy(value, bytes, sizeof(T));
        return true;
    }

private:
    const uint8* mData;
    size_t mRemaining;
};

status_t ParseHeader(const uint8* header, uint32* what, uint32* fieldCount, uint32* bodySize)
{
    // The header must really hold kHeaderSize bytes. The results of the reads below are ignored
    // because they add up to exactly that: 4 + 1 + 1 + 2 + 4 + 4 + 4 = 20.
    Reader reader(header, kHeaderSize);
    const uint8* magic;
    uint8 version, flags;
    uint16 reserved;
    reader.Take(4, &magic);
    reader.Number(&version);
    reader.Number(&flags);
    reader.Number(&reserved);
    // The three outputs are written before anything is checked, so they may hold damaged values
    // when the status is not B_OK. Unflatten reads into locals for that reason.
    reader.Number(what);
    reader.Number(fieldCount);
    reader.Number(bodySize);
    if (std::memcmp(magic, kMagic, 4) != 0 || version != kVersion || flags != 0 || reserved != 0)
        return B_BAD_DATA;
    // A field takes at least 16 bytes, so a body of 40 bytes can hold at most 40 / 16 = 2 fields.
    // A header claiming 3 is refused before the body is read.
    if (*bodySize > kMaxBodySize || *fieldCount > *bodySize / kSmallestField)
        return B_BAD_DATA;
    return B_OK;
}

status_t ParseBody(const uint8* body, size_t size, uint32 fieldCount, MessageData* out, int depth)
{
    Reader reader(body, size);
    // Fields are collected here and moved to out after the last check, so a body that fails
    // halfway leaves out untouched.
    MessageData parsed;
    // Names point into body; a set keeps the duplicate check linear for
    // messages of many fields.
    std::unordered_set<std::string_view> names;
    try {
        for (uint32 i = 0; i < fieldCount; ++i) {
            MessageField field;
            uint8 flags;
            uint16 nameLength;
            const uint8* name;
            uint32 count;
            // The order of these reads is the layout itself: type, flags, name length, name,
            // count. The chain stops at the first read that fails, so nameLength is known before
            // it is used to take the name.
            if (!reader.Number(&field.type) || !reader.Number(&flags) || !reader.Number(&nameLength) || nameLength == 0 || !reader.Take(nameLength, &name) || !reader.Number(&count))
                return B_BAD_DATA;
            // The count is unsigned in the format but kept as int32, so values above INT32_MAX
            // would turn negative. Unknown flag bits are refused rather than ignored.
            if ((flags & ~kFixedSizeFlag) != 0 || field.type == B_ANY_TYPE || count == 0 || count > uint32(INT32_MAX))
                return B_BAD_DATA;
            field.name.assign(reinterpret_cast<const char*>(name), nameLength);
            // Names are looked up and handed out as C strings. One with a NUL inside would not be
            // found by its full name, and GetInfo would show it cut short.
            if (field.name.find('\0') != std::string::npos)
                return B_BAD_DATA;
            // FindField stops at the first match, so a second field of the same name would be
            // carried along but out of reach by name.
            if (!names.insert(std::string_view(reinterpret_cast<const char*>(name), nameLength)).second)
                return B_BAD_DATA;
            field.fixedSize = (flags & kFixedSizeFlag) != 0;
            field.count = int32(count);
            int32 known = KnownValueSize(field.type);
            // A known type has one layout. Its flag must agree, as the typed finders decode a
            // fixed number of bytes without looking at the length again.
            if ((known > 0 && !field.fixedSize) || (known == 0 && field.fixedSize))
                return B_BAD_DATA;

            if (field.fixedSize) {
                const uint8* values;
                size_t total;
                if (!reader.Number(&field.valueSize) || field.valueSize == 0 || (known > 0 && field.valueSize != uint32(known)))
                    return B_BAD_DATA;
                // A product that wrapped would look small and pass Take. With a 32-bit size_t,
                // 65536 values of 65536 bytes would wrap to a total of 0.
                if (__builtin_mul_overflow(size_t(field.valueSize), size_t(count), &total) || !reader.Take(total, &values))
                    return B_BAD_DATA;
                // The size has been matched with the type by now, which IsValidValue needs. For
                // unknown types there is no rule about the content, so the loop is skipped.
                if (known > 0) {
                    for (uint32 v = 0; v < count; ++v) {
                        if (!IsValidValue(field.type, values + size_t(v) * field.valueSize, field.valueSize, depth))
                            return B_BAD_DATA;
                    }
                }
                field.bytes.assign(values, values + total);
            } else {
                // Each value needs at least its 4-byte length.
                if (count > reader.Remaining() / 4)
                    return B_BAD_DATA;
                // The check above ties this to the bytes at hand: 100 remaining bytes allow at
                // most 25 offsets, however large a count the field claims.
                field.offsets.reserve(count);
                for (uint32 v = 0; v < count; ++v) {
                    uint32 length;
                    const uint8* value;
                    if (!reader.Number(&length) || !reader.Take(length, &value))
                        return B_BAD_DATA;
                    if (known == 0 && !IsValidValue(field.type, value, length, depth))
                        return B_BAD_DATA;
                    // The stored bytes leave out the 4-byte lengths of the format; the offset is
                    // the buffer's size before the value goes in, so two strings of 3 and 5 bytes
                    // give offsets 0 and 3.
                    field.offsets.push_back(field.bytes.size());
                    field.bytes.insert(field.bytes.end(), value, value + length);
                }
            }
            parsed.fields.push_back(std::move(field));
        }
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    // Bytes left over mean that the field count and the body length disagree, which counts as
    // damage just as a body that ends too early does.
    if (reader.Remaining() != 0)
        return B_BAD_DATA;
    *out = std::move(parsed);
    return B_OK;
}

status_t ParseFlattened(const uint8* data, size_t size, uint32* what, MessageData* out, int depth)
{
    // The size test must come before the subtraction below, which would wrap for fewer than 20
    // bytes, and before ParseHeader, which reads that many without asking.
    if (depth > kMaxNesting || size < kHeaderSize)
        return B_BAD_DATA;
    uint32 fieldCount, bodySize;
    if (status_t status = ParseHeader(data, what, &fieldCount, &bodySize); status != B_OK)
        return status;
    // A nested message fills its value exactly. Unflatten, which reads from a stream, takes the
    // body length from the header instead and leaves what follows in the stream.
    if (size - kHeaderSize != bodySize)
        return B_BAD_DATA;
    return ParseBody(data + kHeaderSize, bodySize, fieldCount, out, depth);
}

// Has to agree with what FlattenInto writes, field for field. One int32 named "x" takes 4 + 1 + 2
// + 1 + 4 = 12 bytes, then 4 for the value size and 4 for the value: 20, and 40 with the header.
// The command takes no part because its 4 bytes are in the header whatever it is.
size_t FlattenedLength(uint32, const MessageData* data)
{
    size_t size = kHeaderSize;
    if (data == nullptr)
        return size;
    for (const MessageField& field : data->fields) {
        size += 4 + 1 + 2 + field.name.size() + 4;
        size += field.fixedSize ? 4 + field.bytes.size() : size_t(field.count) * 4 + field.bytes.size();
    }
    return size;
}

template<typename T>
void Append(std::vector<uint8>& out, T value)
{
    uint8 bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// The flattened form; false when it would not fit the format's limits.
bool FlattenInto(uint32 what, const MessageData* data, std::vector<uint8>& out)
{
    // The limit is checked before anything is appended, so the 32-bit body length cannot be cut
    // and ParseHeader will accept it. A refusal leaves out as it came. The size computed here is
    // also what the header states, so out is expected to be empty at the start.
    size_t size = FlattenedLength(what, data);
    if (size - kHeaderSize > kMaxBodySize)
        return false;
    out.reserve(size);
    out.insert(out.end(), kMagic, kMagic + 4);
    Append<uint8>(out, kVersion);
    Append<uint8>(out, 0);
    Append<uint16>(out, 0);
    Append<uint32>(out, what);
    Append<uint32>(out, data == nullptr ? 0 : uint32(data->fields.size()));
    Append<uint32>(out, uint32(size - kHeaderSize));
    if (data == nullptr)
        return true;
    for (const MessageField& field : data->fields) {
        Append<uint32>(out, field.type);
        Append<uint8>(out, field.fixedSize ? kFixedSizeFlag : 0);
        Append<uint16>(out, uint16(field.name.size()));
        out.insert(out.end(), field.name.begin(), field.name.end());
        Append<uint32>(out, uint32(field.count));
        if (field.fixedSize) {
            Append<uint32>(out, field.valueSize);
            out.insert(out.end(), field.bytes.begin(), field.bytes.end());
        } else {
            // Offsets are a matter of memory only; the format stores a length before each value,
            // and ParseBody builds the offsets anew from them.
            for (int32 i = 0; i < field.count; ++i) {
                size_t start = field.Start(i), length = field.Length(i);
                Append<uint32>(out, uint32(length));
                out.insert(out.end(), field.bytes.begin() + ptrdiff_t(start), field.bytes.begin() + ptrdiff_t(start + length));
            }
        }
    }
    return true;
}

// Reads exactly size bytes: B_OK, B_BAD_DATA when the stream ends first, or
// the stream's own error.
status_t ReadExactly(BDataIO* stream, uint8* buffer, size_t size)
{
    while (size > 0) {
        // A stream may give fewer bytes than asked for, so the loop goes on from where it got to.
        // For 20 bytes, a read of 12 is followed by a request for the other 8.
        ssize_t count = stream->Read(buffer, size);
        if (count < 0)
            return status_t(count);
        if (count == 0)
            return B_BAD_DATA;
        buffer += count;
        size -= size_t(count);
    }
    return B_OK;
}

// The encodings of the fixed-size types.
template<typename T>
struct Encoding {
    static void Encode(const T& value, uint8* bytes) { std::memcpy(bytes, &value, sizeof(T)); }
    static void Decode(const uint8* bytes, T* value) { std::memcpy(value, bytes, sizeof(T)); }
    static constexpr size_t kSize = sizeof(T);
};

template<>
struct Encoding<bool> {
    // Writes 0 or 1 explicitly, the two values IsValidValue accepts, and makes the stored size one
    // byte regardless of how large the compiler's bool is.
    static void Encode(bool value, uint8* bytes) { bytes[0] = value ? 1 : 0; }
    static void Decode(const uint8* bytes, bool* value) { *value = bytes[0] != 0; }
    static constexpr size_t kSize = 1;
};

template<>
struct Encoding<const void*> {
    static void Encode(const void* value, uint8* bytes)
    {
        // Goes through uint64 so that a pointer fills 8 bytes even where addresses are shorter.
        // Decode gives back a plain void pointer, so the constness of what was added is not
        // carried along.
        uint64 address = uint64(reinterpret_cast<uintptr_t>(value));
        std::memcpy(bytes, &address, 8);
    }
    static void Decode(const uint8* bytes, void** value)
    {
        uint64 address;
        std::memcpy(&address, bytes, 8);
        *value = reinterpret_cast<void*>(uintptr_t(address));
    }
    static constexpr size_t kSize = 8;
};

}

BMessage::BMessage()
    : what(0)
{
}

BMessage::BMessage(uint32 command)
    : what(command)
{
}

// A deep copy: the two messages share no field storage, and changing one does not show in the
// other.
BMessage::BMessage(const BMessage& other)
    : what(other.what)
    , mData(other.mData ? std::make_unique<MessageData>(*other.mData) : nullptr)
{
}

BMessage& BMessage::operator=(const BMessage& other)
{
    if (this == &other)
        return *this;
    // The copy is made before either member changes, so an allocation that throws leaves this
    // message with its old command and fields.
    std::unique_ptr<MessageData> copy = other.mData ? std::make_unique<MessageData>(*other.mData) : nullptr;
    what = other.what;
    mData = std::move(copy);
    return *this;
}

BMessage::~BMessage() = default;

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
    if (name == nullptr)
        return B_BAD_VALUE;
    const MessageField* field = FindField(mData.get(), name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (typeFound != nullptr)
        *typeFound = field->type;
    if (countFound != nullptr)
        *countFound = field->count;
    return B_OK;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const
{
    if (name == nullptr)
        return B_BAD_VALUE;
    const MessageField* field = FindField(mData.get(), name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (typeFound != nullptr)
        *typeFound = field->type;
    if (fixedSize != nullptr)
        *fixedSize = field->fixedSize;
    return B_OK;
}

status_t BMessage::GetInfo(type_code type, int32 index, const char** nameFound, type_code* typeFound, int32* countFound) const
{
    if (index < 0)
        return B_BAD_INDEX;
    if (mData) {
        for (const MessageField& field : mData->fields) {
            if (type != B_ANY_TYPE && field.type != type)
                continue;
            // The index counts matching fields only and runs down as they pass. With fields of
            // type int32, string, int32, index 1 for B_INT32_TYPE skips the first, ignores the
            // string and stops at the third.
            if (index-- > 0)
                continue;
            // The name points into the field itself. Adding or removing fields may move or destroy
            // it, so copy it before changing the message.
            if (nameFound != nullptr)
                *nameFound = field.name.c_str();
            if (typeFound != nullptr)
                *typeFound = field.type;
            if (countFound != nullptr)
                *countFound = field.count;
            return B_OK;
        }
    }
    // Tells an index that is too large from a type the message does not have. B_ANY_TYPE gives
    // B_BAD_INDEX even when the message is empty.
    return type == B_ANY_TYPE || CountNames(type) > 0 ? B_BAD_INDEX : B_BAD_TYPE;
}

int32 BMessage::CountNames(type_code type) const
{
    if (!mData)
        return 0;
    return int32(std::count_if(mData->fields.begin(), mData->fields.end(), [&](const MessageField& field) { return type == B_ANY_TYPE || field.type == type; }));
}

bool BMessage::IsEmpty() const
{
    // Both forms of empty occur: no MessageData at all, or one whose last field RemoveName has
    // taken out.
    return !mData || mData->fields.empty();
}

status_t BMessage::MakeEmpty()
{
    mData.reset();
    return B_OK;
}

status_t BMessage::RemoveName(const char* name)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    const MessageField* field = FindField(mData.get(), name);
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    // FindField returns a pointer into the vector, so its distance from the first element is the
    // field's index.
    mData->fields.erase(mData->fields.begin() + (field - mData->fields.data()));
    return B_OK;
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
    if (name == nullptr)
        return B_BAD_VALUE;
    MessageField* field = const_cast<MessageField*>(FindField(mData.get(), name));
    if (field == nullptr)
        return B_NAME_NOT_FOUND;
    if (index < 0 || index >= field->count)
        return B_BAD_INDEX;
    // Taking out the last value removes the whole field, since a field with a count of 0 would be
    // refused by ParseBody.
    if (field->count == 1)
        return RemoveName(name);
    // Start and length must be read before the bytes and offsets are changed, as both are derived
    // from them.
    size_t start = field->Start(index), length = field->Length(index);
    field->bytes.erase(field->bytes.begin() + ptrdiff_t(start), field->bytes.begin() + ptrdiff_t(start + length));
    if (!field->fixedSize) {
        field->offsets.erase(field->offsets.begin() + index);
        // After the erase, index names the value that followed the removed one. With offsets 0, 3,
        // 5, removing value 1 (2 bytes) leaves 0, 5, and the 5 becomes 3.
        for (size_t i = size_t(index); i < field->offsets.size(); ++i)
            field->offsets[i] -= length;
    }
    --field->count;
    return B_OK;
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes, bool isFixedSize, int32 /*count*/)
{
    if (numBytes < 0)
        return B_BAD_VALUE;
    if (!mData) {
        try {
            mData = std::make_unique<MessageData>();
        } catch (const std::bad_alloc&) {
            return B_NO_MEMORY;
        }
    }
    status_t status = AddValue(*mData, name, type, data, size_t(numBytes), isFixedSize);
    // An add that fails on a message without fields would otherwise leave an empty MessageData
    // behind.
    if (mData->fields.empty())
        mData.reset();
    return status;
}

status_t BMessage::FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const
{
    return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const
{
    if (data == nullptr)
        return B_BAD_VALUE;
    // The pointer handed out leads into the field's buffer and stays good until that field is
    // changed or removed or the message goes away; nothing is copied. The outputs stay untouched
    // on failure.
    const uint8* value;
    size_t length;
    status_t status = FindValue(mData.get(), name, type, index, &value, &length);
    if (status != B_OK)
        return status;
    *data = value;
    if (numBytes != nullptr)
        *numBytes = ssize_t(length);
    return B_OK;
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
    const uint8* value;
    size_t length;
    return FindValue(mData.get(), name, type, index, &value, &length) == B_OK;
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
    return ReplaceData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data, ssize_t numBytes)
{
    if (numBytes < 0)
        return B_BAD_VALUE;
    return ReplaceValue(mData.get(), name, type, index, data, size_t(numBytes));
}

// The accessors of the fixed-size types differ only in type and code.
#define ZEVRIN_FIXED_ACCESSORS(Name, Type, OutType, Code)                              \
    status_t BMessage::Add##Name(const char* name, Type value)                         \
    {                                                                                  \
        uint8 bytes[Encoding<Type>::kSize];                                            \
        Encoding<Type>::Encode(value, bytes);                                          \
        return AddData(name, Code, bytes, sizeof bytes);                               \
    }                                                                                  \
    status_t BMessage::Find##Name(const char* name, OutType* value) const              \
    {                                                                                  \
        return Find##Name(name, 0, value);                                             \
    }                                                                                  \
    status_t BMessage::Find##Name(const char* name, int32 index, OutType* value) const \
    {                                                                                  \
        if (value == nullptr)                                                          \
            return B_BAD_VALUE;                                                        \
        const uint8* bytes;                                                            \
        size_t length;                                                                 \
        status_t status = FindValue(mData.get(), name, Code, index, &bytes, &length);  \
        if (status == B_OK)                                                            \
            Encoding<Type>::Decode(bytes, value);                                      \
        return status;                                                                 \
    }                                                                                  \
    bool BMessage::Has##Name(const char* name, int32 index) const                      \
    {                                                                                  \
        return HasData(name, Code, index);                                             \
    }                                                                                  \
    status_t BMessage::Replace##Name(const char* name, Type value)                     \
    {                                                                                  \
        return Replace##Name(name, 0, value);                                          \
    }                                                                                  \
    status_t BMessage::Replace##Name(const char* name, int32 index, Type value)        \
    {                                                                                  \
        uint8 bytes[Encoding<Type>::kSize];                                            \
        Encoding<Type>::Encode(value, bytes);                                          \
        return ReplaceValue(mData.get(), name, Code, index, bytes, sizeof bytes);      \
    }

// In the generated finders the value is written only on B_OK, so a default set beforehand survives
// a missing field. The replacers do not create a field: a missing name gives B_NAME_NOT_FOUND. The
// pointer accessors are the one pair whose types differ, taking const void* in and giving void*
// out.
ZEVRIN_FIXED_ACCESSORS(Bool, bool, bool, B_BOOL_TYPE)
ZEVRIN_FIXED_ACCESSORS(Int8, int8, int8, B_INT8_TYPE)
ZEVRIN_FIXED_ACCESSORS(Int16, int16, int16, B_INT16_TYPE)
ZEVRIN_FIXED_ACCESSORS(Int32, int32, int32, B_INT32_TYPE)
ZEVRIN_FIXED_ACCESSORS(Int64, int64, int64, B_INT64_TYPE)
ZEVRIN_FIXED_ACCESSORS(Float, float, float, B_FLOAT_TYPE)
ZEVRIN_FIXED_ACCESSORS(Double, double, double, B_DOUBLE_TYPE)
ZEVRIN_FIXED_ACCESSORS(Point, BPoint, BPoint, B_POINT_TYPE)
ZEVRIN_FIXED_ACCESSORS(Rect, BRect, BRect, B_RECT_TYPE)
ZEVRIN_FIXED_ACCESSORS(Pointer, const void*, void*, B_POINTER_TYPE)

#undef ZEVRIN_FIXED_ACCESSORS

status_t BMessage::AddString(const char* name, const char* string)
{
    if (string == nullptr)
        return B_BAD_VALUE;
    // The NUL is counted, so "hi" is stored as 3 bytes. IsValidValue insists on it, and FindString
    // relies on it to return the stored bytes as a C string without copying.
    return AddData(name, B_STRING_TYPE, string, ssize_t(std::strlen(string) + 1), false);
}

status_t BMessage::FindString(const char* name, const char** string) const
{
    return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
    if (string == nullptr)
        return B_BAD_VALUE;
    const void* data;
    status_t status = FindData(name, B_STRING_TYPE, index, &data, nullptr);
    if (status == B_OK)
        *string = static_cast<const char*>(data);
    return status;
}

bool BMessage::HasString(const char* name, int32 index) const
{
    return HasData(name, B_STRING_TYPE, index);
}

status_t BMessage::ReplaceString(const char* name, const char* string)
{
    return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
    if (string == nullptr)
        return B_BAD_VALUE;
    return ReplaceData(name, B_STRING_TYPE, index, string, ssize_t(std::strlen(string) + 1));
}

namespace {

// An entry reference's stored form: its path with the NUL, or a lone NUL
// when unset.
const char* RefText(const entry_ref* ref)
{
    return ref->path() != nullptr ? ref->path() : "";
}

}

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    return AddData(name, B_REF_TYPE, RefText(ref), ssize_t(std::strlen(RefText(ref)) + 1), false);
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
    return FindRef(name, 0, ref);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    const void* data;
    status_t status = FindData(name, B_REF_TYPE, index, &data, nullptr);
    if (status != B_OK)
        return status;
    // The path is set on a local first, so the caller's reference keeps its old value when
    // set_path fails.
    entry_ref found;
    status = found.set_path(static_cast<const char*>(data));
    if (status == B_OK)
        *ref = found;
    return status;
}

bool BMessage::HasRef(const char* name, int32 index) const
{
    return HasData(name, B_REF_TYPE, index);
}

status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref)
{
    return ReplaceRef(name, 0, ref);
}

status_t BMessage::ReplaceRef(const char* name, int32 index, const entry_ref* ref)
{
    if (ref == nullptr)
        return B_BAD_VALUE;
    return ReplaceData(name, B_REF_TYPE, index, RefText(ref), ssize_t(std::strlen(RefText(ref)) + 1));
}

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    // The message is flattened before this one is changed, so what is stored is a snapshot: later
    // changes to the original do not reach it, and a message can even be added to itself.
    std::vector<uint8> flat;
    try {
        if (!FlattenInto(message->what, message->mData.get(), flat))
            return B_NO_MEMORY;
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return AddData(name, B_MESSAGE_TYPE, flat.data(), ssize_t(flat.size()), false);
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
    return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
    if (message == nullptr)
        return B_BAD_VALUE;
    const void* data;
    ssize_t length;
    status_t status = FindData(name, B_MESSAGE_TYPE, index, &data, &length);
    if (status != B_OK)
        return status;
    // The stored bytes are parsed afresh on each call, and the result is independent of this
    // message. A change to the found message has to be written back with ReplaceMessage.
    BMemoryIO stream(data, size_t(length));
    return message->Unflatten(&stream);
}

bool BMessage::HasMessage(const char* name, int32 index) const
{
    return HasData(name, B_MESSAGE_TYPE, index);
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
    return ReplaceMessage(name, 0, message);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
    if (message == nullptr)
        return B_BAD_VALUE;
    std::vector<uint8> flat;
    try {
        if (!FlattenInto(message->what, message->mData.get(), flat))
            return B_NO_MEMORY;
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return ReplaceData(name, B_MESSAGE_TYPE, index, flat.data(), ssize_t(flat.size()));
}

ssize_t BMessage::FlattenedSize() const
{
    // Gives the computed size even when it is over the format's limit; it is Flatten that then
    // reports B_NO_MEMORY.
    return ssize_t(FlattenedLength(what, mData.get()));
}

status_t BMessage::Flatten(BDataIO* stream, ssize_t* size) const
{
    if (stream == nullptr)
        return B_BAD_VALUE;
    std::vector<uint8> flat;
    try {
        if (!FlattenInto(what, mData.get(), flat))
            return B_NO_MEMORY;
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    // The whole form goes out in one Write. A stream that takes less gives B_IO_ERROR, with the
    // part it took already written, and size is set only when everything went through.
    ssize_t written = stream->Write(flat.data(), flat.size());
    if (written < 0)
        return status_t(written);
    if (size_t(written) != flat.size())
        return B_IO_ERROR;
    if (size != nullptr)
        *size = written;
    return B_OK;
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
    // A larger buffer is fine, a smaller one is refused before anything is written. The form is at
    // least 20 bytes long, so a negative size fails this test as well.
    if (buffer == nullptr || size < FlattenedSize())
        return B_BAD_VALUE;
    BMemoryIO stream(buffer, size_t(size));
    return Flatten(&stream);
}

status_t BMessage::Unflatten(BDataIO* stream)
{
    if (stream == nullptr)
        return B_BAD_VALUE;
    uint8 header[kHeaderSize];
    if (status_t status = ReadExactly(stream, header, kHeaderSize); status != B_OK)
        return status;
    uint32 newWhat, fieldCount, bodySize;
    if (status_t status = ParseHeader(header, &newWhat, &fieldCount, &bodySize); status != B_OK)
        return status;

    std::unique_ptr<MessageData> parsed;
    try {
        std::vector<uint8> body;
        while (body.size() < bodySize) {
            // A body of 100000 bytes is read as 65536 and then 34464. If the stream ends during
            // the first piece, the second has not been allocated.
            size_t chunk = std::min<size_t>(kReadChunk, bodySize - body.size());
            size_t start = body.size();
            body.resize(start + chunk);
            if (status_t status = ReadExactly(stream, body.data() + start, chunk); status != B_OK)
                return status;
        }
        // Parsed into a new MessageData, with depth 0 for the outermost message. Every failure up
        // to here returns with what and mData unchanged, though the bytes already read are gone
        // from the stream.
        parsed = std::make_unique<MessageData>();
        if (status_t status = ParseBody(body.data(), body.size(), fieldCount, parsed.get(), 0); status != B_OK)
            return status;
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    what = newWhat;
    // A message without fields goes back to having no MessageData, as a newly constructed one
    // does.
    if (parsed->fields.empty())
        parsed.reset();
    mData = std::move(parsed);
    return B_OK;
}

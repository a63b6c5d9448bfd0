/*
 * Exercises BMessage's typed fields and its flattened byte form. Most round-trip and damage tests
 * build a message, turn it into a byte vector with Flattened, perhaps alter or wrap those bytes,
 * and read them back through UnflattenBytes. Comparing flattened bytes serves as message equality,
 * which also covers NaN and negative zero, where == on the values would mislead. Rejection tests
 * additionally flatten the target before and after, so a failed read that changed anything shows
 * up. Several tests patch fixed byte offsets, so a change to the flattened layout has to be
 * carried into them.
 */
#include "platform/app/Message.h"
#include "platform/app/DataIO.h"
#include "platform/storage/EntryRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Copies the bytes into a vector because the stream owns its buffer and frees it on return. The
// size starts at -1, so a Flatten that never sets it fails the comparison with FlattenedSize().
// These expectations are non-fatal: after a failed write the caller still gets whatever the stream
// holds.
std::vector<uint8> Flattened(const BMessage& message)
{
    BMallocIO stream;
    ssize_t size = -1;
    EXPECT_EQ(message.Flatten(&stream, &size), B_OK);
    EXPECT_EQ(size, message.FlattenedSize());
    const uint8* bytes = static_cast<const uint8*>(stream.Buffer());
    return std::vector<uint8>(bytes, bytes + stream.BufferLength());
}

// Hands the status back unchecked because some callers expect a failure. The stream reads straight
// from the vector's memory, so the vector must stay unchanged during the call.
status_t UnflattenBytes(BMessage& message, const std::vector<uint8>& bytes)
{
    BMemoryIO stream(bytes.data(), bytes.size());
    return message.Unflatten(&stream);
}

// Only the address matters. Static storage keeps it the same for the whole run, so separately
// built messages flatten to the same pointer bytes.
int sPointerTarget;

// A message with every field type, edge values among them.
BMessage EveryType()
{
    // Values and their order are fixed, so two calls produce messages that flatten to identical
    // bytes. CopiesAreIndependent depends on that when it compares against a fresh message.
    BMessage message(four_char_code("test"));
    message.AddBool("bool", true);
    message.AddBool("bool", false);
    message.AddInt8("int8", -128);
    message.AddInt16("int16", -32768);
    message.AddInt32("int32", INT32_MIN);
    message.AddInt32("int32", INT32_MAX);
    message.AddInt64("int64", INT64_MIN);
    // These floats defeat plain comparison: NaN is unequal even to itself, and -0.0f equals 0.0f.
    // A round trip that lost the sign or the NaN payload would only show in the bits.
    message.AddFloat("float", std::numeric_limits<float>::quiet_NaN());
    message.AddFloat("float", -0.0f);
    message.AddFloat("float", std::numeric_limits<float>::infinity());
    message.AddDouble("double", -0.0);
    message.AddDouble("double", std::numeric_limits<double>::denorm_min());
    message.AddString("string", "");
    message.AddString("string", "h\xc3\xa9llo");
    message.AddPoint("point", BPoint(-1.5f, 2.25f));
    message.AddRect("rect", BRect(0, 0, 1023, 767));
    message.AddPointer("pointer", &sPointerTarget);
    entry_ref ref("/tmp/some file");
    message.AddRef("ref", &ref);
    // A ref that names nothing has a null path, so this checks that the flattened form can tell
    // "no path" from a real one.
    entry_ref unset;
    message.AddRef("ref", &unset);
    BMessage inner(four_char_code("innr"));
    inner.AddString("text", "nested");
    message.AddMessage("message", &inner);
    const uint8 raw[] = { 0, 1, 2, 255 };
    // The last argument says the field is not fixed-size, which lets a four-byte value and an
    // empty one share the name "raw".
    message.AddData("raw", B_RAW_TYPE, raw, sizeof raw, false);
    message.AddData("raw", B_RAW_TYPE, raw, 0, false);
    return message;
}

// A name holds values of one type, and the errors are distinct: a known name with another type
// gives B_BAD_TYPE, an unknown name B_NAME_NOT_FOUND, and an index outside 0 to count - 1
// B_BAD_INDEX. With one value stored, index 0 works while 1 and -1 fail. Adding obeys the same
// type rule and refuses an empty or null name and a null string.
TEST(BMessage, FindReportsMissingNameOtherTypeAndBadIndex)
{
    BMessage message;
    message.AddInt32("value", 7);
    int32 i32 = 0;
    int64 i64 = 0;
    EXPECT_EQ(message.FindInt32("value", &i32), B_OK);
    EXPECT_EQ(i32, 7);
    EXPECT_EQ(message.FindInt64("value", &i64), B_BAD_TYPE);
    EXPECT_EQ(message.FindInt32("other", &i32), B_NAME_NOT_FOUND);
    EXPECT_EQ(message.FindInt32("value", 1, &i32), B_BAD_INDEX);
    EXPECT_EQ(message.FindInt32("value", -1, &i32), B_BAD_INDEX);
    EXPECT_EQ(message.AddInt64("value", 1), B_BAD_TYPE);
    EXPECT_EQ(message.AddInt32("", 1), B_BAD_VALUE);
    EXPECT_EQ(message.AddInt32(nullptr, 1), B_BAD_VALUE);
    EXPECT_EQ(message.AddString("s", nullptr), B_BAD_VALUE);
    EXPECT_TRUE(message.HasInt32("value", 0));
    EXPECT_FALSE(message.HasInt32("value", 1));
    EXPECT_FALSE(message.HasInt64("value", 0));
}

TEST(BMessage, ReplaceChangesOneValueAndNeverAdds)
{
    BMessage message;
    message.AddString("s", "one");
    message.AddString("s", "two");
    message.AddString("s", "three");
    // The replacement is longer than the value it displaces, so the neighbours at index 0 and 2
    // are at risk if values are stored back to back. The loop below reads all three to show they
    // kept their contents and order.
    EXPECT_EQ(message.ReplaceString("s", 1, "a much longer second value"), B_OK);
    // Index 3 is one past the last value. Replacing there must fail instead of appending.
    EXPECT_EQ(message.ReplaceString("s", 3, "x"), B_BAD_INDEX);
    EXPECT_EQ(message.ReplaceString("none", "x"), B_NAME_NOT_FOUND);
    EXPECT_EQ(message.ReplaceInt32("s", 1), B_BAD_TYPE);
    const char* text = nullptr;
    const char* expected[] = { "one", "a much longer second value", "three" };
    for (int32 i = 0; i < 3; ++i) {
        // A fatal check, since after a failed find the text pointer would still be null or refer
        // to the previous string.
        ASSERT_EQ(message.FindString("s", i, &text), B_OK);
        EXPECT_STREQ(text, expected[i]);
    }
    message.AddRect("r", BRect(1, 2, 3, 4));
    EXPECT_EQ(message.ReplaceRect("r", BRect(5, 6, 7, 8)), B_OK);
    BRect rect;
    EXPECT_EQ(message.FindRect("r", &rect), B_OK);
    EXPECT_EQ(rect, BRect(5, 6, 7, 8));
}

TEST(BMessage, InfoRemovalAndEmptying)
{
    BMessage message(42);
    EXPECT_TRUE(message.IsEmpty());
    message.AddInt8("a", 1);
    message.AddInt8("a", 2);
    message.AddString("b", "x");
    type_code type = 0;
    int32 count = 0;
    EXPECT_EQ(message.GetInfo("a", &type, &count), B_OK);
    EXPECT_EQ(type, B_INT8_TYPE);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(message.GetInfo("zz", &type, &count), B_NAME_NOT_FOUND);
    // Counts names, not values: "a" holds two values but adds one, so the total with "b" is 2.
    EXPECT_EQ(message.CountNames(B_ANY_TYPE), 2);
    EXPECT_EQ(message.CountNames(B_STRING_TYPE), 1);
    const char* name = nullptr;
    // Index 1 selects the second name in the order of adding, which is "b"; index 2 is already
    // past the end.
    EXPECT_EQ(message.GetInfo(B_ANY_TYPE, 1, &name, &type, &count), B_OK);
    EXPECT_STREQ(name, "b");
    EXPECT_EQ(message.GetInfo(B_ANY_TYPE, 2, &name, &type), B_BAD_INDEX);

    // Removing value 0 moves the later ones down, so the find without an index now yields 2,
    // formerly at index 1.
    EXPECT_EQ(message.RemoveData("a", 0), B_OK);
    int8 value = 0;
    EXPECT_EQ(message.FindInt8("a", &value), B_OK);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(message.RemoveName("a"), B_OK);
    EXPECT_EQ(message.RemoveName("a"), B_NAME_NOT_FOUND);
    EXPECT_EQ(message.MakeEmpty(), B_OK);
    EXPECT_TRUE(message.IsEmpty());
    // MakeEmpty drops the fields but keeps the what code given to the constructor.
    EXPECT_EQ(message.what, 42u);
}

// Covers both the copy constructor and assignment. One copy has a value replaced and the other
// loses a field, then the original is compared with a newly built message; storage shared between
// them would make those bytes differ.
TEST(BMessage, CopiesAreIndependent)
{
    BMessage original = EveryType();
    BMessage copy(original);
    BMessage assigned;
    assigned = original;
    copy.ReplaceInt32("int32", 5);
    assigned.RemoveName("string");
    EXPECT_EQ(Flattened(original), Flattened(EveryType()));
    int32 value = 0;
    EXPECT_EQ(assigned.FindInt32("int32", &value), B_OK);
    EXPECT_EQ(value, INT32_MIN);
    EXPECT_TRUE(original.HasString("string"));
}

TEST(BMessage, RoundTripKeepsEveryValueBitForBit)
{
    BMessage original = EveryType();
    std::vector<uint8> bytes = Flattened(original);
    // The target starts with another what code and a field of its own, to show that Unflatten
    // replaces the contents instead of merging into them.
    BMessage copy(1);
    copy.AddInt32("stale", 1);
    ASSERT_EQ(UnflattenBytes(copy, bytes), B_OK);
    EXPECT_EQ(copy.what, original.what);
    EXPECT_FALSE(copy.HasInt32("stale"));
    EXPECT_EQ(Flattened(copy), bytes);

    bool flag = false;
    EXPECT_EQ(copy.FindBool("bool", 0, &flag), B_OK);
    EXPECT_TRUE(flag);
    float f = 0;
    ASSERT_EQ(copy.FindFloat("float", 0, &f), B_OK);
    // Compared as raw bits because an == between two NaNs is false even when the round trip was
    // perfect.
    EXPECT_EQ(std::bit_cast<uint32>(f), std::bit_cast<uint32>(std::numeric_limits<float>::quiet_NaN()));
    ASSERT_EQ(copy.FindFloat("float", 1, &f), B_OK);
    EXPECT_TRUE(std::signbit(f));
    double d = 1;
    ASSERT_EQ(copy.FindDouble("double", 0, &d), B_OK);
    // Both halves are needed: d == 0 accepts positive zero too, and the sign bit alone accepts any
    // negative number.
    EXPECT_TRUE(std::signbit(d) && d == 0);
    const char* text = nullptr;
    ASSERT_EQ(copy.FindString("string", 0, &text), B_OK);
    EXPECT_STREQ(text, "");
    int64 i64 = 0;
    EXPECT_EQ(copy.FindInt64("int64", &i64), B_OK);
    EXPECT_EQ(i64, INT64_MIN);
    BPoint point;
    EXPECT_EQ(copy.FindPoint("point", &point), B_OK);
    EXPECT_EQ(point, BPoint(-1.5f, 2.25f));
    void* pointer = nullptr;
    EXPECT_EQ(copy.FindPointer("pointer", &pointer), B_OK);
    EXPECT_EQ(pointer, &sPointerTarget);
    entry_ref ref;
    EXPECT_EQ(copy.FindRef("ref", &ref), B_OK);
    EXPECT_STREQ(ref.path(), "/tmp/some file");
    EXPECT_STREQ(ref.name, "some file");
    // The ref still holds the path found at index 0, so a null path afterwards proves that reading
    // an unset ref clears the old one.
    EXPECT_EQ(copy.FindRef("ref", 1, &ref), B_OK);
    EXPECT_EQ(ref.path(), nullptr);
    BMessage inner;
    ASSERT_EQ(copy.FindMessage("message", &inner), B_OK);
    EXPECT_EQ(inner.what, uint32(four_char_code("innr")));
    EXPECT_EQ(inner.FindString("text", &text), B_OK);
    EXPECT_STREQ(text, "nested");
    const void* raw = nullptr;
    ssize_t rawSize = 0;
    EXPECT_EQ(copy.FindData("raw", B_RAW_TYPE, 1, &raw, &rawSize), B_OK);
    EXPECT_EQ(rawSize, 0);
}

// Field i carries i % 7 + 1 values under each of two names. For i = 9 that is the integers 900,
// 901 and 902, and strings of 0, 50 and 100 characters. The trailing "s" keeps the string names
// apart from the integer ones, giving 300 * 2 = 600 names.
TEST(BMessage, RoundTripOfManyFieldsAndValues)
{
    BMessage original(7);
    for (int32 i = 0; i < 300; ++i) {
        std::string name = "field" + std::to_string(i);
        for (int32 v = 0; v <= i % 7; ++v) {
            original.AddInt32(name.c_str(), i * 100 + v);
            original.AddString((name + "s").c_str(), std::string(size_t(v) * 50, char('a' + v)).c_str());
        }
    }
    std::vector<uint8> bytes = Flattened(original);
    BMessage copy;
    ASSERT_EQ(UnflattenBytes(copy, bytes), B_OK);
    EXPECT_EQ(copy.CountNames(), 600);
    EXPECT_EQ(Flattened(copy), bytes);
}

TEST(BMessage, EmptyMessageRoundTrips)
{
    BMessage original(four_char_code("none"));
    std::vector<uint8> bytes = Flattened(original);
    // With no fields, the flattened form is just the 20-byte header.
    EXPECT_EQ(bytes.size(), 20u);
    BMessage copy;
    copy.AddBool("x", true);
    ASSERT_EQ(UnflattenBytes(copy, bytes), B_OK);
    EXPECT_EQ(copy.what, uint32(four_char_code("none")));
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(BMessage, UnflattenReadsExactlyOneMessageOffAStream)
{
    BMallocIO stream;
    BMessage first(1), second(2);
    first.AddString("a", "first");
    ASSERT_EQ(first.Flatten(&stream), B_OK);
    ASSERT_EQ(second.Flatten(&stream), B_OK);
    // Writing left the position at the end, so without the rewind the first read would find no
    // data.
    stream.Seek(0, SEEK_SET);
    BMessage read;
    ASSERT_EQ(read.Unflatten(&stream), B_OK);
    EXPECT_EQ(read.what, 1u);
    ASSERT_EQ(read.Unflatten(&stream), B_OK);
    EXPECT_EQ(read.what, 2u);
    // Both messages are consumed, so the stream has nothing left. The failed read must also leave
    // the what code at 2 from the previous success.
    EXPECT_EQ(read.Unflatten(&stream), B_BAD_DATA);
    EXPECT_EQ(read.what, 2u);
}

// Every damaged input must fail and leave the message as it was.
void ExpectRejectedAndUntouched(const std::vector<uint8>& bytes)
{
    // The target has content of its own, because an empty one could not reveal fields being
    // cleared before the input was found to be bad.
    BMessage message(four_char_code("keep"));
    message.AddString("keep", "me");
    std::vector<uint8> before = Flattened(message);
    EXPECT_NE(UnflattenBytes(message, bytes), B_OK);
    EXPECT_EQ(Flattened(message), before);
}

TEST(BMessage, UnflattenRejectsEveryTruncation)
{
    std::vector<uint8> bytes = Flattened(EveryType());
    // Starts at zero bytes and stops one short of the full length, which would be valid input and
    // thus accepted.
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        ExpectRejectedAndUntouched(std::vector<uint8>(bytes.begin(), bytes.begin() + ptrdiff_t(length)));
    }
}

// Writes four bytes in the host's byte order. memcpy permits unaligned offsets, but nothing checks
// the range: offset + 4 must not exceed the vector's size.
void Put32(std::vector<uint8>& bytes, size_t offset, uint32 value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

TEST(BMessage, UnflattenRejectsDamagedHeadersAndFields)
{
    BMessage sample(5);
    sample.AddInt32("n", 1);
    sample.AddString("s", "abc");
    const std::vector<uint8> good = Flattened(sample);
    // Layout of the sample: 20-byte header; field "n" at 20 (type 4, flags
    // 1, name length 2, name 1, count 4, value size 4, value 4); field "s"
    // at 40 (type, flags, name length, name, count, length 4, "abc\0").
    const size_t kField1 = 20, kField2 = 40;
    // The sum is 40 + 20 = 60 bytes. It is fatal because the offsets in the table below would hit
    // the wrong fields if the layout moved.
    ASSERT_EQ(good.size(), kField2 + 4 + 1 + 2 + 1 + 4 + 4 + 4);

    // One edit to the good bytes. With word set, value replaces four bytes at offset; otherwise
    // its low byte replaces one. For instance, offset 16 holds the body size, 40 in the good
    // sample, and the "too small" case turns it into 8.
    struct Case {
        const char* name;
        size_t offset;
        uint32 value;
        bool word;
    };
    // clang-format off
    const Case cases[] = {
        { "magic",                 0,               'X',        false },
        { "version from the future", 4,             2,          false },
        { "version zero",          4,               0,          false },
        { "unknown header flag",   5,               1,          false },
        { "reserved bytes",        6,               1,          false },
        { "absurd field count",    12,              0xFFFFFFFF, true  },
        { "one field too many",    12,              3,          true  },
        { "one field too few",     12,              1,          true  },
        { "absurd body size",      16,              0xFFFFFFF0, true  },
        { "body size too small",   16,              8,          true  },
        { "unknown field flag",    kField1 + 4,     3,          false },
        { "int32 marked variable", kField1 + 4,     0,          false },
        { "empty name",            kField1 + 5,     0,          false },
        { "NUL in name",           kField1 + 7,     0,          false },
        { "zero count",            kField1 + 8,     0,          true  },
        { "absurd count",          kField1 + 8,     0x7FFFFFFF, true  },
        { "negative count",        kField1 + 8,     0x80000000, true  },
        { "int32 of 5 bytes",      kField1 + 12,    5,          true  },
        { "string marked fixed",   kField2 + 4,     1,          false },
        { "duplicate name",        kField2 + 7,     'n',        false },
        { "string length absurd",  kField2 + 12,    0xFFFFFFFF, true  },
        { "string without NUL",    kField2 + 19,    'd',        false },
        { "any type",              kField1,         four_char_code("ANYT"),     true  },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy per case keeps damage from piling up, so a rejection is due to this one edit.
        std::vector<uint8> bytes = good;
        if (c.word)
            Put32(bytes, c.offset, c.value);
        else
            bytes[c.offset] = uint8(c.value);
        ExpectRejectedAndUntouched(bytes);
    }

    std::vector<uint8> trailing = good;
    trailing.push_back(0);
    // The body size grows with the data, from 40 to 41, so the header agrees with the 61 bytes
    // present. What must be noticed is that the two fields end one byte before the body does.
    Put32(trailing, 16, uint32(trailing.size() - 20));
    SCOPED_TRACE("trailing byte inside the body");
    ExpectRejectedAndUntouched(trailing);
}

TEST(BMessage, UnflattenRejectsEveryFlippedByteItCannotAccept)
{
    // Flipping any byte of the header or of a field's framing must never
    // crash; where the result is still well formed, it must read back whole.
    std::vector<uint8> good = Flattened(EveryType());
    for (size_t offset = 0; offset < good.size(); ++offset) {
        std::vector<uint8> bytes = good;
        // XOR with a non-zero mask changes the byte whatever it was: 0x00 becomes 0xA5 and 0x01
        // becomes 0xA4.
        bytes[offset] ^= 0xA5;
        BMessage message(four_char_code("keep"));
        message.AddString("keep", "me");
        std::vector<uint8> before = Flattened(message);
        if (UnflattenBytes(message, bytes) == B_OK)
            EXPECT_EQ(Flattened(message).size(), bytes.size()) << "offset " << offset;
        else
            EXPECT_EQ(Flattened(message), before) << "offset " << offset;
    }
}

// A flattened message whose one field holds the given flattened message.
std::vector<uint8> Wrapped(const std::vector<uint8>& inner)
{
    // Goes through a raw field because AddMessage takes a BMessage and applies its own depth
    // limit. The outer header takes 20 bytes, so the field's type code sits at offset 20 and can
    // be overwritten; the remaining framing stays as written for a variable-size value.
    BMessage outer(1);
    outer.AddData("m", B_RAW_TYPE, inner.data(), ssize_t(inner.size()), false);
    std::vector<uint8> bytes = Flattened(outer);
    // Retype the raw field (at offset 20) as a message.
    uint32 type = B_MESSAGE_TYPE;
    std::memcpy(bytes.data() + 20, &type, 4);
    return bytes;
}

TEST(BMessage, NestingIsLimitedOnBothSides)
{
    // Each pass wraps the last accepted bytes once more and keeps the result only if it can be
    // read. When the loop breaks, bytes holds the deepest accepted message and depth the number of
    // wrappings. The cap of 40 ends the loop if there is no limit at all.
    std::vector<uint8> bytes = Flattened(BMessage(0));
    int depth = 0;
    for (; depth < 40; ++depth) {
        BMessage probe;
        if (UnflattenBytes(probe, Wrapped(bytes)) != B_OK)
            break;
        bytes = Wrapped(bytes);
    }
    EXPECT_LT(depth, 40);
    EXPECT_GT(depth, 8);
    SCOPED_TRACE("one level deeper than accepted");
    ExpectRejectedAndUntouched(Wrapped(bytes));

    // The writer side refuses to build what the reader would refuse.
    BMessage deepest;
    ASSERT_EQ(UnflattenBytes(deepest, bytes), B_OK);
    BMessage outer(2);
    EXPECT_NE(outer.AddMessage("m", &deepest), B_OK);
}

// A stream that fails after handing out some bytes.
class FailingStream : public BDataIO {
public:
    // Keeps a reference to bytes, so the vector must outlive the stream, and failAt must not
    // exceed its size or Read would run past the end.
    FailingStream(const std::vector<uint8>& bytes, size_t failAt)
        : mBytes(bytes)
        , mFailAt(failAt)
    {
    }
    ssize_t Read(void* buffer, size_t size) override
    {
        // Bytes before the failure point are delivered first. With mFailAt 10, a request for 20
        // returns 10 bytes and the next call returns the error, so the reader meets it midway
        // through.
        if (mPosition >= mFailAt)
            return B_IO_ERROR;
        size_t count = std::min(size, mFailAt - mPosition);
        std::memcpy(buffer, mBytes.data() + mPosition, count);
        mPosition += count;
        return ssize_t(count);
    }

private:
    const std::vector<uint8>& mBytes;
    size_t mFailAt;
    size_t mPosition = 0;
};

TEST(BMessage, UnflattenPassesOnTheStreamsErrorAndChangesNothing)
{
    std::vector<uint8> bytes = Flattened(EveryType());
    // The failures fall before any data, inside the 20-byte header, right after it, and one byte
    // before the end. Each must come back as the stream's own B_IO_ERROR, not as bad data.
    for (size_t failAt : { size_t(0), size_t(10), size_t(20), bytes.size() - 1 }) {
        SCOPED_TRACE("fails at " + std::to_string(failAt));
        BMessage message(3);
        message.AddInt8("kept", 1);
        FailingStream stream(bytes, failAt);
        EXPECT_EQ(message.Unflatten(&stream), B_IO_ERROR);
        EXPECT_EQ(message.what, 3u);
        EXPECT_EQ(message.CountNames(), 1);
    }
}

TEST(BMessage, FlattenReportsShortWrites)
{
    BMessage message(1);
    message.AddString("s", "some text");
    char small[10];
    BMemoryIO stream(small, sizeof small);
    // Ten bytes cannot even hold the header. The stream overload reports this as an I/O error,
    // while the overload taking a buffer and size rejects the size as a bad value.
    EXPECT_EQ(message.Flatten(&stream), B_IO_ERROR);
    EXPECT_EQ(message.Flatten(small, sizeof small), B_BAD_VALUE);
    const char readOnly[64] = {};
    // The const array selects BMemoryIO's read-only constructor. The message needs 46 bytes and 64
    // are available, so lack of space cannot be the cause of the error.
    BMemoryIO readOnlyStream(readOnly, sizeof readOnly);
    EXPECT_EQ(message.Flatten(&readOnlyStream), B_NOT_ALLOWED);
}

}

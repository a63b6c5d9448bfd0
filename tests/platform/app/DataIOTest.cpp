/*
 * Checks the in-memory streams by the bytes they leave and the counts or error codes they return.
 * BMallocIO grows on demand, BMemoryIO is held to the caller's buffer, and a plain BDataIO refuses
 * both reading and writing.
 */
#include "platform/app/DataIO.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(BMallocIO, GrowsFillsGapsAndSeeks)
{
    BMallocIO stream;
    // Small enough that the 7 bytes written below need several blocks; the length reported is
    // still 7, not a multiple of 3.
    stream.SetBlockSize(3);
    EXPECT_EQ(stream.Write("abc", 3), 3);
    EXPECT_EQ(stream.Position(), 3);
    // Writing at 6 when the data ends at 3 fills bytes 3 to 5 with zeros.
    EXPECT_EQ(stream.WriteAt(6, "z", 1), 1);
    ASSERT_EQ(stream.BufferLength(), 7u);
    EXPECT_EQ(std::memcmp(stream.Buffer(), "abc\0\0\0z", 7), 0);
    EXPECT_EQ(stream.Seek(-2, SEEK_END), 5);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 2);
    EXPECT_EQ(std::memcmp(buffer, "\0z", 2), 0);
    EXPECT_EQ(stream.Read(buffer, sizeof buffer), 0);
    EXPECT_EQ(stream.Seek(-1, SEEK_SET), B_BAD_VALUE);
    EXPECT_EQ(stream.Seek(0, 99), B_BAD_VALUE);
    // The reads ended at 7 and the failed seeks did not move the position, so this gives 8, one
    // past the end, which is allowed.
    EXPECT_EQ(stream.Seek(1, SEEK_CUR), 8);
    EXPECT_EQ(stream.SetSize(2), B_OK);
    off_t size = 0;
    EXPECT_EQ(stream.GetSize(&size), B_OK);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(stream.ReadAt(-1, buffer, 1), B_BAD_VALUE);
    EXPECT_EQ(stream.WriteAt(INT64_MAX - 1, "x", 1), B_NO_MEMORY);
}

TEST(BMemoryIO, StaysInsideTheCallersBuffer)
{
    char storage[6] = "-----";
    // Only 4 of the 5 dashes are offered; the fifth shows whether a write goes too far.
    BMemoryIO stream(storage, 4);
    EXPECT_EQ(stream.Write("abcdef", 6), 4);
    EXPECT_EQ(stream.Write("x", 1), 0);
    EXPECT_STREQ(storage, "abcd-");
    EXPECT_EQ(stream.SetSize(5), B_NO_MEMORY);
    EXPECT_EQ(stream.SetSize(2), B_OK);
    char buffer[4] = {};
    EXPECT_EQ(stream.ReadAt(0, buffer, 4), 2);

    const char text[] = "read only";
    // The const buffer makes the stream read-only. Its size is 10, as sizeof counts the closing
    // zero.
    BMemoryIO readOnly(text, sizeof text);
    EXPECT_EQ(readOnly.Write("x", 1), B_NOT_ALLOWED);
    EXPECT_EQ(readOnly.SetSize(1), B_NOT_ALLOWED);
    off_t size = 0;
    EXPECT_EQ(readOnly.GetSize(&size), B_OK);
    EXPECT_EQ(size, off_t(sizeof text));
    EXPECT_EQ(readOnly.Seek(5, SEEK_SET), 5);
    EXPECT_EQ(readOnly.Read(buffer, 4), 4);
    EXPECT_EQ(std::memcmp(buffer, "only", 4), 0);
}

TEST(BDataIO, PlainStreamsRefuseBothWays)
{
    BDataIO stream;
    char byte;
    EXPECT_EQ(stream.Read(&byte, 1), B_NOT_ALLOWED);
    EXPECT_EQ(stream.Write(&byte, 1), B_NOT_ALLOWED);
}

}

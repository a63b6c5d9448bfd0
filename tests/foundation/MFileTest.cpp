/*
 * Checks MFile, the text reader and writer that works on either a block of memory or a file on
 * disk, by running mostly the same cases on both kinds. Bytes go in through Open, which sets up a
 * reader over given data, or come out through Written, which runs a callback of writes and returns
 * the result. The tests then compare the value read and, through Rest, what is left, so they fix
 * how much each call consumes as well as what it returns. Where memory and disk behave
 * differently, the case tables hold an expected result for each, and those differences are part of
 * the tested behaviour.
 */
#include "foundation/MFile.h"
#include "platform/storage/StorageDefs.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Selects the backing store in the helpers and loops below. Code that tests for Memory treats the
// other value as Disk, so a third kind would need changes in Open, Written and KindName.
enum class Kind {
    Memory,
    Disk,
};

// The name goes into SCOPED_TRACE, so a failure inside a loop tells which kind of file it came
// from.
const char* KindName(Kind kind)
{
    return kind == Kind::Memory ? "memory" : "disk";
}

// Gives each test a fresh temporary directory and the helpers that move bytes in and out of an
// MFile. The helpers use fixed file names in it ("data" and "written"), which do not collide
// between tests because googletest builds a new fixture for each one.
class MFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Must be a writable array and not a pointer to a literal: mkdtemp replaces the six X
        // characters in place with the name it chose.
        char pattern[] = "/tmp/mfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDir = pattern;
    }

    void TearDown() override
    {
        // Removes the directory with all its content, including the deep folder chains of
        // NestedPath, which a plain rmdir could not do.
        std::string command = "rm -rf '" + mDir + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    std::string PathFor(const char* name) const { return mDir + "/" + name; }

    // A path of exactly length characters under the test's directory, made
    // of folders of at most 200 characters each (a file name holds at most
    // 255), which are created.
    std::string NestedPath(size_t length)
    {
        // length must be at least two more than the size of mDir, because the subtractions below
        // are unsigned and would wrap.
        std::string path = mDir;
        // A round adds 201 characters and runs only when more than 250 are missing, so at least 50
        // stay for the last name and at most 250, a slash included. With a 17-character mDir, a
        // length of 300 leaves 283: one folder brings the path to 218, and the last part is a
        // slash and 81 characters.
        while (length - path.size() > 250) {
            path += "/" + std::string(200, 'd');
            // The result is not looked at, since a second call in the same test meets folders that
            // the first one made. Only the folders are created; the last name is left to the
            // caller.
            mkdir(path.c_str(), 0700);
        }
        path += "/" + std::string(length - path.size() - 1, 'n');
        return path;
    }

    void WriteBytes(const std::string& path, const std::string& bytes)
    {
        // Truncates what was there, so a test can call Open many times on the same "data" file
        // without old bytes showing behind shorter new ones.
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        fclose(file);
    }

    std::string ReadBytes(const std::string& path)
    {
        std::string bytes;
        // A file that cannot be opened gives an empty string, the same as an empty file.
        FILE* file = fopen(path.c_str(), "rb");
        if (file == nullptr)
            return bytes;
        // An int, not a char, so that the byte 0xFF stays distinct from EOF.
        int c;
        while ((c = fgetc(file)) != EOF)
            bytes += char(c);
        fclose(file);
        return bytes;
    }

    // Opens bytes for reading as the given kind of file. A memory file reads
    // a heap copy of exactly the bytes, so that ASan sees any read past them.
    void Open(MFile& file, Kind kind, const std::string& bytes)
    {
        if (kind == Kind::Memory) {
            // In read mode MFile works directly on the pointer it is given, so the bytes live in a
            // fixture member that outlasts this call. The next Open of a memory file replaces
            // them, so only one memory reader made here can be in use at a time.
            mBuffer.assign(bytes.begin(), bytes.end());
            // data() of an empty vector may be null, and OpenMem refuses a null pointer in read
            // mode, so empty input passes the address of mEmpty with a size of 0.
            ASSERT_TRUE(file.OpenMem(mBuffer.empty() ? mEmpty : mBuffer.data(), int32(mBuffer.size()), true));
        } else {
            std::string path = PathFor("data");
            WriteBytes(path, bytes);
            ASSERT_TRUE(file.OpenDisk(path.c_str(), true));
        }
    }

    // The bytes that write puts into a new file of the given kind.
    std::string Written(Kind kind, const std::function<void(MFile&)>& write, size_t length)
    {
        MFile file;
        if (kind == Kind::Memory) {
            // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and
            // so do not compile in a function that returns one.
            EXPECT_TRUE(file.OpenMem(nullptr, 0, false));
            write(file);
            // GetFileSize is the capacity of the buffer and not the amount written, so the caller
            // has to say how many bytes to take. Bytes written beyond length go unseen here; the
            // disk kind returns the whole file and does show them.
            return std::string(file.GetFileData(), length);
        }
        std::string path = PathFor("written");
        EXPECT_TRUE(file.OpenDisk(path.c_str(), false));
        EXPECT_TRUE(file.IsDiskFile());
        write(file);
        // Closed before it is read back by path, so that the comparison sees the finished file.
        file.Close();
        return ReadBytes(path);
    }

    // Every byte that is left, read with ReadChar.
    static std::string Rest(MFile& file)
    {
        // Consumes the file: afterwards the position is at the end, and a second call would return
        // an empty string.
        std::string rest;
        char c;
        while (file.ReadChar(&c))
            rest += c;
        return rest;
    }

    std::string mDir;
    std::vector<char> mBuffer;
    // Only its address matters, as a non-null pointer for empty memory files.
    char mEmpty[1] = { 0 };
};

// The sequence of writes whose bytes the format fixes.
void WriteSample(MFile& file)
{
    // The separators are written by hand because the value writers add none around themselves. The
    // steps give "42", a space, "1.500000", a comma, "true", a tab, the quoted text and a line
    // end; changing one means changing kSampleBytes too.
    file.WriteInt(42);
    file.Space();
    file.WriteFloat(1.5f);
    file.Comma();
    file.WriteBool(true);
    file.Tab();
    file.WriteQuoteString("a b");
    file.Newline();
}

// The space after the comma is the one that WriteBool puts before its word?
const char kSampleBytes[] = "42 1.500000, true\t\"a b\"\n";

} // namespace

TEST_F(MFileTest, WritesExactBytesAndReadsThemBack)
{
    for (Kind kind : { Kind::Memory, Kind::Disk }) {
        SCOPED_TRACE(KindName(kind));
        std::string bytes = Written(kind, WriteSample, strlen(kSampleBytes));
        EXPECT_EQ(bytes, kSampleBytes);

        MFile reader;
        Open(reader, kind, bytes);
        int32 number = 0;
        float real = 0;
        bool flag = false;
        char text[256];
        EXPECT_TRUE(reader.ReadInt(&number));
        EXPECT_TRUE(reader.ReadFloat(&real));
        // ReadFloat stops in front of the comma, which is not white space that the next read would
        // skip, so it has to be passed explicitly.
        EXPECT_TRUE(reader.ReadToNextChar(','));
        EXPECT_TRUE(reader.ReadBool(&flag));
        EXPECT_TRUE(reader.ReadQuoteString(256, text));
        EXPECT_EQ(number, 42);
        EXPECT_EQ(real, 1.5f);
        EXPECT_TRUE(flag);
        EXPECT_STREQ(text, "a b");
        // The closing quote was consumed but the line end was not, so the end is reached only
        // after Rest has taken it.
        EXPECT_FALSE(reader.AtEOF());
        EXPECT_EQ(Rest(reader), "\n");
        EXPECT_TRUE(reader.AtEOF());
        EXPECT_FALSE(reader.ReadInt(&number));
        // A read that fails leaves the caller's variable as it was.
        EXPECT_EQ(number, 42);
    }
}

TEST_F(MFileTest, WritesEveryTokenAsTheFormatSays)
{
    // Floats come out with six decimals and no exponent, so 1e-7 becomes "0.000000" and 3e38 is
    // written with all its digits. A quote inside a quoted string is not escaped: a"b is written
    // as "a"b", which a quoted read would end after the a.
    struct Case {
        const char* name;
        void (*write)(MFile&);
        const char* bytes;
    };
    // clang-format off
    Case cases[] = {
        { "negative int", [](MFile& f) { f.WriteInt(-2147483647 - 1); }, "-2147483648" },
        { "float",        [](MFile& f) { f.WriteFloat(-0.25f); },         "-0.250000" },
        { "float small",  [](MFile& f) { f.WriteFloat(1e-7f); },          "0.000000" },
        { "float big",    [](MFile& f) { f.WriteFloat(3e38f); },          "300000000549775575777803994281145270272.000000" },
        { "infinity",     [](MFile& f) { f.WriteFloat(INFINITY); },       "inf" },
        { "false",        [](MFile& f) { f.WriteBool(false); },           "false" },
        { "vector2",      [](MFile& f) { f.WriteVector2(MVector2(1, -2)); }, "1.000000 -2.000000" },
        { "vector3",      [](MFile& f) { f.WriteVector3(MVector3(0.5f, 0, 3)); }, "0.500000 0.000000 3.000000" },
        { "char",         [](MFile& f) { f.WriteChar('\xff'); },          "\xff" },
        { "string",       [](MFile& f) { f.WriteString("a b"); },         "a b" },
        { "inner quote",  [](MFile& f) { f.WriteQuoteString("a\"b"); },   "\"a\"b\"" },
        { "empty quote",  [](MFile& f) { f.WriteQuoteString(""); },       "\"\"" },
    };
    // clang-format on
    for (const Case& c : cases) {
        for (Kind kind : { Kind::Memory, Kind::Disk }) {
            SCOPED_TRACE(std::string(c.name) + " " + KindName(kind));
            std::string bytes = Written(kind, c.write, strlen(c.bytes));
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

TEST_F(MFileTest, MemoryBufferGrowsByDoubling)
{
    MFile file;
    ASSERT_TRUE(file.OpenMem(nullptr, 0, false));
    // A size of 0 in write mode gives the default capacity of 2048 bytes, and so does a negative
    // one, as the last case below shows.
    EXPECT_EQ(file.GetFileSize(), 2048);
    for (int i = 0; i < 2047; i++)
        file.WriteChar(char('a' + i % 26));
    EXPECT_EQ(file.GetFileSize(), 2048);
    // After 2047 characters one byte of the 2048 is free. The next character doubles the buffer
    // instead of taking that last byte, and the loop below checks that the old content survived
    // the move.
    file.WriteChar('!');
    EXPECT_EQ(file.GetFileSize(), 4096);
    const char* data = file.GetFileData();
    for (int i = 0; i < 2047; i++)
        ASSERT_EQ(data[i], char('a' + i % 26)) << "byte " << i;
    EXPECT_EQ(data[2047], '!');

    // A text grows the buffer while the room left, less two, is short of it.
    struct Case {
        int32 size;
        const char* text;
        int32 expected;
    };
    // clang-format off
    Case cases[] = {
        { 8, "123456",   8 },
        { 8, "1234567",  16 },
        { 1, "",         2 },
        { 1, "abcdefgh", 16 },
        { -5, "x",       2048 },
    };
    // clang-format on
    for (const Case& c : cases) {
        // Worked through: size 8 leaves 6 usable bytes, enough for "123456" but not for "1234567",
        // which doubles it to 16. Size 1 with eight characters goes through 2, 4 and 8, where only
        // 6 are usable, and stops at 16. Even an empty text needs the two spare bytes, so size 1
        // becomes 2.
        SCOPED_TRACE(std::string("size ") + std::to_string(c.size) + " text '" + c.text + "'");
        MFile grown;
        ASSERT_TRUE(grown.OpenMem(nullptr, c.size, false));
        grown.WriteString(c.text);
        EXPECT_EQ(grown.GetFileSize(), c.expected);
        EXPECT_EQ(std::string(grown.GetFileData(), strlen(c.text)), c.text);
    }
}

// Memory files cut out a run of number characters and then convert it, so "12-3" and "1.2.3" are
// consumed whole although only 12 and 1.2 count. Disk files stop at the first character that no
// longer fits, but they accept a leading plus and an exponent. For bools, memory takes "truely" as
// true and numbers such as "0.5" and "10", while disk accepts only the exact words and "1" among
// these cases.
TEST_F(MFileTest, TokenizerDiffersBetweenMemoryAndDisk)
{
    // Word4 and Word256 both call ReadString and differ only in the destination size. With 4,
    // three characters and the terminator are stored, and the rest of the word is consumed and
    // dropped: "abcdef gh" gives "abc" and leaves " gh".
    enum Op { Int,
        Float,
        Bool,
        Word4,
        Word256 };
    struct Case {
        const char* name;
        const char* bytes;
        Op op;
        const char* memory; // value read, or "fail", then '|' and what is left
        const char* disk;
    };
    // clang-format off
    Case cases[] = {
        { "plus sign",      "+7",           Int,   "fail|+7",         "7|" },
        { "minus inside",   "12-3 x",       Int,   "12| x",           "12|-3 x" },
        { "exponent int",   "1e5",          Int,   "1|e5",            "1|e5" },
        { "exponent float", "2.5e3",        Float, "2.5|e3",          "2500|" },
        { "float fraction", " -.5\n",       Float, "-0.5|\n",         "-0.5|\n" },
        { "two points",     "1.2.3",        Float, "1.2|",            "1.2|.3" },
        { "int saturates",  "99999999999",  Int,   "2147483647|",     "2147483647|" },
        { "int floor",      "-99999999999", Int,   "-2147483648|",    "-2147483648|" },
        { "only space",     " \t\n",        Int,   "fail|",           "fail|" },
        { "empty",          "",             Float, "fail|",           "fail|" },
        { "letters",        "  abc",        Int,   "fail|abc",        "fail|abc" },
        { "truely",         "truely x",     Bool,  "true| x",         "fail| x" },
        { "half",           "0.5",          Bool,  "false|",          "fail|" },
        { "ten",            "10",           Bool,  "true|",           "fail|" },
        { "one",            "\n1\n",        Bool,  "true|\n",         "true|\n" },
        { "false",          "false",        Bool,  "false|",          "false|" },
        { "yes",            "yes",          Bool,  "fail|",           "fail|" },
        { "word cut",       "abcdef gh",    Word4, "abc| gh",         "abc| gh" },
        { "word whole",     " \xff\x01z\tq", Word256, "\xff\x01z|\tq", "\xff\x01z|\tq" },
    };
    // clang-format on
    for (const Case& c : cases) {
        for (Kind kind : { Kind::Memory, Kind::Disk }) {
            SCOPED_TRACE(std::string(c.name) + " " + KindName(kind));
            MFile file;
            Open(file, kind, c.bytes);
            // Stays in place when the read fails, so the value variables, which are not
            // initialised, are used only after a success.
            std::string result = "fail";
            int32 number;
            float real;
            bool flag;
            char word[256];
            switch (c.op) {
            case Int:
                if (file.ReadInt(&number))
                    result = std::to_string(number);
                break;
            case Float:
                if (file.ReadFloat(&real)) {
                    char text[64];
                    // %g drops trailing zeros, so the table can say "2.5" and "2500".
                    snprintf(text, sizeof(text), "%g", double(real));
                    result = text;
                }
                break;
            case Bool:
                if (file.ReadBool(&flag))
                    result = flag ? "true" : "false";
                break;
            case Word4:
            case Word256:
                if (file.ReadString(c.op == Word4 ? 4 : 256, word))
                    result = word;
                break;
            }
            // Appended after failures too, which fixes what a failed read consumes: leading white
            // space is gone, letters in front of a number stay, and a word that is no bool is
            // taken.
            result += "|" + Rest(file);
            EXPECT_EQ(result, kind == Kind::Memory ? c.memory : c.disk);
        }
    }
}

// Tokens and lines have a limit of their own near 255 characters, whatever the size of the
// destination. A 255-character word followed by a space fails on a memory file with the word
// consumed, while on disk it is cut to 254 and its last character stays for the next read. At the
// end of the data the memory file returns all 255.
TEST_F(MFileTest, TokenAndLineLengthLimits)
{
    std::string word254(254, 'w');
    std::string word255(255, 'w');
    struct Case {
        const char* name;
        std::string bytes;
        bool line; // ReadLine instead of ReadString
        const char* memory; // the length read, or "fail", then '|' and the length left
        const char* disk;
    };
    // clang-format off
    Case cases[] = {
        { "word 254",        word254 + " ",    false, "254|1",  "254|1" },
        { "word 255",        word255 + " ",    false, "fail|1", "254|2" },
        { "word 255 at end", word255,          false, "255|0",  "254|1" },
        { "line 254",        word254 + "\n",   true,  "254|0",  "254|0" },
        { "line 255",        word255 + "\n",   true,  "fail|1", "fail|1" },
        { "line at end",     "ab",             true,  "fail|0", "fail|0" },
    };
    // clang-format on
    for (const Case& c : cases) {
        for (Kind kind : { Kind::Memory, Kind::Disk }) {
            SCOPED_TRACE(std::string(c.name) + " " + KindName(kind));
            MFile file;
            Open(file, kind, c.bytes);
            // Larger than the longest token in the table, so the limits seen come from MFile and
            // not from this buffer.
            char text[300];
            bool read = c.line ? file.ReadLine(300, text) : file.ReadString(300, text);
            std::string result = read ? std::to_string(strlen(text)) : "fail";
            result += "|" + std::to_string(Rest(file).size());
            EXPECT_EQ(result, kind == Kind::Memory ? c.memory : c.disk);
        }
    }
}

TEST_F(MFileTest, CharacterReadsAgreeOnBothKinds)
{
    for (Kind kind : { Kind::Memory, Kind::Disk }) {
        SCOPED_TRACE(KindName(kind));
        MFile file;
        char line[16];

        // Carriage return and line feed each end a line, so the pair "\r\n" yields an additional
        // empty line between "ab" and "cd".
        Open(file, kind, "ab\r\ncd\n");
        EXPECT_TRUE(file.ReadLine(16, line));
        EXPECT_STREQ(line, "ab");
        EXPECT_TRUE(file.ReadLine(16, line));
        EXPECT_STREQ(line, "");
        EXPECT_TRUE(file.ReadLine(16, line));
        EXPECT_STREQ(line, "cd");
        EXPECT_FALSE(file.ReadLine(16, line));

        // The rest of a long line is consumed and lost.
        Open(file, kind, "  abcdef\nz");
        // A size of 4 holds three characters and the terminator. Unlike the token reads, ReadLine
        // keeps leading spaces, which count towards those three.
        EXPECT_TRUE(file.ReadLine(4, line));
        EXPECT_STREQ(line, "  a");
        EXPECT_EQ(Rest(file), "z");

        Open(file, kind, "ab\ncd");
        EXPECT_TRUE(file.SkipLine());
        EXPECT_EQ(Rest(file), "cd");
        Open(file, kind, "abcd");
        // Without a line end SkipLine reports failure, yet it has moved to the end of the data, so
        // a caller's loop still makes progress.
        EXPECT_FALSE(file.SkipLine());
        EXPECT_TRUE(file.AtEOF());

        Open(file, kind, "x,y");
        EXPECT_TRUE(file.ReadToNextChar(','));
        EXPECT_EQ(Rest(file), "y");
        // As a signed char, 0xFF equals -1, the value of EOF, so this checks that such a byte is
        // found as data and not taken for the end.
        Open(file, kind, "\x01\xff\xfe");
        EXPECT_TRUE(file.ReadToNextChar('\xff'));
        EXPECT_EQ(Rest(file), "\xfe");
        Open(file, kind, "xyz");
        EXPECT_FALSE(file.ReadToNextChar(','));

        char c = 'q';
        // The explicit length is needed because a plain "\0" literal would make an empty string. A
        // zero byte is ordinary data and does not end the file.
        Open(file, kind, std::string("\0", 1));
        EXPECT_TRUE(file.ReadChar(&c));
        EXPECT_EQ(c, '\0');
        EXPECT_FALSE(file.ReadChar(&c));
        EXPECT_EQ(c, '\0');
    }
}

// A quoted string holds at most len - 2 characters, one less than the buffer could take: with 10,
// eight fit. A ninth makes the read fail with the first eight stored and the ninth consumed, so
// the closing quote is what comes next. Line ends inside the quotes are kept, and text before an
// opening quote makes the read fail in front of that quote.
TEST_F(MFileTest, QuotedStringLimits)
{
    struct Case {
        const char* name;
        const char* bytes;
        int32 len;
        bool ok;
        const char* text;
        const char* rest;
    };
    // clang-format off
    Case cases[] = {
        { "8 of 10",       "\"12345678\"x",   10,  true,  "12345678", "x" },
        { "9 of 10",       "\"123456789\"x",  10,  false, "12345678", "\"x" },
        { "empty",         " \n\"\"",         1,   true,  "",         "" },
        { "1 byte of 1",   "\"a\"",           1,   false, "",         "\"" },
        { "line end kept", "\t\"a\nb \"",     256, true,  "a\nb ",    "" },
        { "no quote",      "  x\"a\"",        256, false, "",         "\"a\"" },
        { "unterminated",  "\"abc",           256, false, "abc",      "" },
        { "nothing",       "   ",             256, false, "",         "" },
        { "254 of 256",    "\"" "0123456789012345678901234567890123456789012345678901234567890123456789"
                                "0123456789012345678901234567890123456789012345678901234567890123456789"
                                "0123456789012345678901234567890123456789012345678901234567890123456789"
                                "01234567890123456789012345678901234567890123\"", 256, true, nullptr, "" },
    };
    // clang-format on
    for (const Case& c : cases) {
        for (Kind kind : { Kind::Memory, Kind::Disk }) {
            SCOPED_TRACE(std::string(c.name) + " " + KindName(kind));
            MFile file;
            Open(file, kind, c.bytes);
            // Four bytes more than MFile is told about, filled with '#', so that a write past len
            // shows up in the loop below.
            std::vector<char> dst(size_t(c.len) + 4, '#');
            EXPECT_EQ(file.ReadQuoteString(c.len, dst.data()), c.ok);
            // A null text stands for the 254-character case, where the length is checked instead
            // of repeating the digits.
            if (c.text != nullptr)
                EXPECT_STREQ(dst.data(), c.text);
            else
                EXPECT_EQ(strlen(dst.data()), 254u);
            for (size_t i = size_t(c.len); i < dst.size(); i++)
                EXPECT_EQ(dst[i], '#') << "byte " << i << " past the destination";
            EXPECT_EQ(Rest(file), c.rest);
        }
    }
}

TEST_F(MFileTest, LengthOfZeroOrLessWritesNothing)
{
    for (Kind kind : { Kind::Memory, Kind::Disk }) {
        for (int32 len : { 0, -1, -300 }) {
            SCOPED_TRACE(std::string(KindName(kind)) + " len " + std::to_string(len));
            MFile file;
            Open(file, kind, "word \"q\"\n");
            char box[16];
            memset(box, '#', sizeof(box));
            // Points to the middle of box, which leaves eight guard bytes on each side. A
            // terminator stored at len - 1 would land just before the pointer for a length of 0.
            EXPECT_FALSE(file.ReadString(len, box + 8));
            EXPECT_FALSE(file.ReadLine(len, box + 8));
            EXPECT_FALSE(file.ReadQuoteString(len, box + 8));
            for (size_t i = 0; i < sizeof(box); i++)
                EXPECT_EQ(box[i], '#') << "byte " << i;
            // Nothing was consumed either.
            EXPECT_EQ(Rest(file), "word \"q\"\n");
        }
    }
}

TEST_F(MFileTest, MarkAndRewind)
{
    for (Kind kind : { Kind::Memory, Kind::Disk }) {
        SCOPED_TRACE(KindName(kind));
        MFile file;
        Open(file, kind, "10 20 30");
        int32 value = 0;
        EXPECT_TRUE(file.ReadInt(&value));
        // The mark lies after "10", so going back to it makes the next integer 20, while Rewind
        // returns to the 10.
        file.Mark();
        EXPECT_TRUE(file.ReadInt(&value));
        EXPECT_TRUE(file.ReadInt(&value));
        EXPECT_EQ(value, 30);
        EXPECT_FALSE(file.ReadInt(&value));
        // The failed read above has run into the end; going to the mark must make the file
        // readable again, and so must Rewind below.
        file.GoToMark();
        EXPECT_TRUE(file.ReadInt(&value));
        EXPECT_EQ(value, 20);
        file.Rewind();
        EXPECT_FALSE(file.AtEOF());
        EXPECT_TRUE(file.ReadInt(&value));
        EXPECT_EQ(value, 10);
    }

    // A memory file being written overwrites after a move back.
    MFile file;
    ASSERT_TRUE(file.OpenMem(nullptr, 16, false));
    file.WriteString("abcd");
    // Rewind moves only the write position and does not clear the content, so "cd" survives behind
    // the new "xy".
    file.Rewind();
    file.WriteString("xy");
    EXPECT_EQ(std::string(file.GetFileData(), 4), "xycd");
}

TEST_F(MFileTest, DiskFileOpenedForWritingIsReadable)
{
    std::string path = PathFor("both");
    MFile file;
    ASSERT_TRUE(file.OpenDisk(path.c_str(), false));
    file.WriteInt(5);
    file.Space();
    file.WriteVector3(MVector3(1, 2.5f, -3));
    file.Rewind();
    int32 number = 0;
    MVector3 v;
    EXPECT_TRUE(file.ReadInt(&number));
    EXPECT_EQ(number, 5);
    EXPECT_TRUE(file.ReadVector3(&v));
    // Writing straight after reading to the end, then reading straight after
    // writing.
    file.Newline();
    file.WriteString("7");
    // The position is behind the "7" just written, so nothing is left to read until Rewind.
    EXPECT_FALSE(file.ReadInt(&number));
    file.Rewind();
    EXPECT_TRUE(file.ReadInt(&number));
    EXPECT_TRUE(file.ReadVector3(&v));
    EXPECT_TRUE(file.ReadInt(&number));
    EXPECT_EQ(number, 7);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.5f);
    EXPECT_EQ(v.z, -3.0f);
    file.Close();
    EXPECT_EQ(ReadBytes(path), "5 1.000000 2.500000 -3.000000\n7");
}

TEST_F(MFileTest, VectorsAreSetOnlyWhenComplete)
{
    for (Kind kind : { Kind::Memory, Kind::Disk }) {
        SCOPED_TRACE(KindName(kind));
        MFile file;
        Open(file, kind, "1.5 -2 0.25 4 x");
        MVector3 v(9, 9, 9);
        EXPECT_TRUE(file.ReadVector3(&v));
        EXPECT_EQ(v.x, 1.5f);
        EXPECT_EQ(v.y, -2.0f);
        EXPECT_EQ(v.z, 0.25f);
        MVector2 w(9, 9);
        // The 4 is read but the x is no number, so the vector keeps both old values instead of
        // taking a new x alone.
        EXPECT_FALSE(file.ReadVector2(&w));
        EXPECT_EQ(w.x, 9.0f);
        EXPECT_EQ(w.y, 9.0f);
    }
    // Infinity and NaN are written but a memory file cannot read them back.
    MFile writer;
    ASSERT_TRUE(writer.OpenMem(nullptr, 0, false));
    writer.WriteFloat(INFINITY);
    writer.Space();
    writer.WriteFloat(NAN);
    // A memory file adds no terminator of its own that could be relied on here, and the next line
    // takes the data as a C string.
    writer.WriteChar('\0');
    std::string written = writer.GetFileData();
    MFile reader;
    Open(reader, Kind::Memory, written);
    float real = 7;
    EXPECT_FALSE(reader.ReadFloat(&real));
    EXPECT_EQ(real, 7.0f);
    MFile disk;
    Open(disk, Kind::Disk, written);
    // The disk reader accepts the word for infinity, one more difference from the memory
    // tokenizer.
    EXPECT_TRUE(disk.ReadFloat(&real));
    EXPECT_TRUE(std::isinf(real));
}

TEST_F(MFileTest, ReadModeAndClosedFilesIgnoreWrites)
{
    char buffer[] = "12 34";
    MFile file;
    // The size is 5, without the terminator. In read mode the buffer stays the caller's: MFile
    // hands back the same pointer, ignores writes, and leaves the bytes alone on Close.
    ASSERT_TRUE(file.OpenMem(buffer, 5, true));
    EXPECT_FALSE(file.IsDiskFile());
    EXPECT_EQ(file.GetFileData(), buffer);
    EXPECT_EQ(file.GetFileSize(), 5);
    file.WriteInt(99);
    file.WriteString("xx");
    file.Newline();
    EXPECT_STREQ(buffer, "12 34");
    file.Close();
    EXPECT_STREQ(buffer, "12 34");
    EXPECT_EQ(file.GetFileData(), nullptr);
    EXPECT_EQ(file.GetFileSize(), 0);

    MFile closed;
    int32 value = 3;
    char c;
    closed.WriteInt(1);
    closed.Rewind();
    closed.Mark();
    closed.GoToMark();
    // A file that is not open does not report the end although nothing can be read from it, so a
    // loop that runs until AtEOF needs a successful open first.
    EXPECT_FALSE(closed.AtEOF());
    EXPECT_FALSE(closed.ReadInt(&value));
    EXPECT_FALSE(closed.ReadChar(&c));
    EXPECT_FALSE(closed.SkipLine());
    EXPECT_EQ(value, 3);
    // Null is refused only for reading; for writing it asks MFile to allocate the buffer itself.
    EXPECT_FALSE(closed.OpenMem(nullptr, 10, true));
    EXPECT_FALSE(closed.OpenDisk(nullptr, true));

    // Opening again closes what was open.
    MFile reused;
    ASSERT_TRUE(reused.OpenMem(nullptr, 0, false));
    // Goes from a buffer that MFile allocated to one that the caller owns, so the first must be
    // released without the second being taken for its own.
    ASSERT_TRUE(reused.OpenMem(buffer, 5, true));
    EXPECT_TRUE(reused.ReadInt(&value));
    EXPECT_EQ(value, 12);
}

TEST_F(MFileTest, OpenDiskTakesPathsUpToThePlatformLimitAndRefusesDirectoriesAndMissingFiles)
{
    // Paths are limited as everywhere else in the platform: B_PATH_NAME_LENGTH
    // bytes with the terminator, so 4095 characters.
    struct Case {
        const char* name;
        size_t length;
        bool opens;
    };
    const Case cases[] = {
        { "256 characters", 256, true },
        { "300 characters", 300, true },
        { "the longest path the platform takes", size_t(B_PATH_NAME_LENGTH) - 1, true },
        { "one character more", size_t(B_PATH_NAME_LENGTH), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = NestedPath(c.length);
        ASSERT_EQ(path.size(), c.length);
        if (c.opens)
            WriteBytes(path, "1");
        MFile file;
        int32 value = 0;
        EXPECT_EQ(file.OpenDisk(path.c_str(), true), c.opens);
        EXPECT_EQ(file.IsDiskFile(), c.opens);
        EXPECT_EQ(file.ReadInt(&value), c.opens);
        EXPECT_EQ(value, c.opens ? 1 : 0);
        // Opens the same object again in write mode without a Close in between. For the path that
        // is too long both opens fail, and the write and Close that follow must then do nothing.
        EXPECT_EQ(file.OpenDisk(path.c_str(), false), c.opens);
        file.WriteInt(2);
        file.Close();
        if (c.opens) {
            EXPECT_EQ(ReadBytes(path), "2");
        }
    }

    MFile file;
    EXPECT_FALSE(file.OpenDisk(mDir.c_str(), true));
    EXPECT_FALSE(file.OpenDisk(mDir.c_str(), false));
    EXPECT_FALSE(file.OpenDisk(PathFor("missing").c_str(), true));
    // Opening for writing creates a missing file but not the folders above it.
    EXPECT_FALSE(file.OpenDisk(PathFor("no/such/dir").c_str(), false));
    EXPECT_FALSE(file.AtEOF());
}

TEST_F(MFileTest, StringsFileLoopEndsOnDamagedData)
{
    // The way the string table reads: until the end, an integer, else skip
    // the line. Truncated, binary and unterminated data must all end.
    const std::string samples[] = {
        "-1 \"English\"\n1 \"Open\"\n2 \"Clo",
        std::string("\x00\xff\"\r\r\n-", 7),
        "1 \"" + std::string(3000, 'x'),
        std::string(5000, '7'),
        "-1",
    };
    for (const std::string& bytes : samples) {
        for (Kind kind : { Kind::Memory, Kind::Disk }) {
            SCOPED_TRACE(KindName(kind));
            MFile file;
            Open(file, kind, bytes);
            int rounds = 0;
            // The cap turns an endless loop into a failed test. The samples have at most 5000
            // bytes, so a reader that consumes at least one byte a round ends well below 10000.
            while (!file.AtEOF() && rounds < 10000) {
                int32 index;
                char text[1024];
                // A failed ReadInt may consume nothing, as with letters, so SkipLine is what moves
                // the loop forward.
                if (!file.ReadInt(&index))
                    file.SkipLine();
                else if (index == -1)
                    file.ReadQuoteString(256, text);
                else
                    file.ReadQuoteString(1024, text);
                rounds++;
            }
            EXPECT_LT(rounds, 10000);
        }
    }
}

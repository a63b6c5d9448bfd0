#include "foundation/MFile.h"

#include "platform/storage/StorageDefs.h"

#include <climits>
#include <cstdarg>
#include <cstring>
#include <new>
#include <sys/stat.h>

// The memory tokenizer. Numbers, flags and words are read from a memory
// buffer by one tokenizer rather than by sscanf on the buffer, which would
// need a terminator the caller's bytes do not have:
//
// 1. Fail when there is no buffer or the position is at or past its end.
// 2. Skip white space; fail when the end comes first.
// 3. Collect the bytes of the read's token class into the scratch buffer.
//    After each byte the token ends at the end of the data; otherwise the
//    read fails once 255 bytes are collected. So a token of up to 254 bytes
//    is always read, one of 255 only when it ends the data.
// 4. Convert the token.
//
// Number tokens hold only digits, '-' and (for floats) '.': in memory, +7
// fails with the '+' left unread, 12-3 is consumed whole and gives 12, and
// 2.5e3 gives 2.5 with the e left unread. Flags are judged by their first
// letters (truely is true). A disk file reads the same tokens with fscanf,
// which takes +7 and 2.5e3 whole and wants flags spelt exactly. Files
// written by either reader's users rely on these differences, so the two
// paths are kept apart on purpose.

namespace {

const int32 kDefaultMemSize = 2048;
const int32 kMaxWord = 254;
const int32 kMaxToken = 255;
const int32 kMaxLine = 254;

bool IsSpace(int c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

// A number read with "%ld" behaves as on a 32-bit long: values beyond its
// range saturate to the limits, as the standard conversion does there.
int32 SaturateToInt32(long value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32(value);
}

} // namespace

MFile::MFile()
    : mReadMode(false)
    , mFile(nullptr)
    , mData(nullptr)
    , mPosition(0)
    , mSize(0)
    , mMark(0)
    , mDiskMark()
    , mStreamUse(StreamUse::None)
{
    mScratch[0] = '\0';
}

MFile::~MFile()
{
    Close();
}

bool MFile::OpenDisk(const char* path, bool readMode)
{
    Close();
    mName.clear();
    mReadMode = readMode;
    if (path == nullptr || strlen(path) >= size_t(B_PATH_NAME_LENGTH))
        return false;
    mName = path;

    FILE* file = fopen(path, readMode ? "r" : "w+");
    if (file == nullptr)
        return false;
    // A directory opens for reading but never yields a byte; it is no data
    // file, just as it cannot be opened for writing.
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode)) {
        fclose(file);
        return false;
    }
    mFile = file;
    mStreamUse = StreamUse::None;
    fgetpos(mFile, &mDiskMark);
    return true;
}

bool MFile::OpenMem(char* data, int32 size, bool readMode)
{
    Close();
    mName.clear();
    mReadMode = readMode;
    if (readMode) {
        if (data == nullptr)
            return false;
        mData = data;
        mSize = size;
    } else {
        int32 capacity = size > 0 ? size : kDefaultMemSize;
        // Zero-filled, so that reading a buffer being written never meets
        // stale memory past its content.
        mData = new (std::nothrow) char[size_t(capacity)]();
        if (mData == nullptr)
            return false;
        mSize = capacity;
    }
    mPosition = 0;
    mMark = 0;
    return true;
}

void MFile::Close()
{
    if (mFile != nullptr)
        fclose(mFile);
    if (mData != nullptr && !mReadMode)
        delete[] mData;
    mFile = nullptr;
    mData = nullptr;
    mStreamUse = StreamUse::None;
}

void MFile::Rewind()
{
    if (mFile != nullptr) {
        fseek(mFile, 0, SEEK_SET);
        mStreamUse = StreamUse::None;
    } else if (mData != nullptr) {
        mPosition = 0;
    }
}

void MFile::Mark()
{
    if (mFile != nullptr)
        fgetpos(mFile, &mDiskMark);
    else if (mData != nullptr)
        mMark = mPosition;
}

void MFile::GoToMark()
{
    if (mFile != nullptr) {
        fsetpos(mFile, &mDiskMark);
        mStreamUse = StreamUse::None;
    } else if (mData != nullptr) {
        mPosition = mMark;
    }
}

bool MFile::AtEOF()
{
    // A stream in error can never read another byte: it counts as ended, so
    // that a loop reading until the end always ends.
    if (mFile != nullptr)
        return feof(mFile) != 0 || ferror(mFile) != 0;
    if (mData != nullptr)
        return mPosition >= mSize;
    return false;
}

void MFile::UseStreamFor(StreamUse use)
{
    // The standard library allows no read straight after a write on the same
    // stream, nor the reverse, without a seek in between.
    if (mStreamUse != StreamUse::None && mStreamUse != use)
        fseek(mFile, 0, SEEK_CUR);
    mStreamUse = use;
}

// Writing.

bool MFile::ExpandMemFile()
{
    if (mSize > INT32_MAX / 2)
        return false;
    int32 capacity = mSize * 2;
    char* grown = new (std::nothrow) char[size_t(capacity)]();
    if (grown == nullptr)
        return false;
    memcpy(grown, mData, size_t(mPosition));
    delete[] mData;
    mData = grown;
    mSize = capacity;
    return true;
}

void MFile::WriteMemByte(char c)
{
    // The buffer always keeps a free byte after its content; only a failed
    // growth can have used it up, and then the byte is dropped.
    if (mPosition >= mSize && !ExpandMemFile())
        return;
    mData[mPosition++] = c;
    if (mPosition >= mSize)
        ExpandMemFile();
}

void MFile::WriteMemText(const char* text, size_t length)
{
    while (int64(mSize) - mPosition - 2 < int64(length)) {
        if (!ExpandMemFile())
            return;
    }
    memcpy(mData + mPosition, text, length);
    mPosition += int32(length);
}

void MFile::WriteFormatted(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    if (mFile != nullptr) {
        UseStreamFor(StreamUse::Writing);
        vfprintf(mFile, format, arguments);
    } else {
        int length = vsnprintf(mScratch, sizeof(mScratch), format, arguments);
        if (length > 0) {
            size_t count = size_t(length) < sizeof(mScratch) ? size_t(length) : sizeof(mScratch) - 1;
            WriteMemText(mScratch, count);
        }
    }
    va_end(arguments);
}

void MFile::WriteInt(int32 value)
{
    if (CanWrite())
        WriteFormatted("%ld", long(value));
}

void MFile::WriteFloat(float value)
{
    if (CanWrite())
        WriteFormatted("%f", double(value));
}

void MFile::WriteBool(bool value)
{
    WriteString(value ? "true" : "false");
}

void MFile::WriteVector2(MVector2 value)
{
    if (CanWrite())
        WriteFormatted("%f %f", double(value.x), double(value.y));
}

void MFile::WriteVector3(MVector3 value)
{
    if (CanWrite())
        WriteFormatted("%f %f %f", double(value.x), double(value.y), double(value.z));
}

void MFile::WriteChar(char c)
{
    if (!CanWrite())
        return;
    if (mFile != nullptr) {
        UseStreamFor(StreamUse::Writing);
        fputc(static_cast<unsigned char>(c), mFile);
    } else {
        WriteMemByte(c);
    }
}

void MFile::WriteString(const char* text)
{
    if (!CanWrite() || text == nullptr)
        return;
    if (mFile != nullptr) {
        UseStreamFor(StreamUse::Writing);
        fputs(text, mFile);
    } else {
        WriteMemText(text, strlen(text));
    }
}

void MFile::WriteQuoteString(const char* text)
{
    WriteChar('"');
    WriteString(text);
    WriteChar('"');
}

void MFile::Comma()
{
    WriteChar(',');
    WriteChar(' ');
}

void MFile::Tab()
{
    WriteChar('\t');
}

void MFile::Space()
{
    WriteChar(' ');
}

void MFile::Newline()
{
    WriteChar('\n');
}

// Reading.

int MFile::NextByte()
{
    if (mFile != nullptr) {
        UseStreamFor(StreamUse::Reading);
        return fgetc(mFile);
    }
    if (mData == nullptr || mPosition >= mSize)
        return EOF;
    return static_cast<unsigned char>(mData[mPosition++]);
}

bool MFile::ReadMemToken(TokenClass tokenClass)
{
    if (mData == nullptr || mPosition >= mSize)
        return false;
    while (mPosition < mSize && IsSpace(static_cast<unsigned char>(mData[mPosition])))
        mPosition++;
    if (mPosition >= mSize)
        return false;

    int32 count = 0;
    for (;;) {
        int c = static_cast<unsigned char>(mData[mPosition]);
        bool belongs;
        switch (tokenClass) {
        case TokenClass::Integer:
            belongs = IsDigit(c) || c == '-';
            break;
        case TokenClass::Number:
            belongs = IsDigit(c) || c == '-' || c == '.';
            break;
        case TokenClass::Word:
        default:
            belongs = !IsSpace(c);
            break;
        }
        if (!belongs)
            break;
        mScratch[count++] = char(c);
        mPosition++;
        if (mPosition >= mSize)
            break;
        if (count >= kMaxToken)
            return false;
    }
    mScratch[count] = '\0';
    return true;
}

bool MFile::ReadDiskWord(int width)
{
    UseStreamFor(StreamUse::Reading);
    int converted = width == kMaxWord ? fscanf(mFile, "%254s", mScratch) : fscanf(mFile, "%255s", mScratch);
    return converted == 1;
}

void MFile::CopyScratchTo(int32 len, char* dst)
{
    if (len <= kMaxToken)
        mScratch[len - 1] = '\0';
    strcpy(dst, mScratch);
}

bool MFile::ReadInt(int32* value)
{
    long read;
    if (mFile != nullptr) {
        UseStreamFor(StreamUse::Reading);
        if (fscanf(mFile, "%ld", &read) != 1)
            return false;
    } else if (!ReadMemToken(TokenClass::Integer) || sscanf(mScratch, "%ld", &read) != 1) {
        return false;
    }
    *value = SaturateToInt32(read);
    return true;
}

bool MFile::ReadFloat(float* value)
{
    float read;
    if (mFile != nullptr) {
        UseStreamFor(StreamUse::Reading);
        if (fscanf(mFile, "%f", &read) != 1)
            return false;
    } else if (!ReadMemToken(TokenClass::Number) || sscanf(mScratch, "%f", &read) != 1) {
        return false;
    }
    *value = read;
    return true;
}

bool MFile::ReadBool(bool* value)
{
    if (mFile != nullptr) {
        if (!ReadDiskWord(kMaxToken))
            return false;
        if (strcmp(mScratch, "true") == 0 || strcmp(mScratch, "1") == 0) {
            *value = true;
            return true;
        }
        if (strcmp(mScratch, "false") == 0 || strcmp(mScratch, "0") == 0) {
            *value = false;
            return true;
        }
        return false;
    }
    if (!ReadMemToken(TokenClass::Word))
        return false;
    if (strncmp(mScratch, "true", 4) == 0 || mScratch[0] == '1') {
        *value = true;
        return true;
    }
    if (strncmp(mScratch, "false", 5) == 0 || mScratch[0] == '0') {
        *value = false;
        return true;
    }
    return false;
}

bool MFile::ReadString(int32 len, char* dst)
{
    // A destination without room for a terminator can take nothing.
    if (len <= 0 || dst == nullptr)
        return false;
    bool read = mFile != nullptr ? ReadDiskWord(kMaxWord) : ReadMemToken(TokenClass::Word);
    if (!read)
        return false;
    CopyScratchTo(len, dst);
    return true;
}

bool MFile::ReadQuoteString(int32 len, char* dst)
{
    if (len <= 0 || dst == nullptr)
        return false;
    dst[0] = '\0';
    int c;
    do {
        c = NextByte();
    } while (c != EOF && IsSpace(c));
    if (c != '"')
        return false;

    // A text of at most len - 2 bytes is read; the byte that would make it
    // longer is consumed and fails the read.
    int32 count = 0;
    for (;;) {
        c = NextByte();
        if (c == EOF || (c != '"' && count >= len - 2)) {
            dst[count] = '\0';
            return false;
        }
        if (c == '"')
            break;
        dst[count++] = char(c);
    }
    dst[count] = '\0';
    return true;
}

bool MFile::ReadLine(int32 len, char* dst)
{
    if (len <= 0 || dst == nullptr)
        return false;
    int32 count = 0;
    for (;;) {
        int c = NextByte();
        if (c == EOF)
            return false;
        if (c == '\r' || c == '\n')
            break;
        if (count >= kMaxLine)
            return false;
        mScratch[count++] = char(c);
    }
    mScratch[count] = '\0';
    CopyScratchTo(len, dst);
    return true;
}

bool MFile::ReadVector2(MVector2* value)
{
    float x;
    float y;
    if (!ReadFloat(&x) || !ReadFloat(&y))
        return false;
    *value = MVector2(x, y);
    return true;
}

bool MFile::ReadVector3(MVector3* value)
{
    float x;
    float y;
    float z;
    if (!ReadFloat(&x) || !ReadFloat(&y) || !ReadFloat(&z))
        return false;
    *value = MVector3(x, y, z);
    return true;
}

bool MFile::ReadChar(char* c)
{
    int read = NextByte();
    if (read == EOF)
        return false;
    *c = char(read);
    return true;
}

bool MFile::ReadToNextChar(char c)
{
    int wanted = static_cast<unsigned char>(c);
    for (;;) {
        int read = NextByte();
        if (read == EOF)
            return false;
        if (read == wanted)
            return true;
    }
}

bool MFile::SkipLine()
{
    for (;;) {
        int read = NextByte();
        if (read == EOF)
            return false;
        if (read == '\r' || read == '\n')
            return true;
    }
}

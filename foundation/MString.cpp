/*
 * Keeps text in a heap buffer that each string owns, with a stored length and a capacity that
 * counts the terminator. Changes that may drop the old text go through Alloc, those that extend it
 * through Realloc, and both keep a buffer that is already large enough. Copying and comparing stop
 * at the first NUL while the length is carried separately, so the two can disagree once a NUL is
 * stored inside the text. Extractions bring their arguments into range, then build a new string
 * through Part.
 */
#include "foundation/MString.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

const int32 kDefaultCapacity = 32;

// White space and case are those of the C locale, spelled out here so that
// a program that changes its locale does not change what a string does.
bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}

char ToLowerChar(char c)
{
    return IsUpper(c) ? char(c - 'A' + 'a') : c;
}

char ToUpperChar(char c)
{
    return IsLower(c) ? char(c - 'a' + 'A') : c;
}

// A null text pointer stands for the empty text.
const char* TextOf(const char* text)
{
    return text != nullptr ? text : "";
}

int32 LengthOf(const char* text)
{
    return int32(strlen(TextOf(text)));
}

// Buffers are zero-filled so that the bytes past an embedded NUL, which
// Realloc does not copy, read back as NUL rather than as stale memory.
char* NewBuffer(int32 size)
{
    return new char[size]();
}

// Stops at the first NUL and ignores stored lengths, so strings of different mLength can compare
// equal. Null sorts as the empty text.
int Order(const char* a, const char* b)
{
    return strcmp(TextOf(a), TextOf(b));
}

} // namespace

MString::MString()
    : mLength(0)
    , mCapacity(kDefaultCapacity)
    , mBuffer(NewBuffer(kDefaultCapacity))
{
}

// The initializers build on each other, so the class must declare mLength, mCapacity and mBuffer
// in this order.
MString::MString(const char* text)
    : mLength(LengthOf(text))
    , mCapacity(mLength + 1)
    , mBuffer(NewBuffer(mCapacity))
{
    // The terminator is not copied; it is the last byte of the zero-filled buffer.
    memcpy(mBuffer, TextOf(text), size_t(mLength));
}

MString::MString(const MString& other)
    : mLength(other.mLength)
    , mCapacity(other.mLength + 1)
    , mBuffer(NewBuffer(mCapacity))
{
    // The copy goes by the terminating NUL; the length is kept as it was.
    strcpy(mBuffer, other.mBuffer);
}

MString::~MString()
{
    Free();
}

// Makes room for n characters and a terminator. The old text is lost if the buffer is replaced but
// stays, with its mLength, if it is kept, so callers must set both afterwards.
void MString::Alloc(int32 n)
{
    if (n < mCapacity && mBuffer != nullptr)
        return;
    delete[] mBuffer;
    mLength = 0;
    mCapacity = n + 1;
    mBuffer = NewBuffer(mCapacity);
}

// Makes room for n characters while keeping the text and mLength. It grows to exactly n + 1 bytes:
// a default buffer of 32 holds 31 characters, and adding one more gives a buffer of 33.
void MString::Realloc(int32 n)
{
    if (n < mCapacity && mBuffer != nullptr)
        return;
    char* grown = NewBuffer(n + 1);
    if (mBuffer != nullptr)
        strcpy(grown, mBuffer);
    delete[] mBuffer;
    mBuffer = grown;
    mCapacity = n + 1;
}

// The null buffer and zero capacity make the next Alloc or Realloc allocate afresh.
void MString::Free()
{
    delete[] mBuffer;
    mBuffer = nullptr;
    mLength = 0;
    mCapacity = 0;
}

// A NUL character counts too: the length becomes 1 although the text reads as empty.
MString& MString::operator=(char c)
{
    Alloc(1);
    mBuffer[0] = c;
    mBuffer[1] = '\0';
    mLength = 1;
    return *this;
}

MString& MString::operator=(const char* text)
{
    text = TextOf(text);
    int32 length = LengthOf(text);
    // A text inside this buffer is shorter than the buffer, so Alloc keeps
    // the buffer and the copy only has to allow for the overlap.
    Alloc(length);
    memmove(mBuffer, text, size_t(length) + 1);
    mLength = length;
    return *this;
}

MString& MString::operator=(const MString& other)
{
    if (&other == this)
        return *this;
    Alloc(other.mLength);
    strcpy(mBuffer, other.mBuffer);
    mLength = other.mLength;
    return *this;
}

// Copies count bytes to the end but adds lengthIncrease to the length; the second must not be
// smaller, since it alone decides the room. Callers measure count beforehand, because appending a
// string to itself overwrites the terminator that ended it.
void MString::Append(const char* text, int32 count, int32 lengthIncrease)
{
    // Realloc may release the buffer that text points into: keep an offset
    // instead of the pointer in that case.
    bool inside = text >= mBuffer && text < mBuffer + mCapacity;
    size_t offset = inside ? size_t(text - mBuffer) : 0;
    Realloc(mLength + lengthIncrease);
    if (inside)
        text = mBuffer + offset;
    memmove(mBuffer + mLength, text, size_t(count));
    mBuffer[mLength + count] = '\0';
    mLength += lengthIncrease;
}

MString& MString::operator+=(char c)
{
    Realloc(mLength + 1);
    mBuffer[mLength] = c;
    mBuffer[mLength + 1] = '\0';
    mLength++;
    return *this;
}

MString& MString::operator+=(const char* text)
{
    int32 length = LengthOf(text);
    Append(TextOf(text), length, length);
    return *this;
}

MString& MString::operator+=(const MString& other)
{
    // The characters go by the NUL, the length grows by the other's length.
    Append(other.mBuffer, LengthOf(other.mBuffer), other.mLength);
    return *this;
}

int MString::Compare(const char* text) const
{
    return Order(mBuffer, text);
}

// Checks nothing: start and count must lie within the text, which the callers ensure. Copying
// local into result sizes the buffer to count + 1 bytes instead of the default minimum.
MString MString::Part(int32 start, int32 count) const
{
    MString local;
    local.Alloc(count);
    memcpy(local.mBuffer, mBuffer + start, size_t(count));
    local.mBuffer[count] = '\0';
    local.mLength = count;
    MString result(local);
    return result;
}

// A negative n gives the whole text, not an empty one; LeftTo relies on this.
MString MString::Left(int32 n) const
{
    if (n >= 0 && n < mLength)
        return Part(0, n);
    return MString(*this);
}

MString MString::Right(int32 n) const
{
    // A negative count asks for fewer than no characters: the empty text.
    if (n < 0)
        return Part(0, 0);
    if (n < mLength)
        return Part(mLength - n, n);
    return MString(*this);
}

// Takes the characters from start up to but not including end. On "hello", Slice(2, 10) cuts end
// to 5 and returns "llo".
MString MString::Slice(int32 start, int32 end) const
{
    if (start == 0 && end >= mLength)
        return MString(*this);
    if (start < 0)
        start = 0;
    if (end > mLength)
        end = mLength;
    if (start >= end)
        return Part(0, 0);
    return Part(start, end - start);
}

// Returns the field at index, counted from 0, of a text divided by '|'. In "a|bc|d", index 1
// starts after the first bar at 2 and stops at 4, giving "bc". A negative index or too few bars
// gives the empty text.
MString MString::Substring(int32 index) const
{
    int32 start = -1;
    if (index == 0) {
        start = 0;
    } else if (index > 0) {
        int32 bars = 0;
        for (int32 i = 0; i < mLength; i++) {
            if (mBuffer[i] == '|' && ++bars == index) {
                start = i + 1;
                break;
            }
        }
    }
    if (start < 0)
        return Part(0, 0);
    int32 end = start;
    while (end < mLength && mBuffer[end] != '|')
        end++;
    return Part(start, end - start);
}

// Without c in the text, Find gives -1 and Left returns everything.
MString MString::LeftTo(char c) const
{
    return Left(Find(c));
}

// In "a.b.c" the last '.' is at 3, so Right(5 - 3 - 1) gives "c". Without a match, -1 turns the
// count into mLength and the whole text comes back.
MString MString::RightAfter(char c) const
{
    return Right(mLength - ReverseFind(c) - 1);
}

int32 MString::Find(char c) const
{
    for (int32 i = 0; i < mLength; i++) {
        if (mBuffer[i] == c)
            return i;
    }
    return -1;
}

int32 MString::ReverseFind(char c) const
{
    for (int32 i = mLength - 1; i >= 0; i--) {
        if (mBuffer[i] == c)
            return i;
    }
    return -1;
}

void MString::TrimLeft()
{
    int32 skip = 0;
    while (skip < mLength && IsSpace(mBuffer[skip]))
        skip++;
    if (skip == 0)
        return;
    // Shortened first, so that the move takes only the remaining characters; source and
    // destination may overlap, hence memmove.
    mLength -= skip;
    memmove(mBuffer, mBuffer + skip, size_t(mLength));
    mBuffer[mLength] = '\0';
}

void MString::TrimRight()
{
    int32 keep = mLength;
    while (keep > 0 && IsSpace(mBuffer[keep - 1]))
        keep--;
    if (keep == mLength)
        return;
    mBuffer[keep] = '\0';
    mLength = keep;
}

void MString::ToLower()
{
    for (int32 i = 0; i < mLength; i++)
        mBuffer[i] = ToLowerChar(mBuffer[i]);
}

void MString::ToUpper()
{
    for (int32 i = 0; i < mLength; i++)
        mBuffer[i] = ToUpperChar(mBuffer[i]);
}

void MString::ReverseCase()
{
    for (int32 i = 0; i < mLength; i++) {
        char c = mBuffer[i];
        // Characters that are not letters reach ToUpperChar, which returns them unchanged.
        mBuffer[i] = IsUpper(c) ? ToLowerChar(c) : ToUpperChar(c);
    }
}

void MString::SetAt(int32 pos, char c)
{
    if (pos >= 0 && pos < mLength)
        mBuffer[pos] = c;
}

// A position out of range gives NUL, the same result as a NUL stored in the text.
char MString::GetAt(int32 pos) const
{
    if (pos >= 0 && pos < mLength)
        return mBuffer[pos];
    return '\0';
}

void MString::Print() const
{
    // Also covers a string after Free, whose buffer is null.
    if (mLength <= 0)
        printf("\n");
    else
        printf("%s\n", mBuffer);
}

// The operands stay untouched: the sum grows in local, and the copy into result drops its spare
// capacity.
MString operator+(const MString& a, const MString& b)
{
    MString local;
    local = a;
    local += b;
    MString result(local);
    return result;
}

MString operator+(const MString& a, const char* b)
{
    MString local;
    local = a;
    local += b;
    MString result(local);
    return result;
}

MString operator+(const MString& a, char c)
{
    MString local;
    local = a;
    local += c;
    MString result(local);
    return result;
}

MString operator+(const char* a, const MString& b)
{
    MString local;
    local = a;
    local += b;
    MString result(local);
    return result;
}

MString operator+(char c, const MString& b)
{
    MString local;
    local = c;
    local += b;
    MString result(local);
    return result;
}

// clang-format off
bool operator==(const MString& a, const MString& b) { return Order(a, b) == 0; }
bool operator==(const MString& a, const char* b) { return Order(a, b) == 0; }
bool operator==(const char* a, const MString& b) { return Order(a, b) == 0; }
bool operator!=(const MString& a, const MString& b) { return Order(a, b) != 0; }
bool operator!=(const MString& a, const char* b) { return Order(a, b) != 0; }
bool operator!=(const char* a, const MString& b) { return Order(a, b) != 0; }
bool operator<(const MString& a, const MString& b) { return Order(a, b) < 0; }
bool operator<(const MString& a, const char* b) { return Order(a, b) < 0; }
bool operator<(const char* a, const MString& b) { return Order(a, b) < 0; }
bool operator<=(const MString& a, const MString& b) { return Order(a, b) <= 0; }
bool operator<=(const MString& a, const char* b) { return Order(a, b) <= 0; }
bool operator<=(const char* a, const MString& b) { return Order(a, b) <= 0; }
bool operator>(const MString& a, const MString& b) { return Order(a, b) > 0; }
bool operator>(const MString& a, const char* b) { return Order(a, b) > 0; }
bool operator>(const char* a, const MString& b) { return Order(a, b) > 0; }
bool operator>=(const MString& a, const MString& b) { return Order(a, b) >= 0; }
bool operator>=(const MString& a, const char* b) { return Order(a, b) >= 0; }
bool operator>=(const char* a, const MString& b) { return Order(a, b) >= 0; }
// clang-format on

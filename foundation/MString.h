// MString: an owned, growable, NUL-terminated string of single-byte
// characters. It knows nothing of encodings: a UTF-8 character is several
// characters to it. Titles, preference keys, paths, table entries and labels
// are held in it.
//
// Each string owns its buffer alone; copying always copies the characters.
// Buffers are sized exactly: a default-constructed string has 32 bytes, every
// other string starts with its length plus one, and a buffer grows to exactly
// what is needed and never shrinks. Callers may rely on those sizes (see
// GetCapacity).
//
// Operations that copy or compare go by the terminating NUL; operations that
// index or scan go by the stored length. The two agree unless a NUL was
// stored into the text with SetAt.
//
// Nothing is locked: a string is used by one thread at a time. Different
// strings may be used on different threads freely.

#pragma once

#include "platform/kernel/SupportDefs.h"

class MString {
public:
    MString();
    MString(const char* text);
    MString(const MString& other);
    virtual ~MString();

    MString& operator=(char c);
    MString& operator=(const char* text);
    MString& operator=(const MString& other);

    MString& operator+=(char c);
    MString& operator+=(const char* text);
    MString& operator+=(const MString& other);

    // strcmp of this text against text, returned unchanged.
    int Compare(const char* text) const;

    MString Left(int32 n) const;
    MString Right(int32 n) const;
    MString Slice(int32 start, int32 end) const;
    // Field index of the text read as fields separated by '|'.
    MString Substring(int32 index) const;
    MString LeftTo(char c) const;
    MString RightAfter(char c) const;

    int32 Find(char c) const;
    int32 ReverseFind(char c) const;

    void TrimLeft();
    void TrimRight();
    void ToLower();
    void ToUpper();
    void ReverseCase();
    void SetAt(int32 pos, char c);

    char GetAt(int32 pos) const;
    int32 GetLength() const { return mLength; }
    bool IsEmpty() const { return mLength == 0; }
    // Size of the buffer in bytes, terminator included.
    int32 GetCapacity() const { return mCapacity; }
    const char* GetBuffer() const { return mBuffer; }
    operator const char*() const { return mBuffer; }

    // Writes the text and a line feed to standard output.
    void Print() const;

protected:
    // Makes room for n characters without keeping the text.
    void Alloc(int32 n);
    // Makes room for n characters keeping the text (up to its NUL).
    void Realloc(int32 n);
    // Releases the buffer; only the destructor calls it.
    void Free();

private:
    // Appends the count bytes at text (which may lie inside this string's own
    // buffer) and grows the length by lengthIncrease.
    void Append(const char* text, int32 count, int32 lengthIncrease);
    // A copy of the count characters at position start, built as every
    // operation that returns a new string builds its result.
    MString Part(int32 start, int32 count) const;

    int32 mLength;
    int32 mCapacity;
    char* mBuffer;
};

MString operator+(const MString& a, const MString& b);
MString operator+(const MString& a, const char* b);
MString operator+(const MString& a, char c);
MString operator+(const char* a, const MString& b);
MString operator+(char c, const MString& b);

bool operator==(const MString& a, const MString& b);
bool operator==(const MString& a, const char* b);
bool operator==(const char* a, const MString& b);
bool operator!=(const MString& a, const MString& b);
bool operator!=(const MString& a, const char* b);
bool operator!=(const char* a, const MString& b);
bool operator<(const MString& a, const MString& b);
bool operator<(const MString& a, const char* b);
bool operator<(const char* a, const MString& b);
bool operator<=(const MString& a, const MString& b);
bool operator<=(const MString& a, const char* b);
bool operator<=(const char* a, const MString& b);
bool operator>(const MString& a, const MString& b);
bool operator>(const MString& a, const char* b);
bool operator>(const char* a, const MString& b);
bool operator>=(const MString& a, const MString& b);
bool operator>=(const MString& a, const char* b);
bool operator>=(const char* a, const MString& b);

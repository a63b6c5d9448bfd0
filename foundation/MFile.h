// MFile: reads and writes text data files (numbers, flags, words, quoted
// strings, lines and vectors as text tokens that the writer separates
// itself) on disk, through a standard file stream, or in memory, in a
// caller's buffer read in place or in a buffer of its own that grows while
// it is written.
//
// The two kinds of file read numbers, flags and words differently on
// purpose, and stored files rely on both: a disk file takes them as the
// standard formatted input does (fscanf), a memory file with a tokenizer of
// its own (see MFile.cpp). The character-wise reads (ReadChar,
// ReadToNextChar, SkipLine, ReadLine, ReadQuoteString) are the same on both.
//
// Ownership: a memory file opened for writing owns its buffer and frees it
// in Close; one opened for reading uses the caller's bytes, which must stay
// alive and unchanged while they are read. No read ever goes past the end
// of the data or writes past the length it is given.
//
// An MFile is used by one thread at a time.

#pragma once

#include "foundation/MVector2.h"
#include "foundation/MVector3.h"
#include "platform/kernel/SupportDefs.h"

#include <cstdio>
#include <string>

class MFile {
public:
    MFile();
    ~MFile();

    MFile(const MFile&) = delete;
    MFile& operator=(const MFile&) = delete;

    // Opens path with mode "r" (readMode) or "w+". Fails on a null path, a
    // path of B_PATH_NAME_LENGTH bytes or more (the platform's path limit,
    // terminator included, which every reader of a path shares), a
    // directory, or a file that cannot be opened.
    bool OpenDisk(const char* path, bool readMode);
    // For reading: reads size bytes at data in place (fails on null data).
    // For writing: ignores data and fills a buffer of its own of size bytes,
    // or 2048 when size is 0 or less, that doubles whenever it fills.
    bool OpenMem(char* data, int32 size, bool readMode);
    void Close();

    bool IsDiskFile() const { return mFile != nullptr; }
    char* GetFileData() const { return mData; }
    // The buffer's size: for a file being written, its capacity, not the
    // number of bytes written.
    int32 GetFileSize() const { return mData != nullptr ? mSize : 0; }

    void Rewind();
    void Mark();
    void GoToMark();
    bool AtEOF();

    void WriteInt(int32 value);
    void WriteFloat(float value);
    void WriteBool(bool value);
    void WriteVector2(MVector2 value);
    void WriteVector3(MVector3 value);
    void WriteChar(char c);
    void WriteString(const char* text);
    void WriteQuoteString(const char* text);
    void Comma();
    void Tab();
    void Space();
    void Newline();

    // Each read returns true when a value was read; on false the output is
    // left alone, except as ReadQuoteString says.
    bool ReadInt(int32* value);
    bool ReadFloat(float* value);
    bool ReadBool(bool* value);
    // A white-space delimited word of at most 254 bytes; dst, of len bytes,
    // receives at most len - 1 of them and a terminator.
    bool ReadString(int32 len, char* dst);
    // A double-quoted text of at most len - 2 bytes. dst is emptied first;
    // a failed read leaves the bytes read so far in it, terminated.
    bool ReadQuoteString(int32 len, char* dst);
    // The rest of the line (at most 254 bytes), its line end consumed; dst,
    // of len bytes, receives at most len - 1 of them and a terminator.
    bool ReadLine(int32 len, char* dst);
    bool ReadVector2(MVector2* value);
    bool ReadVector3(MVector3* value);
    bool ReadChar(char* c);
    bool ReadToNextChar(char c);
    bool SkipLine();

private:
    enum class TokenClass {
        Integer, // decimal digits and '-'
        Number, // decimal digits, '-' and '.'
        Word, // every byte that is not white space
    };

    // The direction of the last stream operation: the standard library asks
    // for a seek between writing and reading on the same stream.
    enum class StreamUse {
        None,
        Reading,
        Writing,
    };

    bool IsOpen() const { return mFile != nullptr || mData != nullptr; }
    bool CanWrite() const { return !mReadMode && IsOpen(); }
    void UseStreamFor(StreamUse use);

    // The next byte (0 to 255) or EOF, from either kind of file.
    int NextByte();
    // Collects the next memory token of the class into mScratch.
    bool ReadMemToken(TokenClass tokenClass);
    // Reads a word of at most width bytes from the disk stream into mScratch.
    bool ReadDiskWord(int width);
    // Copies mScratch into dst of len bytes, cut to len - 1 bytes.
    void CopyScratchTo(int32 len, char* dst);

    void WriteMemByte(char c);
    void WriteMemText(const char* text, size_t length);
    bool ExpandMemFile();
    // Formats into the stream, or into mScratch and then the buffer.
    void WriteFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));

    std::string mName;
    bool mReadMode;
    FILE* mFile;
    char* mData;
    int32 mPosition;
    int32 mSize;
    int32 mMark;
    fpos_t mDiskMark;
    char mScratch[256];
    StreamUse mStreamUse;
};

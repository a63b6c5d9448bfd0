// Byte streams. BDataIO reads and writes in sequence; BPositionIO adds a
// position, seeking and a size (files derive from it); BMemoryIO works over a
// buffer that the caller owns, BMallocIO over one it grows itself.
//
// Reads and writes return the byte count moved (0 at the end of the data) or
// a negative status. A stream object is used by one thread at a time.

#pragma once

#include "platform/kernel/Errors.h"
#include "platform/kernel/SupportDefs.h"

#include <cstdio>

class BDataIO {
public:
    BDataIO() = default;
    virtual ~BDataIO();

    BDataIO(const BDataIO&) = delete;
    BDataIO& operator=(const BDataIO&) = delete;

    // Both default to B_NOT_ALLOWED, for streams that only go one way.
    virtual ssize_t Read(void* buffer, size_t size);
    virtual ssize_t Write(const void* buffer, size_t size);
};

class BPositionIO : public BDataIO {
public:
    // Read and Write work at Position() and move it on.
    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* buffer, size_t size) override;

    virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
    virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;

    // seekMode is SEEK_SET, SEEK_CUR or SEEK_END. Returns the new position
    // or a negative status (B_BAD_VALUE for a position before the start or
    // an unknown mode).
    virtual off_t Seek(off_t position, uint32 seekMode) = 0;
    virtual off_t Position() const = 0;

    // Default: B_NOT_ALLOWED.
    virtual status_t SetSize(off_t size);
    // Default: seeks to the end and back.
    virtual status_t GetSize(off_t* size) const;
};

// Over a caller's buffer, which must outlive the stream. A writable stream
// may be written up to the buffer's length; its size is the furthest byte
// written (or, at first, the whole buffer).
class BMemoryIO : public BPositionIO {
public:
    BMemoryIO(void* buffer, size_t length);
    // Read-only: writes give B_NOT_ALLOWED.
    BMemoryIO(const void* buffer, size_t length);
    ~BMemoryIO() override;

    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    off_t Seek(off_t position, uint32 seekMode) override;
    off_t Position() const override;
    // Only within the buffer's length.
    status_t SetSize(off_t size) override;
    status_t GetSize(off_t* size) const override;

private:
    char* mBuffer;
    size_t mLength;
    size_t mBufferSize;
    size_t mPosition = 0;
    bool mReadOnly;
};

// Over a buffer of its own that grows as it is written (or SetSize). Writing
// past the end fills the gap with zeros.
class BMallocIO : public BPositionIO {
public:
    BMallocIO();
    ~BMallocIO() override;

    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    off_t Seek(off_t position, uint32 seekMode) override;
    off_t Position() const override;
    status_t SetSize(off_t size) override;
    status_t GetSize(off_t* size) const override;

    // Grow the buffer in steps of this many bytes at least (default 256).
    void SetBlockSize(size_t blockSize);

    // The bytes written so far; valid until the next write or SetSize.
    const void* Buffer() const;
    size_t BufferLength() const;

private:
    status_t Reserve(size_t length);

    char* mData = nullptr;
    size_t mLength = 0;
    size_t mCapacity = 0;
    size_t mPosition = 0;
    size_t mBlockSize = 256;
};

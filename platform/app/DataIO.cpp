// Byte streams over memory.

#include "platform/app/DataIO.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The largest offset the memory streams address: positions beyond it could
// not be held in a size_t together with a length.
constexpr off_t kMaxMemoryOffset = off_t(std::numeric_limits<ssize_t>::max() / 2);

// Where a memory stream's Seek lands: the base for the mode plus the
// offset, or B_BAD_VALUE for an unknown mode, a result before the start,
// past the addressable offsets or an overflow.
off_t MemorySeekTarget(off_t position, uint32 seekMode, size_t current, size_t end)
{
    off_t base;
    switch (seekMode) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = off_t(current);
        break;
    case SEEK_END:
        base = off_t(end);
        break;
    default:
        return B_BAD_VALUE;
    }
    off_t target;
    // A builtin catches overflow because signed wrap-around is undefined in C++. With end 10,
    // SEEK_END and -4 land on 6, while -11 gives -1 and is refused. Landing beyond the end is
    // allowed, up to kMaxMemoryOffset.
    if (__builtin_add_overflow(base, position, &target) || target < 0 || target > kMaxMemoryOffset)
        return B_BAD_VALUE;
    return target;
}

}

BDataIO::~BDataIO() = default;

ssize_t BDataIO::Read(void*, size_t)
{
    return B_NOT_ALLOWED;
}

ssize_t BDataIO::Write(const void*, size_t)
{
    return B_NOT_ALLOWED;
}

// Built on the virtual Position, ReadAt and Seek, so a subclass supplies only those. A failed
// Position is returned as the read's own status.
ssize_t BPositionIO::Read(void* buffer, size_t size)
{
    off_t position = Position();
    if (position < 0)
        return ssize_t(position);
    ssize_t count = ReadAt(position, buffer, size);
    // After an error or a count of 0 the position stays where it was, so the caller can repeat the
    // call from the same place.
    if (count > 0)
        Seek(position + count, SEEK_SET);
    return count;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
    off_t position = Position();
    if (position < 0)
        return ssize_t(position);
    ssize_t count = WriteAt(position, buffer, size);
    if (count > 0)
        Seek(position + count, SEEK_SET);
    return count;
}

status_t BPositionIO::SetSize(off_t)
{
    return B_NOT_ALLOWED;
}

status_t BPositionIO::GetSize(off_t* size) const
{
    if (size == nullptr)
        return B_BAD_VALUE;
    // Seeking changes no content: the stream is logically unchanged.
    BPositionIO* self = const_cast<BPositionIO*>(this);
    off_t position = self->Position();
    if (position < 0)
        return status_t(position);
    off_t end = self->Seek(0, SEEK_END);
    // The old position is restored before end is checked, so a failed seek to the end also goes
    // through the restore.
    self->Seek(position, SEEK_SET);
    if (end < 0)
        return status_t(end);
    *size = end;
    return B_OK;
}

// mBufferSize stays the fixed capacity, while mLength is the readable size and never exceeds it.
// Both start equal, so the caller's existing bytes can be read at once.
BMemoryIO::BMemoryIO(void* buffer, size_t length)
    : mBuffer(static_cast<char*>(buffer))
    , mLength(length)
    , mBufferSize(length)
    , mReadOnly(false)
{
}

BMemoryIO::BMemoryIO(const void* buffer, size_t length)
    // The buffer is never written through: every write checks mReadOnly.
    : mBuffer(static_cast<char*>(const_cast<void*>(buffer)))
    , mLength(length)
    , mBufferSize(length)
    , mReadOnly(true)
{
}

BMemoryIO::~BMemoryIO() = default;

ssize_t BMemoryIO::ReadAt(off_t position, void* buffer, size_t size)
{
    if (position < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    // Must come before the subtraction below, which is unsigned and would wrap for a position past
    // mLength. With length 10, a read of 5 at position 8 gets 2 bytes.
    if (uint64(position) >= mLength)
        return 0;
    size_t count = std::min(size, mLength - size_t(position));
    std::memcpy(buffer, mBuffer + position, count);
    return ssize_t(count);
}

ssize_t BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (mReadOnly)
        return B_NOT_ALLOWED;
    if (position < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    if (uint64(position) >= mBufferSize)
        return 0;
    // Writes are cut at the buffer's capacity, not at mLength, so a stream shortened by SetSize
    // can grow again. After SetSize(4) on a 10-byte buffer, writing 3 bytes at 6 makes mLength 9,
    // and bytes 4 and 5 keep what the buffer held.
    size_t count = std::min(size, mBufferSize - size_t(position));
    std::memcpy(mBuffer + position, buffer, count);
    mLength = std::max(mLength, size_t(position) + count);
    return ssize_t(count);
}

off_t BMemoryIO::Seek(off_t position, uint32 seekMode)
{
    off_t target = MemorySeekTarget(position, seekMode, mPosition, mLength);
    if (target >= 0)
        mPosition = size_t(target);
    return target;
}

off_t BMemoryIO::Position() const
{
    return off_t(mPosition);
}

status_t BMemoryIO::SetSize(off_t size)
{
    if (mReadOnly)
        return B_NOT_ALLOWED;
    if (size < 0)
        return B_BAD_VALUE;
    if (uint64(size) > mBufferSize)
        return B_NO_MEMORY;
    // mPosition is not moved. If it now lies past the new length, reads there return 0.
    mLength = size_t(size);
    return B_OK;
}

status_t BMemoryIO::GetSize(off_t* size) const
{
    if (size == nullptr)
        return B_BAD_VALUE;
    *size = off_t(mLength);
    return B_OK;
}

BMallocIO::BMallocIO() = default;

BMallocIO::~BMallocIO()
{
    std::free(mData);
}

status_t BMallocIO::Reserve(size_t length)
{
    if (length <= mCapacity)
        return B_OK;
    // Grow geometrically so that a run of small writes stays linear.
    size_t capacity = std::max(length, mCapacity + mCapacity / 2);
    // Rounds up to a whole number of blocks. With blocks of 256, a first write of 10 bytes
    // reserves 256; needing 257 then asks for 384 and gets 512. If the sum wraps, it ends up below
    // mBlockSize and the division gives 0, which the next test catches.
    capacity = (capacity + mBlockSize - 1) / mBlockSize * mBlockSize;
    if (capacity < length)
        return B_NO_MEMORY;
    // The result goes to a local first: when realloc fails the old block is still valid and owned
    // by mData. Added bytes are uninitialised, so callers clear any they expose without writing
    // them.
    char* data = static_cast<char*>(std::realloc(mData, capacity));
    if (data == nullptr)
        return B_NO_MEMORY;
    mData = data;
    mCapacity = capacity;
    return B_OK;
}

ssize_t BMallocIO::ReadAt(off_t position, void* buffer, size_t size)
{
    if (position < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    if (uint64(position) >= mLength)
        return 0;
    size_t count = std::min(size, mLength - size_t(position));
    std::memcpy(buffer, mData + position, count);
    return ssize_t(count);
}

ssize_t BMallocIO::WriteAt(off_t position, const void* buffer, size_t size)
{
    if (position < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    // An empty write returns before the gap is filled, so it never lengthens the stream, even at a
    // position past the end.
    if (size == 0)
        return 0;
    size_t end;
    // The position is tested first, so the cast and the sum work on a bounded value. Keeping end
    // within kMaxMemoryOffset means every length still fits in off_t.
    if (position > kMaxMemoryOffset || __builtin_add_overflow(size_t(position), size, &end) || end > size_t(kMaxMemoryOffset))
        return B_NO_MEMORY;
    if (status_t status = Reserve(end); status != B_OK)
        return status;
    // With length 4, a write of 3 bytes at 10 clears bytes 4 to 9 and ends at 13. This also wipes
    // old data left there by an earlier shrink.
    if (size_t(position) > mLength)
        std::memset(mData + mLength, 0, size_t(position) - mLength);
    std::memcpy(mData + position, buffer, size);
    mLength = std::max(mLength, end);
    return ssize_t(size);
}

off_t BMallocIO::Seek(off_t position, uint32 seekMode)
{
    off_t target = MemorySeekTarget(position, seekMode, mPosition, mLength);
    if (target >= 0)
        mPosition = size_t(target);
    return target;
}

off_t BMallocIO::Position() const
{
    return off_t(mPosition);
}

status_t BMallocIO::SetSize(off_t size)
{
    if (size < 0)
        return B_BAD_VALUE;
    if (size > kMaxMemoryOffset)
        return B_NO_MEMORY;
    // Shrinking passes straight through Reserve, so the capacity is kept for later writes and
    // memory is released only by the destructor.
    if (status_t status = Reserve(size_t(size)); status != B_OK)
        return status;
    if (size_t(size) > mLength)
        std::memset(mData + mLength, 0, size_t(size) - mLength);
    mLength = size_t(size);
    return B_OK;
}

status_t BMallocIO::GetSize(off_t* size) const
{
    if (size == nullptr)
        return B_BAD_VALUE;
    *size = off_t(mLength);
    return B_OK;
}

void BMallocIO::SetBlockSize(size_t blockSize)
{
    // At least 1, because Reserve divides by it. The new step applies from the next growth on; the
    // present buffer is left alone.
    mBlockSize = std::max<size_t>(blockSize, 1);
}

const void* BMallocIO::Buffer() const
{
    // Null until something has been allocated. Growth may move the block, which is why an earlier
    // pointer goes stale.
    return mData;
}

size_t BMallocIO::BufferLength() const
{
    return mLength;
}

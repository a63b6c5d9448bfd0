// The resource block that an executable carries after its last byte, and
// its reader and writer. Internal to the storage kit; BResources and the
// resource compiler in tools/ are its users.
//
// Layout, all integers little-endian:
//
//   block start
//     data of every resource, one after another
//     index: for each resource
//       uint32 type, int32 id, uint32 dataOffset, uint32 dataSize,
//       uint16 nameLength, nameLength bytes of name (no terminator)
//   trailer (kTrailerSize bytes, the file's last bytes)
//     char   magic[8]      "ZvrnRes" followed by a zero byte
//     uint32 version       kVersion; a reader refuses any other
//     uint32 count         number of index entries
//     uint32 indexOffset   from the block start
//     uint32 indexSize     bytes of the index
//     uint32 blockSize     bytes from the block start to the trailer
//     uint32 reserved      zero
//
// Offsets are relative to the block start, which lies blockSize bytes
// before the trailer, so the block can be appended to any file and found
// again from the end in one read. A trailer was chosen over an ELF section
// because it needs no objcopy at build time and no ELF parser at run time,
// and because copying the file (installing it) keeps it; stripping the
// executable does not, so the program is installed unstripped.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zevrin::resources {

inline constexpr char kMagic[8] = { 'Z', 'v', 'r', 'n', 'R', 'e', 's', '\0' };
inline constexpr uint32 kVersion = 1;
inline constexpr size_t kTrailerSize = 32;
inline constexpr size_t kIndexEntryFixedSize = 18;

// Limits that a reader enforces before it allocates anything.
inline constexpr uint32 kMaxCount = 4096;
inline constexpr uint32 kMaxNameLength = 255;
inline constexpr uint32 kMaxBlockSize = 64u << 20;

struct Resource {
    uint32 type = 0;
    int32 id = 0;
    std::string name;
    std::vector<uint8> data;
};

struct Trailer {
    uint32 count = 0;
    uint32 indexOffset = 0;
    uint32 indexSize = 0;
    uint32 blockSize = 0;
};

// Little-endian fields, as every record of the block stores them.
inline uint32 ReadU32(const uint8* bytes)
{
    return uint32(bytes[0]) | uint32(bytes[1]) << 8 | uint32(bytes[2]) << 16 | uint32(bytes[3]) << 24;
}

inline void AppendU32(std::vector<uint8>* out, uint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out->push_back(uint8(value >> shift));
}

// Reads a trailer from the last kTrailerSize bytes of a file of fileSize
// bytes. False when the bytes are no trailer of ours or describe a block
// that does not fit the file or the limits.
bool ParseTrailer(const uint8* bytes, uint64 fileSize, Trailer* trailer);

// Decodes the index and the data of a block (blockSize bytes, the trailer
// not included). False, with *out untouched, on any inconsistency, a type
// and id named twice among them.
bool ParseBlock(const uint8* block, const Trailer& trailer, std::vector<Resource>* out);

// Encodes resources as a block followed by its trailer. False when they
// exceed the limits.
bool EncodeBlock(const std::vector<Resource>& resources, std::vector<uint8>* out);

} // namespace zevrin::resources

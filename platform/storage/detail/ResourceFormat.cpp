#include "platform/storage/detail/ResourceFormat.h"

#include <cstring>
#include <set>
#include <utility>

namespace zevrin::resources {

namespace {

    uint16 ReadU16(const uint8* bytes)
    {
        return uint16(bytes[0] | bytes[1] << 8);
    }

    void AppendU16(std::vector<uint8>* out, uint16 value)
    {
        out->push_back(uint8(value));
        out->push_back(uint8(value >> 8));
    }

} // namespace

bool ParseTrailer(const uint8* bytes, uint64 fileSize, Trailer* trailer)
{
    if (fileSize < kTrailerSize || std::memcmp(bytes, kMagic, sizeof(kMagic)) != 0)
        return false;
    if (ReadU32(bytes + 8) != kVersion)
        return false;
    Trailer parsed;
    parsed.count = ReadU32(bytes + 12);
    parsed.indexOffset = ReadU32(bytes + 16);
    parsed.indexSize = ReadU32(bytes + 20);
    parsed.blockSize = ReadU32(bytes + 24);
    if (parsed.blockSize > kMaxBlockSize || parsed.blockSize > fileSize - kTrailerSize)
        return false;
    if (parsed.count > kMaxCount)
        return false;
    if (parsed.indexOffset > parsed.blockSize || parsed.indexSize > parsed.blockSize - parsed.indexOffset)
        return false;
    if (uint64(parsed.count) * kIndexEntryFixedSize > parsed.indexSize)
        return false;
    *trailer = parsed;
    return true;
}

bool ParseBlock(const uint8* block, const Trailer& trailer, std::vector<Resource>* out)
{
    std::vector<Resource> resources;
    resources.reserve(trailer.count);
    // A type and id name one resource; a block that names one twice was
    // not written by us.
    std::set<std::pair<uint32, int32>> seen;
    const uint8* index = block + trailer.indexOffset;
    uint32 position = 0;
    for (uint32 i = 0; i < trailer.count; i++) {
        if (trailer.indexSize - position < kIndexEntryFixedSize)
            return false;
        const uint8* entry = index + position;
        Resource resource;
        resource.type = ReadU32(entry);
        resource.id = int32(ReadU32(entry + 4));
        uint32 dataOffset = ReadU32(entry + 8);
        uint32 dataSize = ReadU32(entry + 12);
        uint16 nameLength = ReadU16(entry + 16);
        position += kIndexEntryFixedSize;
        if (nameLength > kMaxNameLength || trailer.indexSize - position < nameLength)
            return false;
        // Data lies before the index, never inside it.
        if (dataOffset > trailer.indexOffset || dataSize > trailer.indexOffset - dataOffset)
            return false;
        if (!seen.insert({ resource.type, resource.id }).second)
            return false;
        resource.name.assign(reinterpret_cast<const char*>(index + position), nameLength);
        position += nameLength;
        resource.data.assign(block + dataOffset, block + dataOffset + dataSize);
        resources.push_back(std::move(resource));
    }
    *out = std::move(resources);
    return true;
}

bool EncodeBlock(const std::vector<Resource>& resources, std::vector<uint8>* out)
{
    if (resources.size() > kMaxCount)
        return false;
    std::vector<uint8> block;
    std::vector<uint32> offsets;
    for (const Resource& resource : resources) {
        if (resource.name.size() > kMaxNameLength)
            return false;
        if (block.size() + resource.data.size() > kMaxBlockSize)
            return false;
        offsets.push_back(uint32(block.size()));
        block.insert(block.end(), resource.data.begin(), resource.data.end());
    }
    uint32 indexOffset = uint32(block.size());
    for (size_t i = 0; i < resources.size(); i++) {
        const Resource& resource = resources[i];
        AppendU32(&block, resource.type);
        AppendU32(&block, uint32(resource.id));
        AppendU32(&block, offsets[i]);
        AppendU32(&block, uint32(resource.data.size()));
        AppendU16(&block, uint16(resource.name.size()));
        block.insert(block.end(), resource.name.begin(), resource.name.end());
    }
    if (block.size() > kMaxBlockSize)
        return false;
    uint32 indexSize = uint32(block.size()) - indexOffset;
    uint32 blockSize = uint32(block.size());
    block.insert(block.end(), kMagic, kMagic + sizeof(kMagic));
    AppendU32(&block, kVersion);
    AppendU32(&block, uint32(resources.size()));
    AppendU32(&block, indexOffset);
    AppendU32(&block, indexSize);
    AppendU32(&block, blockSize);
    AppendU32(&block, 0);
    *out = std::move(block);
    return true;
}

} // namespace zevrin::resources

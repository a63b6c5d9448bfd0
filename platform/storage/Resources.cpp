/*
 * Keeps a file's resources as a list in memory and stores them as a block behind the file's own
 * content, found through a trailer in the last bytes. SetTo reads the block through ReadResources,
 * the lookups and AddResource and RemoveResource work on the list alone, and Sync encodes the list
 * and replaces the block. Pointers handed out by the lookups lead into that list and are not
 * copies.
 */
#include "platform/storage/Resources.h"

#include "platform/kernel/Errors.h"
#include "platform/storage/File.h"
#include "platform/storage/detail/ResourceFormat.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using zevrin::resources::Resource;
using zevrin::resources::Trailer;

struct BResources::Private {
    status_t status = B_NO_INIT;
    // The stream read and written back, and the file opened by path.
    BPositionIO* file = nullptr;
    // Set only when the file was opened by path, and then file points to it. A stream passed in by
    // the caller stays the caller's.
    std::unique_ptr<BFile> ownedFile;
    std::vector<Resource> resources;
    // Where the file's own bytes end: the block found there is replaced
    // by Sync.
    uint64 contentSize = 0;

    // Linear search for the first match. The pointer leads into the vector, so it must not be kept
    // across a change to the list.
    const Resource* Find(uint32 type, int32 id) const
    {
        for (const Resource& resource : resources) {
            if (resource.type == type && resource.id == id)
                return &resource;
        }
        return nullptr;
    }

    const Resource* Find(uint32 type, const char* name) const
    {
        if (name == nullptr)
            return nullptr;
        for (const Resource& resource : resources) {
            // Resources without a name hold an empty string, so searching for "" finds the first
            // unnamed one of the type.
            if (resource.type == type && resource.name == name)
                return &resource;
        }
        return nullptr;
    }
};

namespace {

// Reads the resource block at the end of a stream, if any. The stream's
// own content ends where the block starts.
status_t ReadResources(BPositionIO* io, std::vector<Resource>* resources, uint64* contentSize)
{
    off_t end = 0;
    if (io->GetSize(&end) != B_OK || end < 0)
        return B_IO_ERROR;
    uint64 fileSize = uint64(end);
    resources->clear();
    *contentSize = fileSize;
    // Too short to hold a trailer, so all of it is content and there are no resources.
    if (fileSize < zevrin::resources::kTrailerSize)
        return B_OK;

    uint8 trailerBytes[zevrin::resources::kTrailerSize];
    if (io->ReadAt(off_t(fileSize - sizeof(trailerBytes)), trailerBytes, sizeof(trailerBytes)) != ssize_t(sizeof(trailerBytes)))
        return B_IO_ERROR;
    Trailer trailer;
    if (!zevrin::resources::ParseTrailer(trailerBytes, fileSize, &trailer)) {
        // Without our magic the file simply has no resources; with it, a
        // trailer that does not add up is a damaged block.
        if (std::memcmp(trailerBytes, zevrin::resources::kMagic, sizeof(zevrin::resources::kMagic)) == 0)
            return B_BAD_DATA;
        return B_OK;
    }
    // The file is laid out as content, block, trailer. The block size must fit in front of the
    // trailer, or this subtraction would wrap; ParseTrailer gets the file size along with the
    // bytes.
    uint64 blockStart = fileSize - sizeof(trailerBytes) - trailer.blockSize;
    std::vector<uint8> block(trailer.blockSize);
    if (!block.empty() && io->ReadAt(off_t(blockStart), block.data(), block.size()) != ssize_t(block.size()))
        return B_IO_ERROR;
    if (!zevrin::resources::ParseBlock(block.data(), trailer, resources))
        return B_BAD_DATA;
    *contentSize = blockStart;
    return B_OK;
}

} // namespace

BResources::BResources()
    : mPrivate(new Private)
{
}

BResources::BResources(const char* path, bool clobber)
    : mPrivate(new Private)
{
    SetTo(path, clobber);
}

BResources::~BResources()
{
    delete mPrivate;
}

status_t BResources::SetTo(const char* path, bool clobber)
{
    if (path == nullptr)
        return mPrivate->status = B_BAD_VALUE;
    // Falls back to read-only so that the resources of a file that cannot be written can still be
    // loaded.
    auto file = std::make_unique<BFile>(path, B_READ_WRITE);
    if (file->InitCheck() != B_OK)
        file = std::make_unique<BFile>(path, B_READ_ONLY);
    if (file->InitCheck() != B_OK)
        return mPrivate->status = file->InitCheck();
    status_t status = SetTo(file.get(), clobber);
    // Must follow the inner SetTo, which replaces the whole of Private and with it ownedFile.
    // Handed over earlier, the file would be destroyed by that assignment and the stream pointer
    // left dangling.
    if (status == B_OK)
        mPrivate->ownedFile = std::move(file);
    return status;
}

// The stream is borrowed and must stay alive for as long as Sync may be called on it. The new
// state is built in fresh and moved in only on success; a failure changes the status and leaves
// the earlier list and stream in place.
status_t BResources::SetTo(BPositionIO* file, bool clobber)
{
    Private fresh;
    if (file == nullptr)
        return mPrivate->status = B_BAD_VALUE;
    status_t status = ReadResources(file, &fresh.resources, &fresh.contentSize);
    if (status != B_OK)
        return mPrivate->status = status;
    // Empties the list in memory only; the block in the file stays until Sync replaces it.
    if (clobber)
        fresh.resources.clear();
    fresh.file = file;
    fresh.status = B_OK;
    *mPrivate = std::move(fresh);
    return B_OK;
}

status_t BResources::InitCheck() const
{
    return mPrivate->status;
}

int32 BResources::CountResources() const
{
    return int32(mPrivate->resources.size());
}

// The bytes belong to the list, so the pointer is no longer valid once the resource is replaced or
// removed, or SetTo loads another file.
const void* BResources::LoadResource(uint32 type, int32 id, size_t* outSize) const
{
    const Resource* resource = mPrivate->Find(type, id);
    if (resource == nullptr)
        return nullptr;
    if (outSize != nullptr)
        *outSize = resource->data.size();
    // An empty resource still answers with a valid pointer.
    static const uint8 sEmpty = 0;
    // An empty vector may give a null data pointer, which callers would take for a missing
    // resource.
    return resource->data.empty() ? &sEmpty : resource->data.data();
}

const void* BResources::LoadResource(uint32 type, const char* name, size_t* outSize) const
{
    const Resource* resource = mPrivate->Find(type, name);
    if (resource == nullptr)
        return nullptr;
    // Goes on by id, so both lookups share the size and the empty-data handling.
    return LoadResource(type, resource->id, outSize);
}

bool BResources::HasResource(uint32 type, int32 id) const
{
    return mPrivate->Find(type, id) != nullptr;
}

bool BResources::HasResource(uint32 type, const char* name) const
{
    return mPrivate->Find(type, name) != nullptr;
}

bool BResources::GetResourceInfo(uint32 type, int32 id, const char** outName, size_t* outSize) const
{
    const Resource* resource = mPrivate->Find(type, id);
    if (resource == nullptr)
        return false;
    // Borrowed from the list: adding or removing a resource can move the string, so a caller that
    // needs it longer must copy it.
    if (outName != nullptr)
        *outName = resource->name.c_str();
    if (outSize != nullptr)
        *outSize = resource->data.size();
    return true;
}

// Walks the list by position. RemoveResource moves later entries down by one, so after removing
// index 2 the next resource is at 2 again.
bool BResources::GetResourceInfo(int32 index, uint32* outType, int32* outId, const char** outName,
    size_t* outSize) const
{
    if (index < 0 || index >= CountResources())
        return false;
    const Resource& resource = mPrivate->resources[size_t(index)];
    if (outType != nullptr)
        *outType = resource.type;
    if (outId != nullptr)
        *outId = resource.id;
    if (outName != nullptr)
        *outName = resource.name.c_str();
    if (outSize != nullptr)
        *outSize = resource.data.size();
    return true;
}

status_t BResources::AddResource(uint32 type, int32 id, const void* data, size_t length, const char* name)
{
    if (mPrivate->status != B_OK)
        return B_NO_INIT;
    // Null data is accepted with length 0, which makes an empty resource.
    if ((data == nullptr && length > 0) || length > zevrin::resources::kMaxBlockSize)
        return B_BAD_VALUE;
    if (name != nullptr && std::strlen(name) > zevrin::resources::kMaxNameLength)
        return B_NAME_TOO_LONG;
    Resource resource;
    resource.type = type;
    resource.id = id;
    resource.name = name != nullptr ? name : "";
    const uint8* bytes = static_cast<const uint8*>(data);
    resource.data.assign(bytes, bytes + length);
    for (Resource& existing : mPrivate->resources) {
        if (existing.type == type && existing.id == id) {
            // Replaces in place, so the index stays the same and a type and id pair is not added
            // twice. The old name goes as well: a null name leaves the resource unnamed.
            existing = std::move(resource);
            return B_OK;
        }
    }
    mPrivate->resources.push_back(std::move(resource));
    return B_OK;
}

status_t BResources::RemoveResource(uint32 type, int32 id)
{
    auto& resources = mPrivate->resources;
    for (auto it = resources.begin(); it != resources.end(); ++it) {
        if (it->type == type && it->id == id) {
            resources.erase(it);
            // Returns at once, as erase has invalidated the iterator.
            return B_OK;
        }
    }
    return B_NAME_NOT_FOUND;
}

status_t BResources::Sync()
{
    if (mPrivate->status != B_OK)
        return B_NO_INIT;
    std::vector<uint8> block;
    // Encoded before the file is touched, so a list that cannot be encoded leaves the file as it
    // was.
    if (!zevrin::resources::EncodeBlock(mPrivate->resources, &block))
        return B_BAD_VALUE;
    BPositionIO* file = mPrivate->file;
    // The file may have changed since it was read: find its content's end
    // again rather than trusting the earlier reading.
    std::vector<Resource> onDisk;
    uint64 contentSize = 0;
    // Only contentSize is used from this reading. The resources found are dropped, so the list in
    // memory wins over whatever the file holds now. A damaged block ends the call before anything
    // is cut.
    status_t status = ReadResources(file, &onDisk, &contentSize);
    if (status != B_OK)
        return status;
    // The old block is cut off first because the trailer is looked for at the very end. With 1000
    // bytes of content, 300 old bytes behind it and 120 new ones, the file ends at 1120; uncut it
    // would stay at 1300 and still end in the old trailer.
    status = file->SetSize(off_t(contentSize));
    if (status != B_OK)
        return status;
    if (file->WriteAt(off_t(contentSize), block.data(), block.size()) != ssize_t(block.size()))
        return B_IO_ERROR;
    mPrivate->contentSize = contentSize;
    return B_OK;
}

// The resources a file carries: typed, numbered and named byte strings,
// such as an executable's icons, signature, version and launch flags. The
// resource compiler in tools/ writes them; BApplication and BAppFileInfo
// read them back from the running executable.
//
// A BResources object reads all of a file's resources when it is set to
// the file and keeps them in memory; AddResource and RemoveResource change
// that copy, and Sync writes it back. One thread at a time.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <cstddef>

class BPositionIO;

class BResources {
public:
    BResources();
    // Reads the resources of the file at path; with clobber, starts empty
    // and the file's resources are replaced at the next Sync.
    explicit BResources(const char* path, bool clobber = false);
    ~BResources();

    BResources(const BResources&) = delete;
    BResources& operator=(const BResources&) = delete;

    // B_OK when the file could be read (a file without resources is fine);
    // B_ENTRY_NOT_FOUND, B_BAD_DATA for a damaged resource block. The
    // stream form reads and writes the caller's stream, which must outlive
    // this object's use of it.
    status_t SetTo(const char* path, bool clobber = false);
    status_t SetTo(BPositionIO* file, bool clobber = false);
    status_t InitCheck() const;

    int32 CountResources() const;

    // The data of a resource, owned by this object and valid until it
    // changes or is destroyed, or null when there is none.
    const void* LoadResource(uint32 type, int32 id, size_t* outSize) const;
    const void* LoadResource(uint32 type, const char* name, size_t* outSize) const;

    bool HasResource(uint32 type, int32 id) const;
    bool HasResource(uint32 type, const char* name) const;

    bool GetResourceInfo(uint32 type, int32 id, const char** outName, size_t* outSize) const;
    bool GetResourceInfo(int32 index, uint32* outType, int32* outId, const char** outName,
        size_t* outSize) const;

    // Adds a resource, replacing one of the same type and id.
    status_t AddResource(uint32 type, int32 id, const void* data, size_t length, const char* name = nullptr);
    status_t RemoveResource(uint32 type, int32 id);

    // Writes the resources back to the file, in place of the block it had.
    status_t Sync();

private:
    struct Private;
    Private* mPrivate;
};

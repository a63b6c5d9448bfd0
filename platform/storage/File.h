// BFile: a regular file opened for reading and/or writing, usable as a
// positioned byte stream (BPositionIO) and, as a node, for its attributes.
//
// Open modes are those of StorageDefs.h. Only regular files are opened:
// a directory gives B_IS_A_DIRECTORY and any other kind of node (a FIFO, a
// device) B_BAD_VALUE, so that no reader can block on a pipe or read a
// device without end. Symbolic links are followed. Write writes every byte
// or fails. A file object is used by one thread at a time.

#pragma once

#include "platform/app/DataIO.h"
#include "platform/storage/Node.h"
#include "platform/storage/StorageDefs.h"

class BDirectory;

class BFile : public BNode, public BPositionIO {
public:
    // An unset file: InitCheck gives B_NO_INIT.
    BFile();
    BFile(const char* path, uint32 openMode);
    BFile(const entry_ref* ref, uint32 openMode);
    BFile(const BEntry* entry, uint32 openMode);
    // A path relative to the directory, or absolute.
    BFile(const BDirectory* directory, const char* path, uint32 openMode);
    ~BFile() override;

    // B_OK when open; otherwise the failure of the open (B_ENTRY_NOT_FOUND
    // without B_CREATE_FILE, B_FILE_EXISTS with B_FAIL_IF_EXISTS, ...). A
    // failed SetTo leaves the object unset.
    status_t SetTo(const char* path, uint32 openMode);
    status_t SetTo(const entry_ref* ref, uint32 openMode);
    status_t SetTo(const BEntry* entry, uint32 openMode);
    status_t SetTo(const BDirectory* directory, const char* path, uint32 openMode);
    void Unset() override;

    bool IsReadable() const;
    bool IsWritable() const;

    // Reading and writing a file not open for it gives B_NOT_ALLOWED.
    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* buffer, size_t size) override;
    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    off_t Seek(off_t position, uint32 seekMode) override;
    off_t Position() const override;
    status_t GetSize(off_t* size) const override;
    status_t SetSize(off_t size) override;

private:
    uint32 mMode;
};

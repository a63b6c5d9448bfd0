// Recipe files: the flattened message, written beside the file and renamed
// over it, and read back with a size limit.

#include "studio/engine/RecipeFile.h"

#include "framework/TApplication.h"
#include "platform/app/DataIO.h"
#include "platform/app/Message.h"
#include "platform/storage/Entry.h"
#include "platform/storage/File.h"
#include "platform/storage/Node.h"
#include "platform/storage/NodeInfo.h"
#include "platform/storage/Path.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

const char kRecipeMimeType[] = "application/x-zevrin-recipe";
const char kRecipeExtension[] = ".zrecipe";

namespace {

// Whether the file has a type attribute at all (whatever it says).
bool HasType(const char* path)
{
    BNode node(path);
    BNodeInfo info(&node);
    char type[B_MIME_TYPE_LENGTH];
    return info.GetType(type) == B_OK;
}

// The path a save writes to: path itself, or the file its chain of
// symbolic links ends at, so that saving through a link updates the file
// the link names instead of replacing the link. Empty when path's folder
// does not exist.
std::string SaveTarget(const char* path)
{
    BEntry entry(path, true);
    BPath resolved;
    if (entry.InitCheck() != B_OK || entry.GetPath(&resolved) != B_OK)
        return std::string();
    return resolved.Path();
}

// Creates a new temporary file in the folder of target, open for writing;
// its path goes to *tempPath.
bool CreateTemporary(const std::string& target, BFile* file, std::string* tempPath)
{
    static std::atomic<uint32> sCounter { 0 };
    size_t slash = target.rfind('/');
    std::string folder = target.substr(0, slash + 1);
    // Cut short, so that the temporary name stays within the 255 bytes a
    // name may have even beside a file whose name is that long.
    std::string leaf = target.substr(slash + 1, 200);
    for (int attempt = 0; attempt < 100; attempt++) {
        char suffix[48];
        std::snprintf(suffix, sizeof(suffix), ".%ld.%u.tmp", long(::getpid()), unsigned(sCounter++));
        *tempPath = folder + "." + leaf + suffix;
        status_t status = file->SetTo(tempPath->c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
        if (status == B_OK)
            return true;
        if (status != B_FILE_EXISTS)
            return false;
    }
    return false;
}

// Reads the whole file, at most limit + 1 bytes, so that a larger file is
// seen to be larger without being read whole.
status_t ReadAtMost(BFile& file, size_t limit, std::vector<char>* bytes)
{
    bytes->assign(limit + 1, 0);
    size_t filled = 0;
    while (filled < bytes->size()) {
        ssize_t count = file.Read(bytes->data() + filled, bytes->size() - filled);
        if (count < 0)
            return status_t(count);
        if (count == 0)
            break;
        filled += size_t(count);
    }
    bytes->resize(filled);
    return B_OK;
}

} // namespace

RecipeError SaveRecipeFile(const char* path, const StudioRecipe& recipe)
{
    if (path == nullptr || *path == '\0')
        return RecipeError::WriteFailed;
    if (CheckRecipe(recipe) != RecipeError::None)
        return RecipeError::OutOfRange;
    BMessage archive;
    BMallocIO flattened;
    if (ArchiveRecipe(recipe, &archive) != B_OK || archive.Flatten(&flattened) != B_OK)
        return RecipeError::WriteFailed;

    std::string target = SaveTarget(path);
    if (target.empty())
        return RecipeError::WriteFailed;
    BEntry existing(target.c_str());
    if (existing.Exists() && !existing.IsFile())
        return RecipeError::WriteFailed;
    // A file its owner made read-only is not replaced behind their back
    // (the rename below would replace it all the same).
    if (existing.Exists() && BFile(target.c_str(), B_WRITE_ONLY).InitCheck() != B_OK)
        return RecipeError::WriteFailed;

    BFile file;
    std::string tempPath;
    if (!CreateTemporary(target, &file, &tempPath))
        return RecipeError::WriteFailed;
    // The old file's permissions before any byte is written, so that a
    // private recipe is never readable by others, not even briefly.
    if (existing.Exists()) {
        BNode old(target.c_str());
        mode_t permissions;
        if (old.GetPermissions(&permissions) == B_OK)
            file.SetPermissions(permissions);
    }
    bool written = file.Write(flattened.Buffer(), flattened.BufferLength()) == ssize_t(flattened.BufferLength());
    written = written && file.Sync() == B_OK;
    file.Unset();
    BEntry temporary(tempPath.c_str());
    if (!written) {
        temporary.Remove();
        return RecipeError::WriteFailed;
    }
    // Typed before it takes the place of the old file, so that the file at
    // path always has its type.
    TApplication::SetType(tempPath.c_str(), kRecipeMimeType);
    if (temporary.Rename(target.c_str(), true) != B_OK) {
        temporary.Remove();
        return RecipeError::WriteFailed;
    }
    return RecipeError::None;
}

RecipeError LoadRecipeFile(const char* path, StudioRecipe* out, MString* badField)
{
    if (badField)
        *badField = "";
    if (path == nullptr || out == nullptr)
        return RecipeError::Unreadable;
    // A file without any type is judged by its content: only one of
    // another type is refused unread.
    bool typed = TApplication::CheckType(path, kRecipeMimeType);
    if (!typed && HasType(path))
        return RecipeError::NotARecipe;

    BFile file(path, B_READ_ONLY);
    if (file.InitCheck() != B_OK)
        return RecipeError::Unreadable;
    std::vector<char> bytes;
    if (ReadAtMost(file, size_t(kRecipeMaxFileSize), &bytes) != B_OK)
        return RecipeError::Unreadable;
    RecipeError error = ReadRecipeBytes(bytes.data(), bytes.size(), out, badField);
    // Bytes that are not a recipe, in a file that does not say it is one.
    if (!typed && error == RecipeError::Damaged) {
        if (badField)
            *badField = "";
        return RecipeError::NotARecipe;
    }
    return error;
}

RecipeError ReadRecipeBytes(const void* bytes, size_t size, StudioRecipe* out, MString* badField)
{
    if (badField)
        *badField = "";
    if (bytes == nullptr || out == nullptr || size > size_t(kRecipeMaxFileSize))
        return RecipeError::Damaged;
    BMemoryIO input(bytes, size);
    BMessage archive;
    if (archive.Unflatten(&input) != B_OK || input.Position() != off_t(size))
        return RecipeError::Damaged;
    return UnarchiveRecipe(archive, out, badField);
}

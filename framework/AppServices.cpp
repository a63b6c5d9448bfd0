// The application object's static services: documents handed to the
// roster, file types read and set through node information, a type's
// description and icons registered in the file-type database, and the
// program's sounds played by the media kit.

#include "framework/TApplication.h"

#include "platform/app/Roster.h"
#include "platform/interface/Bitmap.h"
#include "platform/kernel/TypeConstants.h"
#include "platform/media/PlaySound.h"
#include "platform/storage/AppFileInfo.h"
#include "platform/storage/Entry.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/File.h"
#include "platform/storage/MimeType.h"
#include "platform/storage/Node.h"
#include "platform/storage/NodeInfo.h"

#include <cstring>

namespace {

// The file's type into buffer (B_MIME_TYPE_LENGTH bytes); false when the
// file or its type cannot be read.
bool ReadType(const char* path, char* buffer)
{
    BNode node(path);
    BNodeInfo info(&node);
    return info.GetType(buffer) == B_OK;
}

// Gives the type the program's icon of one size unless it has one.
void RegisterIconOfSize(BMimeType& mime, const BAppFileInfo& appFile, const char* type, icon_size which)
{
    float last = float(int32(which) - 1);
    BBitmap icon(BRect(0, 0, last, last), B_CMAP8);
    if (mime.GetIcon(&icon, which) != B_OK && appFile.GetIconForType(type, &icon, which) == B_OK)
        mime.SetIcon(&icon, which);
}

} // namespace

void TApplication::LaunchFile(const char* path)
{
    BEntry entry;
    entry.SetTo(path, false);
    entry_ref ref;
    entry.GetRef(&ref);
    be_roster->Launch(&ref, nullptr, nullptr);
}

void TApplication::SetType(const char* path, const char* type)
{
    BNode node(path);
    BNodeInfo info(&node);
    info.SetType(type);
}

bool TApplication::CheckType(const char* path, const char* type)
{
    char buffer[B_MIME_TYPE_LENGTH];
    return type != nullptr && ReadType(path, buffer) && std::strcmp(buffer, type) == 0;
}

bool TApplication::CheckSupertype(const char* path, const char* supertype)
{
    char buffer[B_MIME_TYPE_LENGTH];
    if (supertype == nullptr || !ReadType(path, buffer))
        return false;
    for (char* c = buffer; *c != '\0'; c++) {
        if (*c == '/')
            *c = '\0';
    }
    return std::strcmp(buffer, supertype) == 0;
}

void TApplication::RegisterIcon(const char* type, const char* description)
{
    app_info info;
    if (be_app == nullptr || be_app->GetAppInfo(&info) != B_OK)
        return;
    BFile file(&info.ref, B_READ_ONLY);
    BAppFileInfo appFile(&file);
    BMimeType mime(type);
    mime.SetShortDescription(description);
    RegisterIconOfSize(mime, appFile, type, B_LARGE_ICON);
    RegisterIconOfSize(mime, appFile, type, B_MINI_ICON);
}

void TApplication::PlaySound(const char* name)
{
    if (name == nullptr)
        return;
    MString path;
    GetAppDir(path);
    // Without a running application there is no program directory, and
    // "/data/" would name a folder at the root.
    if (path.GetLength() == 0)
        return;
    path += "/data/";
    path += name;
    BEntry entry(path.GetBuffer(), true);
    entry_ref ref;
    if (entry.InitCheck() == B_OK && entry.GetRef(&ref) == B_OK)
        play_sound(&ref, true, false, true);
}

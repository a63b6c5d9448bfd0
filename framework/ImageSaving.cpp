// A window's image saving: a menu of the formats the translators write,
// and the image's bitmap through a translator into a file the user named,
// typed with the translator's MIME type.
//
// The file is never emptied and then written in place: a translation that
// fails half-way would leave the user's earlier picture destroyed. It is
// written as a new hidden file in the same directory and renamed over the
// name once complete; the rename replaces the name in one step, and a
// failure removes the new file.

#include "framework/TWindow.h"

#include "framework/TPreferences.h"
#include "imaging/MImage.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/interface/Menu.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/Directory.h"
#include "platform/storage/Entry.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/File.h"
#include "platform/storage/FilePanel.h"
#include "platform/storage/NodeInfo.h"
#include "platform/storage/Path.h"
#include "platform/translation/BitmapStream.h"
#include "platform/translation/TranslationUtils.h"
#include "platform/translation/TranslatorRoster.h"

#include <atomic>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file name on its own: not empty, no "/", not "." or "..".
bool IsPlainName(const char* name)
{
    return name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0
        && std::strcmp(name, "..") != 0;
}

// A name for the new file, hidden and unlikely to be taken; the creation
// fails rather than open a file that is there.
std::string TemporaryName()
{
    static std::atomic<uint32> sCounter { 0 };
    return ".zevrin-save-" + std::to_string(getpid()) + "-" + std::to_string(sCounter++);
}

} // namespace

void TWindow::ShowSaveImagePanel(BMessage* message)
{
    int32 translator = 0;
    int32 type = 0;
    if (message == nullptr || message->FindInt32("sys:translator", &translator) != B_OK
        || message->FindInt32("sys:type", &type) != B_OK)
        return;
    BMessage save(B_SAVE_REQUESTED);
    save.AddInt32("sys:translator", translator);
    save.AddInt32("sys:type", type);
    if (mSaveImagePanel == nullptr) {
        BMessenger target(this);
        mSaveImagePanel = new BFilePanel(B_SAVE_PANEL, &target, nullptr, 0, false, nullptr, nullptr, false, true);
    }
    const char* directory = nullptr;
    if (gPrefs != nullptr && gPrefs->GetString("gPanelDir", &directory) == B_OK)
        mSaveImagePanel->SetPanelDirectory(directory);
    mSaveImagePanel->SetMessage(&save);
    mSaveImagePanel->Show();
}

bool TWindow::AddSaveImageMenu(int32 index, int32 position, const char* title)
{
    auto* menu = new BMenu(title, B_ITEMS_IN_COLUMN);
    BTranslationUtils::AddTranslationItems(menu, B_TRANSLATOR_BITMAP, nullptr, nullptr, nullptr, nullptr);
    if (AddSubMenu(index, position, menu))
        return true;
    // Not taken: the menu is still ours.
    delete menu;
    return false;
}

bool TWindow::SaveImage(BMessage* message, MImage* image)
{
    if (message == nullptr || image == nullptr)
        return false;
    entry_ref directoryRef;
    const char* name = nullptr;
    int32 translator = 0;
    int32 type = 0;
    if (message->FindRef("directory", &directoryRef) != B_OK || message->FindString("name", &name) != B_OK
        || message->FindInt32("sys:translator", &translator) != B_OK || message->FindInt32("sys:type", &type) != B_OK)
        return false;
    if (!IsPlainName(name))
        return false;

    BEntry directoryEntry;
    directoryEntry.SetTo(&directoryRef, false);
    BPath path;
    if (directoryEntry.GetPath(&path) != B_OK || path.Append(name, false) != B_OK)
        return false;
    BDirectory directory;
    if (directory.SetTo(&directoryRef) < B_OK)
        return false;
    BBitmap* bitmap = image->GetBitmap();
    if (bitmap == nullptr)
        return false;

    // A link at the name is kept: the file it leads to is the one
    // replaced, from beside it, so that the rename stays on its disk.
    BEntry target(path.Path(), true);
    if (target.InitCheck() != B_OK || target.IsDirectory())
        return false;
    BPath targetPath;
    BEntry targetDirectory;
    BPath targetDirectoryPath;
    if (target.GetPath(&targetPath) != B_OK || target.GetParent(&targetDirectory) != B_OK
        || targetDirectory.GetPath(&targetDirectoryPath) != B_OK)
        return false;
    mode_t permissions = 0;
    bool replacing = target.Exists();
    if (replacing && BNode(&target).GetPermissions(&permissions) != B_OK)
        return false;

    BPath temporaryPath(targetDirectoryPath.Path(), TemporaryName().c_str());
    BEntry temporary(temporaryPath.Path(), false);
    status_t status;
    {
        BFile file(temporaryPath.Path(), B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS);
        if (file.InitCheck() != B_OK)
            return false;
        BBitmapStream stream(bitmap);
        status = BTranslatorRoster::Default()->Translate(translator, &stream, nullptr, &file, uint32(type));
        // The image keeps its bitmap whatever the translation did.
        BBitmap* detached = nullptr;
        stream.DetachBitmap(&detached);
        if (status >= B_OK) {
            SetFileType(&file, translator, uint32(type));
            if (replacing)
                status = file.SetPermissions(permissions);
        }
    }
    if (status >= B_OK)
        status = temporary.Rename(targetPath.Path(), true);
    if (status < B_OK) {
        temporary.Remove();
        return false;
    }
    return true;
}

void TWindow::SetFileType(BFile* file, int32 translator, uint32 type)
{
    const translation_format* formats = nullptr;
    int32 count = 0;
    if (BTranslatorRoster::Default()->GetOutputFormats(translator_id(translator), &formats, &count) < B_OK)
        return;
    for (int32 i = 0; i < count; i++) {
        if (formats[i].type == type) {
            BNodeInfo info(file);
            info.SetType(formats[i].MIME);
            return;
        }
    }
}

// Reads arbitrary bytes as the strings file, through both of its readers:
// the language dialog's list of languages and the application's string
// table, loaded for the last language the list offers (so that the chosen
// section is read as well as the English one). Both readers take the file
// from disk, as the program does: the dialog from a path of its own, the
// string table from data/strings beside the running executable, so the
// input is written there. Parallel fuzzing jobs of this target would share
// that file; run one at a time.

#include "framework/TApplication.h"
#include "framework/TLangDlg.h"
#include "platform/interface/ListItem.h"
#include "platform/interface/ListView.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const size_t kMaxInput = 1 << 16;

std::string sStringsPath;

void Check(bool condition)
{
    if (!condition)
        abort();
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The dialog is never shown; should anything reach the display, it is
    // the headless one. The application object is given no settings name,
    // so it reads and writes no settings file.
    setenv("SDL_VIDEODRIVER", "dummy", 0);

    char exe[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (length <= 0)
        abort();
    exe[length] = '\0';
    std::string dir(exe);
    dir.erase(dir.rfind('/'));
    dir += "/data";
    mkdir(dir.c_str(), 0755);
    sStringsPath = dir + "/strings";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    if (!WriteFile(sStringsPath, data, size))
        abort();

    // The language list: never empty, every name shorter than 255 bytes.
    std::string language = "English";
    TLangDlg* dialog = new TLangDlg(sStringsPath.c_str());
    Check(dialog->Lock());
    BListView* list = dialog->LanguageList();
    Check(list->CountItems() >= 1);
    for (int32 i = 0; i < list->CountItems(); i++) {
        auto* item = static_cast<BStringItem*>(list->ItemAt(i));
        Check(std::strlen(item->Text()) <= 254);
        language = item->Text();
    }
    Check(list->CurrentSelection() == 0);
    dialog->UpdateData(true);
    Check(std::strlen(dialog->ChosenLanguage()) <= 254);
    dialog->Quit();

    // The string table, English and the chosen section.
    TApplication application("application/x-vnd.zevrin-fuzz-strings", "");
    Check(application.InitCheck() == B_OK);
    application.LoadAppStrings(language.c_str());
    for (int32 id : { -1, 0, 1, 2, 3, 100, INT_MAX, INT_MIN }) {
        MString text = application.GetString(id);
        const char* bytes = text.GetBuffer() != nullptr ? text.GetBuffer() : "";
        Check(std::strlen(bytes) <= 1022);
        // A header is never an entry.
        Check(id != -1 || bytes[0] == '\0');
    }
    return 0;
}

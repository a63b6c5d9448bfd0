#include "framework/TApplication.h"

#include "framework/TLangDlg.h"
#include "framework/TPreferences.h"
#include "framework/TTooltip.h"
#include "framework/detail/Panels.h"
#include "framework/detail/StringsFileReader.h"
#include "imaging/MPalette.h"
#include "imaging/Noise.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/display/Display.h"
#include "platform/kernel/OS.h"
#include "platform/storage/Path.h"

#include <cstdio>
#include <cstring>

TApplication* gApp = nullptr;

namespace {

constexpr int32 kInitialStringCapacity = 8;

// The strings file: data/strings in the program directory.
MString StringsFilePath()
{
    BPath dir;
    TApplication::GetAppDir(dir);
    MString path(dir.Path() != nullptr ? dir.Path() : "");
    path += "/data/strings";
    return path;
}

} // namespace

TApplication::TApplication(const char* signature, const char* prefsFile)
    : BApplication(signature, zevrin::app::LaunchOptions { &zevrin::display::Display::StartEarly })
    , mStringCount(0)
    , mStringCapacity(kInitialStringCapacity)
    , mStringIds(new int32[kInitialStringCapacity])
    , mStringTexts(new MString[kInitialStringCapacity])
    , mTooltip(nullptr)
    , mOpenPanel(nullptr)
    , mSavePanel(nullptr)
    , mOpenFilter(nullptr)
    , mSaveFilter(nullptr)
{
    // The display has been started by now, as soon as the platform knew
    // that this launch goes on (a second launch of a single-launch program
    // ends in BApplication) and before the process had a second thread:
    // it is ready, or nearly, when the first window or screen needs it.
    gApp = this;
    gPrefs = new TPreferences(prefsFile);
    MPalette::GetSystemPalette();
    // The first call builds the noise tables, so that no later caller
    // pays for it.
    Mr_Noise(MVector3(0, 0, 0), 1.0f, 1.0f);
}

TApplication::~TApplication()
{
    // Panels still open are deleted without recording their directory.
    zevrin::framework::FreePanels(mOpenPanel, mSavePanel, mOpenFilter, mSaveFilter);
    // The tooltip window may be gone already (closed with the others when
    // the application quit): then the lock fails and nothing is left to do.
    if (mTooltip != nullptr && mTooltip->Lock())
        mTooltip->Quit();
    mTooltip = nullptr;
    delete[] mStringIds;
    delete[] mStringTexts;
    mStringIds = nullptr;
    mStringTexts = nullptr;
    if (gPrefs != nullptr) {
        delete gPrefs;
        gPrefs = nullptr;
    }
    if (gApp == this)
        gApp = nullptr;
}

thread_id TApplication::Run()
{
    const char* language = nullptr;
    if (gPrefs == nullptr) {
        LoadAppStrings("English");
    } else if (gPrefs->GetString("language", &language) == B_OK) {
        LoadAppStrings(language);
    } else {
        // The standard library opens paths up to the platform's limit, the
        // one the strings file's reader keeps too, so a file found here is
        // one that the dialog and the string table can read. (A directory
        // opens here and not there: the dialog then offers English alone.)
        MString path = StringsFilePath();
        std::FILE* file = std::fopen(path.GetBuffer(), "r");
        if (file == nullptr) {
            // Nothing is stored, so a later run asks once the file exists.
            LoadAppStrings("English");
        } else {
            std::fclose(file);
            TLangDlg* dialog = new TLangDlg(path.GetBuffer());
            BMessenger reach(dialog);
            dialog->DoModal();
            // The dialog's thread wrote the choice with the window locked.
            // A dialog that something else closed meanwhile fails to lock
            // and leaves English. Locked, it cannot go away: it is asked to
            // close then. It closes on its own thread; waiting for that
            // thread to end means the windows the loop makes never meet a
            // dialog that is half torn down.
            MString chosen("English");
            bool quitWhileAsking = false;
            thread_id dialogThread = -1;
            if (reach.LockTarget()) {
                chosen = dialog->ChosenLanguage();
                quitWhileAsking = dialog->EndedByQuitRequest();
                dialogThread = dialog->Thread();
                dialog->PostMessage(B_QUIT_REQUESTED);
                dialog->Unlock();
            }
            LoadAppStrings(chosen.GetBuffer());
            gPrefs->SetString("language", chosen.GetBuffer());
            if (dialogThread >= 0)
                wait_for_thread(dialogThread, nullptr);
            // Told to quit while the question was up (a SIGTERM, say): the
            // choice stands, but the program ends instead of running.
            if (quitWhileAsking)
                return find_thread(nullptr);
        }
    }
    return BApplication::Run();
}

void TApplication::MessageReceived(BMessage* message)
{
    // A panel that closes, after its work or by the user, is freed with its
    // filter and its directory remembered; a cancel from anything else, or
    // without a source, is dropped.
    if (!zevrin::framework::TakePanelCancel(message, mOpenPanel, mOpenFilter, mSavePanel, mSaveFilter))
        BApplication::MessageReceived(message);
}

void TApplication::OpenPanel(BRefFilter* filter)
{
    zevrin::framework::ShowPanel(mOpenPanel, mOpenFilter, B_OPEN_PANEL, BMessenger(this), filter, false);
}

void TApplication::SavePanel(BRefFilter* filter)
{
    zevrin::framework::ShowPanel(mSavePanel, mSaveFilter, B_SAVE_PANEL, BMessenger(this), filter, false);
}

void TApplication::ShowTooltip(const char* text)
{
    if (mTooltip == nullptr)
        mTooltip = new TTooltip;
    if (mTooltip == nullptr)
        return;
    // Without a text the request carries none, and the tooltip ignores it.
    BMessage request(four_char_code("-001"));
    if (text != nullptr)
        request.AddString("text", text);
    mTooltip->PostMessage(&request);
}

TTooltip* TApplication::GetTooltip()
{
    return mTooltip;
}

void TApplication::LoadAppStrings(const char* language)
{
    MString path = StringsFilePath();
    StringsFileReader file;
    if (!file.Open(path.GetBuffer()))
        return;

    bool english = true;
    bool chosen = false;
    StringsFileReader::Record record;
    while ((record = file.Next()) != StringsFileReader::Record::End) {
        if (record == StringsFileReader::Record::Header) {
            english = std::strcmp(file.Name(), "English") == 0;
            chosen = language != nullptr && std::strcmp(file.Name(), language) == 0;
            continue;
        }
        if (!english && !chosen) {
            file.SkipEntry();
            continue;
        }
        char text[StringsFileReader::kMaxText + 2];
        if (file.ReadText(text))
            StoreString(file.Id(), text);
    }
}

MString TApplication::GetString(int32 id)
{
    for (int32 i = 0; i < mStringCount; i++) {
        if (mStringIds[i] == id)
            return mStringTexts[i];
    }
    return MString("");
}

void TApplication::StoreString(int32 id, const char* text)
{
    if (mStringCount == mStringCapacity) {
        int32 capacity = mStringCapacity * 2;
        int32* ids = new int32[size_t(capacity)];
        MString* texts = new MString[size_t(capacity)];
        for (int32 i = 0; i < mStringCount; i++) {
            ids[i] = mStringIds[i];
            texts[i] = mStringTexts[i];
        }
        delete[] mStringIds;
        delete[] mStringTexts;
        mStringIds = ids;
        mStringTexts = texts;
        mStringCapacity = capacity;
    }
    for (int32 i = 0; i < mStringCount; i++) {
        if (mStringIds[i] == id) {
            mStringTexts[i] = text;
            return;
        }
    }
    mStringIds[mStringCount] = id;
    mStringTexts[mStringCount] = text;
    mStringCount++;
}

// TApplication: the framework's application object. Its construction sets
// up what every other part relies on: gApp, the preferences store gPrefs,
// the system palette, the noise tables and an empty string table. Run
// settles the language of the program's texts (asking the user once with
// the language dialog) before the message loop starts; the destructor
// saves the settings.
//
// The constructor, Run and the destructor run on the main thread; so do
// the string table's loading and (once the loop runs) MessageReceived.
// GetString may be called from any thread once Run has loaded the table,
// since the table is not changed afterwards.

#pragma once

#include "foundation/MString.h"
#include "platform/app/Application.h"

class BFilePanel;
class BPath;
class BRefFilter;
class TTooltip;

class TApplication : public BApplication {
public:
    TApplication(const char* signature, const char* prefsFile);
    ~TApplication() override;

    thread_id Run() override;
    void MessageReceived(BMessage* message) override;

    // Adds the texts of the English section and of the named language's
    // section of the strings file to the string table.
    void LoadAppStrings(const char* language);
    // The text stored under id, or an empty string.
    MString GetString(int32 id);

    // Asks the tooltip window (made on the first call) to show text next
    // to the pointer once it rests; returns at once. Any thread.
    void ShowTooltip(const char* text);
    // The tooltip window, or null before the first request.
    TTooltip* GetTooltip();

    // Shows the application's open (or save) panel, made on the first
    // call; its results and its closing come to this object. The filter
    // becomes the application's: a panel made now takes it, an existing
    // one keeps its own and the new filter is deleted. The panel opens at
    // the directory stored under "gPanelDir", when there is one. When the
    // panel closes (B_CANCEL) its directory is stored there and the panel
    // and its filter are deleted. On the application's thread.
    void OpenPanel(BRefFilter* filter);
    void SavePanel(BRefFilter* filter);

    // The directory that holds the running program's executable, without
    // a trailing "/".
    static void GetAppDir(BPath& dir);
    static void GetAppDir(MString& dir);

    // Services over the platform's files and types; none uses the object,
    // and any thread may call them. Only the two tests report anything.

    // Opens the document at path with the application the user prefers for
    // its type; a missing path does nothing.
    static void LaunchFile(const char* path);
    // Sets the file's MIME type.
    static void SetType(const char* path, const char* type);
    // Whether the file's type is exactly type (case matters); false for a
    // file that is missing or has no type.
    static bool CheckType(const char* path, const char* type);
    // Whether the part of the file's type before its first "/" is exactly
    // supertype.
    static bool CheckSupertype(const char* path, const char* supertype);
    // Gives the type the description and, where it has none yet, the
    // icons the program's own executable carries for it.
    static void RegisterIcon(const char* type, const char* description);
    // Plays data/<name> of the program directory in the background, mixed
    // with other sounds; a missing file, or one that is no sound, plays
    // nothing.
    static void PlaySound(const char* name);

private:
    void StoreString(int32 id, const char* text);

    int32 mStringCount;
    int32 mStringCapacity;
    int32* mStringIds;
    MString* mStringTexts;
    TTooltip* mTooltip;
    BFilePanel* mOpenPanel;
    BFilePanel* mSavePanel;
    BRefFilter* mOpenFilter;
    BRefFilter* mSaveFilter;
};

extern TApplication* gApp;

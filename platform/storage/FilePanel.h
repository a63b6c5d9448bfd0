// The file panel: a window of the interface kit in which the user picks
// documents to open or a directory and a name to save under. It reads the
// directory on a thread of its own, in sorted batches (folders first, names
// compared without case and with numbers by value), so a huge directory
// never stops the window.
//
// When the user confirms, the panel sends its target (the application when
// none is given) B_REFS_RECEIVED with one entry reference "refs" per chosen
// entry (open panel), or B_SAVE_REQUESTED with the entry reference
// "directory" and the string "name" (save panel). A message given to the
// panel is copied and the fields are added to the copy, its code kept.
// Every time the panel is hidden, after a confirmed choice or by the user,
// it sends B_CANCEL with the pointer "source" (the panel) and the int32
// "old_what" (the code it would have sent); that is the last thing the
// panel's thread does with the panel, so the target may delete the panel
// when it gets it, on whichever thread it runs.
//
// Keys: Enter or a double click opens a folder or confirms; Backspace or
// Alt+Up goes to the parent; Escape cancels; typing in the list selects the
// first entry that starts with what was typed (a pause of a second starts
// anew); "/", "~" or Ctrl+L edit the location; Ctrl+H shows hidden entries.
//
// A new panel has the size the user last left one at, in this run or an
// earlier one (detail/PanelSettings.h), made to fit the screen.
//
// Threads: any thread may call the panel; each call locks the panel's
// window. When the application quits, the window closes with the others;
// the panel then does nothing but may still be deleted. The filter is called on the panel's reading thread, never at the
// same time as another of its calls; it must stay alive as long as the
// panel uses it. The panel does not own the target, message or filter it is
// given (the message is copied).

#pragma once

#include "platform/app/Messenger.h"
#include "platform/kernel/SupportDefs.h"

#include <sys/stat.h>

class BMessage;
class BNode;
class BWindow;
struct entry_ref;

enum file_panel_mode : uint32 {
    B_OPEN_PANEL = 0,
    B_SAVE_PANEL = 1,
};

// The Cancel button, and the Open or Save button.
enum file_panel_button : uint32 {
    B_CANCEL_BUTTON = 0,
    B_DEFAULT_BUTTON = 1,
};

// Kinds of entries an open panel lets the user choose; 0 means files.
// Folders are always listed, to move through them.
enum : uint32 {
    B_FILE_NODE = 1,
    B_SYMLINK_NODE = 2,
    B_DIRECTORY_NODE = 4,
};

// Decides which entries a panel lists. node is open on the entry (links
// followed), st its status and mimeType its file type: "inode/directory"
// for folders; else the file's type attribute, or the type its name
// suggests (BMimeType::GuessMimeType), or "application/octet-stream".
class BRefFilter {
public:
    virtual ~BRefFilter();
    // False hides the entry.
    virtual bool Filter(const entry_ref* ref, BNode* node, struct stat* st, const char* mimeType) = 0;
};

class BFilePanel {
public:
    // directory: where the panel starts (the home folder when null or when
    // it names no directory). nodeFlavors: B_FILE_NODE and the others, 0
    // for files. modal: while shown, the application's other windows get
    // no input. hideWhenDone: hide after a confirmed choice.
    BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = nullptr,
        const entry_ref* directory = nullptr, uint32 nodeFlavors = 0, bool allowMultipleSelection = true,
        BMessage* message = nullptr, BRefFilter* filter = nullptr, bool modal = false, bool hideWhenDone = true);
    virtual ~BFilePanel();

    BFilePanel(const BFilePanel&) = delete;
    BFilePanel& operator=(const BFilePanel&) = delete;

    void Show();
    // Hides the panel, which then sends B_CANCEL; nothing when hidden.
    void Hide();
    bool IsShowing() const;
    BWindow* Window() const;
    file_panel_mode PanelMode() const;

    // A path or reference that names no directory moves the panel to the
    // home folder.
    void SetPanelDirectory(const char* path);
    void SetPanelDirectory(const entry_ref* directory);
    // The directory the panel shows.
    void GetPanelDirectory(entry_ref* directory) const;

    // A copy of message is sent on confirmation; null restores the
    // default codes.
    void SetMessage(BMessage* message);
    void SetTarget(BMessenger target);
    void SetRefFilter(BRefFilter* filter);
    BRefFilter* RefFilter() const;
    // The name in a save panel's name field, selected up to its extension.
    void SetSaveText(const char* text);
    void SetButtonLabel(file_panel_button button, const char* label);
    void SetHideWhenDone(bool hideWhenDone);
    bool HidesWhenDone() const;

    // The selected entries, one by one: B_OK and *ref set while there are
    // more, B_ENTRY_NOT_FOUND at the end.
    void Rewind();
    status_t GetNextSelectedRef(entry_ref* ref);

    // Reads the directory again.
    void Refresh();

private:
    class PanelWindow;
    PanelWindow* mWindow;
    // The same window, reached through the looper registry so that a
    // window closed by the application's quitting is never touched.
    BMessenger mMessenger;
};

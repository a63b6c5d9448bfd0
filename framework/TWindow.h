// TWindow: the framework's window base class. A platform window that can
// remember its frame in the preferences store under a name of its own
// ("<name>_pos"), keep its position on the screen, centre itself, carry a
// status bar along its bottom edge and report the area that its bars leave
// free, and build its menu bar (the key bar) from compact descriptions.
//
// The constructor runs on the thread that makes the window; every other
// call on the window's own thread or with the window locked, as the
// platform asks for moving, resizing and adding views. TWindow takes no lock
// of its own; the preferences store guards itself. The status bar is a child
// view and belongs to the window like its other children.

#pragma once

#include "foundation/MString.h"
#include "platform/interface/Window.h"

class BFile;
class BFilePanel;
class BMenu;
class BMenuBar;
class BMessage;
class BRefFilter;
class BTextControl;
class MImage;
class TStatusBar;

class TWindow : public BWindow {
public:
    // prefsName: the window's name in the preferences store, or null for a
    // window whose frame is not remembered. constrain: keep the stored or
    // given position on the screen. statusBar: give the window a status
    // bar. B_ASYNCHRONOUS_CONTROLS is always added to the flags.
    TWindow(const char* prefsName, bool constrain, BRect frame, const char* title, window_type type, uint32 flags,
        bool statusBar, uint32 workspaces);
    TWindow(const char* prefsName, bool constrain, BRect frame, const char* title, window_look look,
        window_feel feel, uint32 flags, bool statusBar, uint32 workspaces);
    ~TWindow() override;

    // Moves the window so that its left-top corner is at least 8 pixels
    // inside the screen's left and top edges and at least 64 pixels from its
    // right and bottom edges. The size stays.
    void ConstrainPosition();
    // Shrinks the window to at most the screen's size less 64 each way.
    void ConstrainSize();
    // Moves the window to the centre of its screen, without rounding.
    void CenterWindow();
    // The bounds less the key bar and the status bar.
    BRect GetUseableRect();
    // Stores the frame under "<prefsName>_pos"; nothing without a name.
    void SavePrefs();
    // Sets the status bar's text; nothing for a window without one.
    void SetStatusBar(const char* text);

    // File panels. OpenPanel and SavePanel show the window's open or save
    // panel, made on the first call with the filter (which passes to the
    // window) and modal as asked; an existing panel keeps its filter, the
    // new one is freed, and modal has no effect. The panel opens at the
    // directory stored under "gPanelDir", when there is one. Its results
    // come to this window for the subclass to handle. MessageReceived
    // takes every B_CANCEL: when its "source" is one of the window's
    // panels, the directory it showed is stored under "gPanelDir" and the
    // panel and its filter are freed; other cancels are dropped.
    void OpenPanel(BRefFilter* filter, bool modal);
    void SavePanel(BRefFilter* filter, bool modal);
    // SavePanel with saveText in the panel's name field, its part before
    // the extension selected: the document's present name, or a name for
    // a new one.
    void SavePanel(BRefFilter* filter, bool modal, const char* saveText);
    void MessageReceived(BMessage* message) override;

    // Menus. A description is "Title|item|item|...": an item of exactly "-"
    // is a separator; an item of two or more characters ends in its
    // shortcut key (a space for none), which is not part of the label.
    // codes[i] is the command of item i. A count below 0, or no codes for a
    // count above 0, gives a menu with no items; fields missing from the
    // description give items with empty labels.
    //
    // Builds a menu and appends it to the key bar, made by the first call
    // (named "keyBar", along the window's top). True when it was added.
    bool AddMenu(int32 count, const MString& description, uint32* codes);
    // Inserts a menu built from the description, or the menu given, at a
    // position of the key bar's menu at index. False, with nothing built
    // and the given menu still the caller's, when the bar has no menu
    // there (or no key bar exists) or the position is outside it.
    bool AddSubMenu(int32 index, int32 position, int32 count, const MString& description, uint32* codes);
    bool AddSubMenu(int32 index, int32 position, BMenu* menu);
    // A new menu that the caller owns until it is added somewhere.
    BMenu* CreateMenu(int32 count, const MString& description, uint32* codes);
    // Enables or marks the first item with the command anywhere in the key
    // bar; nothing when no item has it or there is no key bar.
    void EnableMenu(uint32 command, bool enabled);
    void CheckMenu(uint32 command, bool marked);

    // Numeric fields: a text control limited to typing digits (and '-'
    // when allowMinus, and '.' for decimals), read and written as one
    // number. Get gives B_BAD_VALUE, leaving the value alone, for text that
    // is not exactly one number with optional white space around it;
    // integers beyond 32 bits read as the nearer bound. Set writes "%d" or
    // "%0.3f". Validate leaves an acceptable entry as typed and returns
    // true; otherwise it writes the nearer bound (the minimum for
    // unreadable text), focuses the field with its text selected and
    // returns false. A null control does nothing (B_BAD_VALUE, false).
    void MakeIntCtrl(BTextControl* control, bool allowMinus);
    void MakeFloatCtrl(BTextControl* control, bool allowMinus);
    status_t GetInt(BTextControl* control, int32* value);
    status_t SetInt(BTextControl* control, int32 value);
    bool ValidateInt(BTextControl* control, int32 minimum, int32 maximum);
    status_t GetFloat(BTextControl* control, float* value);
    status_t SetFloat(BTextControl* control, float value);
    bool ValidateFloat(BTextControl* control, float minimum, float maximum);

    // Image saving. Puts a submenu titled title at the position of the key
    // bar's menu at index, with one item per output format a translator
    // writes from a bitmap (BTranslationUtils::AddTranslationItems with
    // B_TRANSLATOR_BITMAP: messages of code B_TRANSLATION_MENU with the
    // int32 fields "sys:translator" and "sys:type"). True when it was
    // added; false, with nothing added, when the key bar has no menu at
    // index or the position is outside it.
    bool AddSaveImageMenu(int32 index, int32 position, const char* title);
    // Opens the save-image panel for the translator and output format of a
    // translation menu item's message ("sys:translator", "sys:type"; nothing
    // without either). The panel, made on first use and then reused, sends
    // a 'SAVE' message with both fields, "directory" and "name" to this
    // window for SaveImage; a second choice while it is open only replaces
    // that message. It opens at "gPanelDir" when there is one and, like the
    // other panels, is discarded with its directory recorded when it closes.
    void ShowSaveImagePanel(BMessage* message);
    // Writes the image through the translator and output format of a
    // confirmed save message ('SAVE': "sys:translator", "sys:type", the
    // entry reference "directory" and the string "name") and types the
    // file. The file is written under a temporary name in the same
    // directory and renamed over the name only once the translation has
    // succeeded, keeping an existing file's permissions, so a failure
    // leaves the earlier file untouched and no partial file behind. False
    // for a missing field, a name that is empty, "." or ".." or holds a
    // "/", a directory that cannot be opened (a file, say), an image
    // without a platform bitmap, or a failed translation. The image's
    // bitmap must not change while this runs.
    bool SaveImage(BMessage* message, MImage* image);
    // Sets the file's MIME type to the one the translator lists for the
    // output format; nothing when it lists none.
    void SetFileType(BFile* file, int32 translator, uint32 type);

protected:
    // The common tail of both constructors.
    void FinishConstruct(const char* prefsName, bool constrain, bool statusBar);

private:
    MString FrameKey() const;

    MString mPrefsName;
    BMenuBar* mKeyBar;
    TStatusBar* mStatusBar;
    BFilePanel* mSaveImagePanel = nullptr;
    BFilePanel* mOpenPanel = nullptr;
    BFilePanel* mSavePanel = nullptr;
    BRefFilter* mOpenFilter = nullptr;
    BRefFilter* mSaveFilter = nullptr;
};

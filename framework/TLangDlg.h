// TLangDlg: the modal dialog that asks, on the first run, which language
// the program's texts should be in. It lists the language headers of the
// strings file in file order, preselects the first, and leaves the name
// of the language selected when it ends (OK, Enter, a double click or
// Escape) in ChosenLanguage(), or "English" when nothing was selected.
// Made and run by the application object on the main thread; its messages
// run on the dialog's own thread.

#pragma once

#include "framework/TSimpleDialog.h"

#include <vector>

class BListView;
class BStringItem;

// The language list's selection check, sent at construction and on every
// change of the selection.
inline constexpr uint32 kLanguageTick = four_char_code("tick");

class TLangDlg : public TSimpleDialog {
public:
    // path: the full path of the strings file.
    explicit TLangDlg(const char* path);
    ~TLangDlg() override;

    void MessageReceived(BMessage* message) override;
    void UpdateData(bool save) override;

    // The chosen language, valid after DoModal has returned.
    const char* ChosenLanguage() const { return mChosenLanguage; }
    BListView* LanguageList() const { return mLanguageList; }

    // Appends a language to the list; used while the file is read.
    void AddLanguage(const char* name);

private:
    char mChosenLanguage[256];
    BListView* mLanguageList;
    // The list's items, owned by the dialog.
    std::vector<BStringItem*> mItems;
};

#include "framework/detail/Panels.h"

#include "framework/TPreferences.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/Entry.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/Path.h"

namespace zevrin::framework {

void ShowPanel(BFilePanel*& panel, BRefFilter*& stored, file_panel_mode mode, const BMessenger& target,
    BRefFilter* filter, bool modal, const char* saveText)
{
    if (panel == nullptr) {
        stored = filter;
        BMessenger messenger(target);
        panel = new BFilePanel(mode, &messenger, nullptr, 0, false, nullptr, stored, modal, true);
    } else {
        delete filter;
    }
    const char* directory = nullptr;
    if (gPrefs != nullptr && gPrefs->GetString("gPanelDir", &directory) == B_OK)
        panel->SetPanelDirectory(directory);
    if (saveText != nullptr && mode == B_SAVE_PANEL)
        panel->SetSaveText(saveText);
    panel->Show();
}

void StorePanelDirectory(BFilePanel* panel)
{
    entry_ref ref;
    panel->GetPanelDirectory(&ref);
    BEntry entry(&ref, false);
    BPath path(&entry);
    if (gPrefs != nullptr && path.Path() != nullptr)
        gPrefs->SetString("gPanelDir", path.Path());
}

bool ClosePanel(BFilePanel*& panel, BRefFilter*& filter, const void* source)
{
    if (panel == nullptr || panel != source)
        return false;
    StorePanelDirectory(panel);
    delete panel;
    panel = nullptr;
    delete filter;
    filter = nullptr;
    return true;
}

bool TakePanelCancel(const BMessage* message, BFilePanel*& openPanel, BRefFilter*& openFilter, BFilePanel*& savePanel,
    BRefFilter*& saveFilter)
{
    if (message->what != B_CANCEL)
        return false;
    void* source = nullptr;
    if (message->FindPointer("source", &source) != B_OK)
        return true;
    ClosePanel(openPanel, openFilter, source);
    ClosePanel(savePanel, saveFilter, source);
    return true;
}

void FreePanels(BFilePanel*& openPanel, BFilePanel*& savePanel, BRefFilter*& openFilter, BRefFilter*& saveFilter)
{
    delete openPanel;
    delete savePanel;
    delete openFilter;
    delete saveFilter;
    openPanel = savePanel = nullptr;
    openFilter = saveFilter = nullptr;
}

}

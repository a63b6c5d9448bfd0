// The file panels that the application object and the window base own:
// each is a panel with the filter it was made with, made on the first
// request and discarded when it closes, its last directory then recorded
// program-wide under "gPanelDir" so that the next panel of any owner opens
// there. Used on the owner's own thread; gPrefs guards itself.

#pragma once

#include "platform/app/Messenger.h"

class BMessage;
#include "platform/storage/FilePanel.h"

namespace zevrin::framework {

// Makes the panel when there is none (sending to target, starting
// nowhere in particular, files only, one entry at a time, the platform's
// own messages, the filter, hidden when done) or else deletes filter,
// which the existing panel does not take; then moves the panel to the
// stored "gPanelDir", when there is one, puts saveText (when not null) in
// a save panel's name field, and shows it.
void ShowPanel(BFilePanel*& panel, BRefFilter*& stored, file_panel_mode mode, const BMessenger& target, BRefFilter* filter, bool modal,
    const char* saveText = nullptr);

// When source is the panel: stores the directory it shows under
// "gPanelDir", deletes it and its filter and sets both to null. Whether it
// was.
bool ClosePanel(BFilePanel*& panel, BRefFilter*& filter, const void* source);

// Handles a panel's B_CANCEL for an owner of an open and a save panel:
// ClosePanel for each with the message's "source"; a cancel without one
// does nothing. Whether the message was a B_CANCEL (and so is consumed).
bool TakePanelCancel(const BMessage* message, BFilePanel*& openPanel, BRefFilter*& openFilter, BFilePanel*& savePanel,
    BRefFilter*& saveFilter);

// Stores the directory the panel shows under "gPanelDir".
void StorePanelDirectory(BFilePanel* panel);

// Deletes the open and save panels and then their filters, those that
// exist, storing nothing, and sets all four to null.
void FreePanels(BFilePanel*& openPanel, BFilePanel*& savePanel, BRefFilter*& openFilter, BRefFilter*& saveFilter);

}

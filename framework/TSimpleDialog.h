// TSimpleDialog: the base of the program's modal dialogs. A caller shows
// the dialog with DoModal, which blocks until OK ('__ok') or Cancel
// ('cncl', also Escape) ends the dialog, and returns that code. The dialog
// is then hidden, not closed: the caller reads its data and closes it by
// posting B_QUIT_REQUESTED. Subclasses move their data in and out of their
// controls in UpdateData and may refuse an OK in ValidateData.
//
// DoModal runs on the caller's thread (never the dialog's own); every
// other operation runs on the dialog's thread. The deletion of the modal
// semaphore hands the result over: EndDialog writes the data and the
// result first, then deletes it.
//
// Lifecycle:
//   Constructed  hidden, semaphore -1, result 0; DoModal leaves it.
//   Running      inside DoModal: semaphore made, dialog shown, floating
//                application windows lowered; EndDialog leaves it.
//   Ended        data read back, result set, dialog hidden, semaphore
//                deleted; the caller's B_QUIT_REQUESTED leaves it.
//   Closed       the window's thread has ended and the window is gone.

#pragma once

#include "framework/TWindow.h"
#include "platform/kernel/OS.h"

// Dialog codes.
inline constexpr uint32 kDialogOk = four_char_code("__ok");
inline constexpr uint32 kDialogCancel = four_char_code("cncl");

class TSimpleDialog : public TWindow {
public:
    TSimpleDialog(float width, float height, const char* title, window_look look);
    ~TSimpleDialog() override;

    virtual uint32 DoModal();
    virtual void UpdateData(bool save);
    virtual bool ValidateData();
    virtual void EndDialog(uint32 code);

    void MessageReceived(BMessage* message) override;
    void DispatchMessage(BMessage* message, BHandler* target) override;
    // A quit request while the dialog runs (a window-manager close, or the
    // application being told to quit before its loop runs) ends it as
    // Escape does, so that the waiting caller is never left blocked; the
    // window stays for the caller to close.
    bool QuitRequested() override;

    // Whether a quit request, rather than OK or Cancel, ended the dialog.
    bool EndedByQuitRequest() const { return mEndedByQuit; }

private:
    sem_id mModalSem;
    uint32 mResult;
    bool mRunning;
    bool mEndedByQuit;
};

// Blocks the calling thread until the semaphore has been deleted. A
// window's thread keeps its window drawn meanwhile, at most every 0.05 s.
void WaitForDelete(sem_id sem);

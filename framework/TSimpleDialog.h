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
// result first, then deletes it. A dialog that goes away while DoModal
// waits (Quit, from any thread) deletes the semaphore as it is torn down,
// and DoModal returns the Escape result, kDialogCancel, without touching
// the dialog again. DoModal locks each of the application's windows while
// it reads and changes its feel; a window that has gone fails to lock and
// is left alone.
//
// Lifecycle:
//   Constructed  hidden, semaphore -1, result 0; DoModal leaves it.
//   Running      inside DoModal: semaphore made, dialog shown, floating
//                application windows lowered; EndDialog leaves it.
//   Ended        data read back, result set, dialog hidden, semaphore
//                deleted; the caller's B_QUIT_REQUESTED leaves it.
//   Closed       the window's thread has ended and the window is gone
//                (from Running too: the caller then gets kDialogCancel).

#pragma once

#include "framework/TWindow.h"
#include "platform/kernel/OS.h"

#include <atomic>
#include <memory>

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

protected:
    // A dialog torn down while DoModal waits ends the wait with
    // kDialogCancel.
    void TearDown() override;

private:
    // Ends a running DoModal's wait with the code.
    void HandOver(uint32 code);

    sem_id mModalSem;
    uint32 mResult;
    bool mRunning;
    bool mEndedByQuit;
    // The result as DoModal reads it, which it keeps alive itself: the
    // dialog may be gone by the time the wait ends.
    std::shared_ptr<std::atomic<uint32>> mHandOver;
};

// Blocks the calling thread until the semaphore has been deleted. A
// window's thread keeps its window drawn meanwhile, at most every 0.05 s.
void WaitForDelete(sem_id sem);

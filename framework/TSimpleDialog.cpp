#include "framework/TSimpleDialog.h"

#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/kernel/Errors.h"

#include <vector>

TSimpleDialog::TSimpleDialog(float width, float height, const char* title, window_look look)
    : TWindow(nullptr, false, BRect(0, 0, width, height), title, look, B_MODAL_APP_WINDOW_FEEL,
        B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE, false, B_CURRENT_WORKSPACE)
    , mModalSem(-1)
    , mResult(0)
    , mRunning(false)
    , mEndedByQuit(false)
{
}

TSimpleDialog::~TSimpleDialog() = default;

uint32 TSimpleDialog::DoModal()
{
    // Floating application windows would stay above the dialog: lower
    // them to normal for as long as it runs.
    struct Lowered {
        BWindow* window;
        window_feel feel;
    };
    std::vector<Lowered> lowered;
    if (be_app != nullptr) {
        int32 count = be_app->CountWindows();
        for (int32 i = 0; i < count; i++) {
            BWindow* window = be_app->WindowAt(i);
            if (window == nullptr || window == this)
                continue;
            window_feel feel = window->Feel();
            if (feel == B_FLOATING_APP_WINDOW_FEEL) {
                window->SetFeel(B_NORMAL_WINDOW_FEEL);
                lowered.push_back({ window, feel });
            }
        }
    }

    sem_id sem = create_sem(0, "ModalSem");
    if (Lock()) {
        mModalSem = sem;
        mRunning = sem >= 0;
        UpdateData(false);
        CenterWindow();
        Unlock();
    }
    if (sem < 0) {
        // Without a semaphore there is nothing to wait on; the dialog is
        // not shown and its result stays as it is.
        return mResult;
    }
    Show();
    WaitForDelete(sem);
    // EndDialog writes the result with the window locked; a second
    // EndDialog may still be writing it, so it is read under the lock.
    uint32 result = 0;
    if (Lock()) {
        result = mResult;
        Unlock();
    }

    // A lowered window that has gone meanwhile must not be touched: only
    // windows the application still has get their feel back.
    for (const Lowered& entry : lowered) {
        if (be_app == nullptr)
            break;
        int32 count = be_app->CountWindows();
        for (int32 i = 0; i < count; i++) {
            if (be_app->WindowAt(i) == entry.window) {
                entry.window->SetFeel(entry.feel);
                break;
            }
        }
    }
    return result;
}

void TSimpleDialog::UpdateData(bool)
{
}

bool TSimpleDialog::ValidateData()
{
    return true;
}

void TSimpleDialog::EndDialog(uint32 code)
{
    UpdateData(true);
    mResult = code;
    mRunning = false;
    Hide();
    // A second EndDialog deletes a semaphore that is already gone; that
    // failure is harmless and ignored.
    delete_sem(mModalSem);
}

void TSimpleDialog::MessageReceived(BMessage* message)
{
    switch (message->what) {
    case kDialogOk:
        if (ValidateData())
            EndDialog(kDialogOk);
        break;
    case kDialogCancel:
        EndDialog(kDialogCancel);
        break;
    default:
        TWindow::MessageReceived(message);
        break;
    }
}

void TSimpleDialog::DispatchMessage(BMessage* message, BHandler* target)
{
    if (message->what == B_KEY_DOWN) {
        int8 byte = 0;
        if (message->FindInt8("byte", &byte) == B_OK && byte == B_ESCAPE) {
            PostMessage(kDialogCancel);
            return;
        }
    }
    TWindow::DispatchMessage(message, target);
}

bool TSimpleDialog::QuitRequested()
{
    if (mRunning) {
        mEndedByQuit = true;
        EndDialog(kDialogCancel);
        return false;
    }
    return TWindow::QuitRequested();
}

void WaitForDelete(sem_id sem)
{
    BWindow* window = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr)));
    if (window != nullptr) {
        do {
            window->UpdateIfNeeded();
        } while (acquire_sem_etc(sem, 1, B_TIMEOUT, 50000) != B_BAD_SEM_ID);
    } else {
        while (acquire_sem(sem) != B_BAD_SEM_ID) {
        }
    }
}

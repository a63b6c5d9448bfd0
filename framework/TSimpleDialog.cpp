#include "framework/TSimpleDialog.h"

#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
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

TSimpleDialog::~TSimpleDialog()
{
    HandOver(kDialogCancel);
}

uint32 TSimpleDialog::DoModal()
{
    // Floating application windows would stay above the dialog: lower
    // them to normal for as long as it runs. Each window is locked, through
    // a messenger that never touches a window that is gone, while its feel
    // is read and changed: one closing meanwhile is either still whole or
    // fails to lock.
    struct Lowered {
        BMessenger messenger;
        BWindow* window;
        window_feel feel;
    };
    std::vector<Lowered> lowered;
    if (be_app != nullptr) {
        int32 count = be_app->CountWindows();
        for (int32 i = 0; i < count; i++) {
            BWindow* window = be_app->WindowAt(i);
            BMessenger messenger(nullptr, window);
            if (window == nullptr || window == this || !messenger.LockTarget())
                continue;
            window_feel feel = window->Feel();
            if (feel == B_FLOATING_APP_WINDOW_FEEL) {
                window->SetFeel(B_NORMAL_WINDOW_FEEL);
                lowered.push_back({ messenger, window, feel });
            }
            window->Unlock();
        }
    }

    sem_id sem = create_sem(0, "ModalSem");
    auto handOver = std::make_shared<std::atomic<uint32>>(kDialogCancel);
    uint32 result = kDialogCancel;
    bool shown = false;
    if (Lock()) {
        mModalSem = sem;
        mRunning = sem >= 0;
        if (mRunning)
            mHandOver = handOver;
        else
            // Without a semaphore there is nothing to wait on; the dialog
            // is not shown and its result stays as it is.
            result = mResult;
        UpdateData(false);
        CenterWindow();
        Unlock();
        shown = sem >= 0;
    }
    if (shown) {
        Show();
        WaitForDelete(sem);
        result = handOver->load();
    } else if (sem >= 0) {
        delete_sem(sem);
    }

    // A lowered window that has gone meanwhile fails to lock and is not
    // touched.
    for (const Lowered& entry : lowered) {
        if (entry.messenger.LockTarget()) {
            entry.window->SetFeel(entry.feel);
            entry.window->Unlock();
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
    Hide();
    // A second EndDialog deletes a semaphore that is already gone; that
    // failure is harmless and ignored.
    HandOver(code);
    delete_sem(mModalSem);
}

void TSimpleDialog::HandOver(uint32 code)
{
    mRunning = false;
    if (mHandOver == nullptr)
        return;
    mHandOver->store(code);
    mHandOver.reset();
    delete_sem(mModalSem);
}

void TSimpleDialog::TearDown()
{
    HandOver(kDialogCancel);
    TWindow::TearDown();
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

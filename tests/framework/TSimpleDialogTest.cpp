#include "framework/TSimpleDialog.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/interface/View.h"
#include "tests/platform/interface/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

using zevrin::display::InputEvent;
using zevrin::test::Blocking;

namespace {

// Logs the keys that reach it.
class KeyView : public BView {
public:
    KeyView(BRect frame, std::vector<std::string>* keys, std::mutex* lock)
        : BView(frame, "keys", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE)
        , mKeys(keys)
        , mLock(lock)
    {
    }

    void KeyDown(const char* bytes, int32 numBytes) override
    {
        std::lock_guard<std::mutex> guard(*mLock);
        mKeys->push_back(std::string(bytes, size_t(numBytes)));
    }

private:
    std::vector<std::string>* mKeys;
    std::mutex* mLock;
};

// Counts its UpdateData calls and refuses OK while told to.
class TestDialog : public TSimpleDialog {
public:
    TestDialog()
        : TSimpleDialog(160, 90, "Test dialog", B_TITLED_WINDOW_LOOK)
    {
        mView = new KeyView(Bounds(), &mKeys, &mKeysLock);
        AddChild(mView);
        mView->MakeFocus(true);
    }

    void UpdateData(bool save) override
    {
        std::lock_guard<std::mutex> guard(mKeysLock);
        mUpdates += save ? "S" : "L";
    }

    bool ValidateData() override
    {
        mValidations++;
        return mAccept.load();
    }

    std::string Updates()
    {
        std::lock_guard<std::mutex> guard(mKeysLock);
        return mUpdates;
    }

    std::vector<std::string> Keys()
    {
        std::lock_guard<std::mutex> guard(mKeysLock);
        return mKeys;
    }

    std::atomic<bool> mAccept { true };
    std::atomic<int> mValidations { 0 };

private:
    KeyView* mView;
    std::mutex mKeysLock;
    std::vector<std::string> mKeys;
    std::string mUpdates;
};

void Close(BWindow* window)
{
    window->PostMessage(B_QUIT_REQUESTED);
}

} // namespace

TEST(TSimpleDialog, IsAHiddenModalWindowUntilDoModal)
{
    TestDialog* dialog = new TestDialog();
    EXPECT_TRUE(dialog->IsHidden());
    EXPECT_EQ(dialog->Feel(), B_MODAL_APP_WINDOW_FEEL);
    const uint32 flags = B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE;
    EXPECT_EQ(dialog->Flags() & flags, flags);
    EXPECT_EQ(dialog->Frame().Width(), 160);
    EXPECT_EQ(dialog->Frame().Height(), 90);
    EXPECT_EQ(dialog->Updates(), "");
    if (dialog->Lock())
        dialog->Quit();
}

TEST(TSimpleDialog, EscapeCancelsAndOtherKeysReachTheDialog)
{
    TestDialog* dialog = new TestDialog();
    Blocking<uint32> modal([dialog] { return dialog->DoModal(); });
    ASSERT_TRUE(zevrin::test::WaitShown(dialog));
    EXPECT_EQ(dialog->Updates(), "L") << "DoModal shows the data first";

    // Enter and a letter go to the focus view; a key-down without a
    // "byte" field is dispatched too. None ends the dialog.
    zevrin::test::PressKey(dialog, InputEvent::Key::Enter);
    zevrin::test::PressKey(dialog, InputEvent::Key::Character, "a");
    ASSERT_EQ(zevrin::display::SyncWindow(dialog), B_OK);
    BMessage noByte(B_KEY_DOWN);
    noByte.AddString("bytes", "b");
    dialog->PostMessage(&noByte);
    ASSERT_EQ(zevrin::display::SyncWindow(dialog), B_OK);
    EXPECT_EQ(dialog->Keys(), (std::vector<std::string> { "\n", "a", "b" }));
    EXPECT_TRUE(modal.StillBlocked());
    EXPECT_FALSE(dialog->IsHidden());

    zevrin::test::PressKey(dialog, InputEvent::Key::Escape);
    uint32 code = 0;
    ASSERT_TRUE(modal.Wait(&code));
    EXPECT_EQ(code, kDialogCancel);
    EXPECT_EQ(dialog->Updates(), "LS") << "Cancel reads the controls back too";
    EXPECT_TRUE(dialog->IsHidden()) << "ended, the dialog is hidden, not closed";
    EXPECT_EQ(dialog->Keys().size(), 3u) << "Escape is not dispatched";
    Close(dialog);
}

TEST(TSimpleDialog, ARefusedOkKeepsTheCallerWaiting)
{
    TestDialog* dialog = new TestDialog();
    dialog->mAccept = false;
    Blocking<uint32> modal([dialog] { return dialog->DoModal(); });
    ASSERT_TRUE(zevrin::test::WaitShown(dialog));
    dialog->PostMessage(kDialogOk);
    ASSERT_EQ(zevrin::display::SyncWindow(dialog), B_OK);
    EXPECT_EQ(dialog->mValidations.load(), 1);
    EXPECT_TRUE(modal.StillBlocked());
    EXPECT_FALSE(dialog->IsHidden());
    EXPECT_EQ(dialog->Updates(), "L");

    dialog->mAccept = true;
    dialog->PostMessage(kDialogOk);
    uint32 code = 0;
    ASSERT_TRUE(modal.Wait(&code));
    EXPECT_EQ(code, kDialogOk);
    EXPECT_EQ(dialog->Updates(), "LS");
    Close(dialog);
}

TEST(TSimpleDialog, CancelMessageAndASecondEndDialog)
{
    TestDialog* dialog = new TestDialog();
    Blocking<uint32> modal([dialog] { return dialog->DoModal(); });
    ASSERT_TRUE(zevrin::test::WaitShown(dialog));
    // Cancel twice before the dialog hides: the second end reads the
    // controls again and deletes a semaphore that is gone, harmlessly.
    dialog->PostMessage(kDialogCancel);
    dialog->PostMessage(kDialogCancel);
    uint32 code = 0;
    ASSERT_TRUE(modal.Wait(&code));
    EXPECT_EQ(code, kDialogCancel);
    ASSERT_EQ(zevrin::display::SyncWindow(dialog), B_OK);
    EXPECT_EQ(dialog->Updates(), "LSS");
    Close(dialog);
}

// A quit request (a window manager's close, a SIGTERM before the loop)
// ends a running dialog the way Escape does and leaves the window.
TEST(TSimpleDialog, AQuitRequestEndsTheDialogLikeEscape)
{
    TestDialog* dialog = new TestDialog();
    Blocking<uint32> modal([dialog] { return dialog->DoModal(); });
    ASSERT_TRUE(zevrin::test::WaitShown(dialog));
    dialog->PostMessage(B_QUIT_REQUESTED);
    uint32 code = 0;
    ASSERT_TRUE(modal.Wait(&code));
    EXPECT_EQ(code, kDialogCancel);
    EXPECT_TRUE(dialog->EndedByQuitRequest());
    ASSERT_TRUE(dialog->Lock()) << "the window stays for its caller";
    dialog->Unlock();
    Close(dialog);
}

// A dialog that goes away while DoModal waits (Quit from another thread,
// or from its own) ends the wait with the Escape result, however often it
// happens.
TEST(TSimpleDialog, ADialogEndedByQuitEndsTheWaitWithCancel)
{
    enum class Way { QuitFromAnotherThread,
        QuitOnItsOwnThread };
    struct Case {
        const char* name;
        Way way;
    };
    // clang-format off
    const Case cases[] = {
        { "Quit from another thread, locked", Way::QuitFromAnotherThread },
        { "Quit on the dialog's own thread", Way::QuitOnItsOwnThread },
    };
    // clang-format on
    constexpr uint32 kQuitNow = four_char_code("quit");
    class QuittingDialog : public TestDialog {
    public:
        void MessageReceived(BMessage* message) override
        {
            if (message->what == four_char_code("quit"))
                Quit();
            else
                TestDialog::MessageReceived(message);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int32 round = 0; round < 20; round++) {
            SCOPED_TRACE(round);
            QuittingDialog* dialog = new QuittingDialog();
            BMessenger messenger(dialog);
            Blocking<uint32> modal([dialog] { return dialog->DoModal(); });
            ASSERT_TRUE(zevrin::test::WaitShown(dialog));
            if (c.way == Way::QuitFromAnotherThread) {
                ASSERT_TRUE(dialog->Lock());
                dialog->Quit();
            } else {
                dialog->PostMessage(kQuitNow);
            }
            uint32 code = 0;
            ASSERT_TRUE(modal.Wait(&code)) << "DoModal still waits for a dialog that is gone";
            EXPECT_EQ(code, kDialogCancel);
            EXPECT_TRUE(zevrin::test::WaitFor([&] { return !messenger.IsValid(); })) << "the dialog is gone";
        }
    }
}

// As at start-up: the application exists, its loop does not run yet, and
// DoModal waits on the main thread.
TEST(TSimpleDialog, FloatingWindowsAreLoweredWhileTheDialogRuns)
{
    BApplication application("application/x-vnd.zevrin-dialog-test");
    ASSERT_EQ(application.InitCheck(), B_OK);
    BWindow* floating = new BWindow(BRect(10, 10, 60, 60), "floating", B_FLOATING_WINDOW_LOOK,
        B_FLOATING_APP_WINDOW_FEEL, 0);
    BWindow* subset = new BWindow(BRect(70, 10, 120, 60), "subset", B_FLOATING_WINDOW_LOOK,
        B_FLOATING_SUBSET_WINDOW_FEEL, 0);
    BWindow* normal = new BWindow(BRect(130, 10, 180, 60), "normal", B_TITLED_WINDOW_LOOK,
        B_NORMAL_WINDOW_FEEL, 0);
    floating->Show();
    subset->Show();
    normal->Show();
    ASSERT_TRUE(zevrin::test::WaitShown(floating));

    TestDialog* dialog = new TestDialog();
    std::atomic<int> feelWhileUp { -1 };
    std::atomic<int> subsetWhileUp { -1 };
    std::thread driver([&] {
        if (!zevrin::test::WaitShown(dialog))
            return;
        feelWhileUp = int(floating->Feel());
        subsetWhileUp = int(subset->Feel());
        zevrin::test::PressKey(dialog, InputEvent::Key::Escape);
    });
    uint32 code = dialog->DoModal();
    driver.join();
    EXPECT_EQ(code, kDialogCancel);
    EXPECT_EQ(feelWhileUp.load(), int(B_NORMAL_WINDOW_FEEL));
    EXPECT_EQ(subsetWhileUp.load(), int(B_FLOATING_SUBSET_WINDOW_FEEL)) << "other feels are never touched";
    EXPECT_EQ(floating->Feel(), B_FLOATING_APP_WINDOW_FEEL) << "given back after DoModal";
    EXPECT_EQ(normal->Feel(), B_NORMAL_WINDOW_FEEL);
    EXPECT_EQ(dialog->Feel(), B_MODAL_APP_WINDOW_FEEL);

    for (BWindow* window : { static_cast<BWindow*>(dialog), floating, subset, normal }) {
        if (window->Lock())
            window->Quit();
    }
}

// A floating window that closes while the dialog is up is not touched
// when the dialog ends.
TEST(TSimpleDialog, AFloatingWindowClosedMeanwhileIsLeftAlone)
{
    BApplication application("application/x-vnd.zevrin-dialog-test");
    ASSERT_EQ(application.InitCheck(), B_OK);
    BWindow* floating = new BWindow(BRect(10, 10, 60, 60), "floating", B_FLOATING_WINDOW_LOOK,
        B_FLOATING_APP_WINDOW_FEEL, 0);
    floating->Show();
    ASSERT_TRUE(zevrin::test::WaitShown(floating));
    TestDialog* dialog = new TestDialog();
    std::thread driver([&] {
        if (!zevrin::test::WaitShown(dialog))
            return;
        if (floating->Lock())
            floating->Quit();
        zevrin::test::PressKey(dialog, InputEvent::Key::Escape);
    });
    EXPECT_EQ(dialog->DoModal(), kDialogCancel);
    driver.join();
    if (dialog->Lock())
        dialog->Quit();
}

// A window's thread that waits keeps its window drawn and wakes when the
// semaphore is deleted; so does any other thread.
TEST(TSimpleDialog, WaitForDeleteReturnsOnceTheSemaphoreIsGone)
{
    class WaitingWindow : public BWindow {
    public:
        WaitingWindow()
            : BWindow(BRect(0, 0, 40, 40), "waiting", B_TITLED_WINDOW, 0)
        {
        }
        void MessageReceived(BMessage* message) override
        {
            if (message->what != four_char_code("wait")) {
                BWindow::MessageReceived(message);
                return;
            }
            int32 sem = -1;
            message->FindInt32("sem", &sem);
            mWaiting = true;
            WaitForDelete(sem);
            mWoken = true;
        }
        std::atomic<bool> mWaiting { false };
        std::atomic<bool> mWoken { false };
    };

    WaitingWindow* window = new WaitingWindow();
    window->Show();
    ASSERT_TRUE(zevrin::test::WaitShown(window));
    sem_id sem = create_sem(0, "test");
    ASSERT_GE(sem, 0);
    BMessage wait(four_char_code("wait"));
    wait.AddInt32("sem", sem);
    window->PostMessage(&wait);
    ASSERT_TRUE(zevrin::test::WaitFor([&] { return window->mWaiting.load(); }));
    // A release is no signal: only the deletion ends the wait.
    release_sem(sem);
    snooze(100000);
    EXPECT_FALSE(window->mWoken.load());
    delete_sem(sem);
    ASSERT_TRUE(zevrin::test::WaitFor([&] { return window->mWoken.load(); }));
    if (window->Lock())
        window->Quit();

    sem_id plain = create_sem(0, "plain");
    Blocking<bool> waiter([plain] {
        WaitForDelete(plain);
        return true;
    });
    release_sem(plain);
    EXPECT_TRUE(waiter.StillBlocked());
    delete_sem(plain);
    bool woke = false;
    ASSERT_TRUE(waiter.Wait(&woke));
}

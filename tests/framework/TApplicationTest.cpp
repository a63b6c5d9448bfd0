#include "framework/TApplication.h"
#include "framework/TLangDlg.h"
#include "framework/TPreferences.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/interface/ListView.h"
#include "tests/framework/ProgramDirFixture.h"
#include "tests/platform/interface/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using zevrin::display::InputEvent;

namespace {

constexpr char kSignature[] = "application/x-vnd.zevrin-tapplication-test";
constexpr char kSettings[] = "TApplicationTest_settings";

const char kStrings[] = "-1 \"English\"\n"
                        "1 \"Open\"\n"
                        "2 \"Quit\"\n"
                        "-1 \"Deutsch\"\n"
                        "1 \"Öffnen\"\n";

// Records what it finds once the loop runs, then quits.
class TestApplication : public TApplication {
public:
    TestApplication()
        : TApplication(kSignature, kSettings)
    {
    }

    void ReadyToRun() override
    {
        mReady++;
        // A dialog that has just been told to close may still be on its
        // way out; any other window would be a fault.
        int32 windows = 0;
        for (int32 i = 0; i < CountWindows(); i++)
            windows += dynamic_cast<TLangDlg*>(WindowAt(i)) == nullptr;
        mOtherWindows = windows;
        PostMessage(B_QUIT_REQUESTED);
    }

    int mReady = 0;
    int32 mOtherWindows = -1;
};

// Watches for the language dialog from a thread of its own while the main
// thread sits in Run, and answers it with the given keys.
class DialogAnswer {
public:
    explicit DialogAnswer(std::function<void(TLangDlg*)> answer)
        : mThread([this, answer] {
            TLangDlg* dialog = nullptr;
            bool found = zevrin::test::WaitFor([&] {
                if (be_app == nullptr || mStop)
                    return mStop.load();
                for (int32 i = 0; i < be_app->CountWindows(); i++) {
                    if (auto* each = dynamic_cast<TLangDlg*>(be_app->WindowAt(i)))
                        dialog = each;
                }
                return dialog != nullptr && zevrin::test::WaitShown(dialog);
            });
            if (found && dialog != nullptr) {
                mSeen = true;
                answer(dialog);
            }
        })
    {
    }

    ~DialogAnswer()
    {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
    }

    // Stops watching; whether a dialog was seen.
    bool Seen()
    {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
        return mSeen;
    }

private:
    std::atomic<bool> mStop { false };
    std::atomic<bool> mSeen { false };
    std::thread mThread;
};

std::string StoredLanguage()
{
    const char* language = nullptr;
    if (gPrefs == nullptr || gPrefs->GetString("language", &language) != B_OK)
        return "<none>";
    return language;
}

// Runs the application while watching for the dialog; whether it asked.
bool RunAnswering(TestApplication& application, std::function<void(TLangDlg*)> answer)
{
    DialogAnswer watcher(std::move(answer));
    application.Run();
    return watcher.Seen();
}

void PressEnter(TLangDlg* dialog)
{
    zevrin::test::PressKey(dialog, InputEvent::Key::Enter);
}

class TApplicationTest : public zevrin::test::ProgramDirFixture {
};

} // namespace

TEST_F(TApplicationTest, FirstRunAsksLaterRunsLoadTheStoredLanguage)
{
    WriteStrings(kStrings);
    {
        TestApplication application;
        ASSERT_EQ(application.InitCheck(), B_OK);
        EXPECT_EQ(gApp, &application);
        ASSERT_NE(gPrefs, nullptr);
        EXPECT_TRUE(RunAnswering(application, [](TLangDlg* dialog) {
            zevrin::test::PressKey(dialog, InputEvent::Key::Down);
            zevrin::test::PressKey(dialog, InputEvent::Key::Enter);
        }));
        EXPECT_EQ(application.mReady, 1);
        EXPECT_EQ(application.mOtherWindows, 0);
        EXPECT_EQ(StoredLanguage(), "Deutsch");
        EXPECT_STREQ(application.GetString(1).GetBuffer(), "Öffnen");
        EXPECT_STREQ(application.GetString(2).GetBuffer(), "Quit");
    }
    EXPECT_EQ(gApp, nullptr);
    EXPECT_EQ(gPrefs, nullptr);
    ASSERT_TRUE(std::filesystem::exists(SettingsPath(kSettings))) << "the destructor saves the settings";

    // The next run loads the stored language without asking.
    {
        TestApplication application;
        EXPECT_FALSE(RunAnswering(application, PressEnter));
        EXPECT_EQ(application.mReady, 1);
        EXPECT_EQ(application.mOtherWindows, 0);
        EXPECT_STREQ(application.GetString(1).GetBuffer(), "Öffnen");
    }

    // Without the settings file the question comes back; Escape chooses
    // the selected language as OK does.
    std::filesystem::remove(SettingsPath(kSettings));
    {
        TestApplication application;
        EXPECT_TRUE(RunAnswering(application, [](TLangDlg* dialog) { zevrin::test::PressKey(dialog, InputEvent::Key::Escape); }));
        EXPECT_EQ(StoredLanguage(), "English");
        EXPECT_STREQ(application.GetString(1).GetBuffer(), "Open");
    }
}

TEST_F(TApplicationTest, WithoutAStringsFileNothingIsAskedUntilTheFileExists)
{
    {
        TestApplication application;
        EXPECT_FALSE(RunAnswering(application, PressEnter));
        EXPECT_EQ(application.mReady, 1);
        EXPECT_EQ(application.mOtherWindows, 0);
        EXPECT_EQ(StoredLanguage(), "<none>");
        EXPECT_STREQ(application.GetString(1).GetBuffer(), "");
    }
    WriteStrings(kStrings);
    {
        TestApplication application;
        EXPECT_TRUE(RunAnswering(application, PressEnter));
        EXPECT_EQ(StoredLanguage(), "English");
        EXPECT_STREQ(application.GetString(1).GetBuffer(), "Open");
    }
}

TEST_F(TApplicationTest, AStoredLanguageWithoutASectionGivesEnglishWithoutAsking)
{
    WriteStrings(kStrings);
    {
        TestApplication application;
        ASSERT_EQ(gPrefs->SetString("language", "Klingon"), B_OK);
    }
    TestApplication application;
    EXPECT_FALSE(RunAnswering(application, PressEnter));
    EXPECT_EQ(StoredLanguage(), "Klingon");
    EXPECT_STREQ(application.GetString(1).GetBuffer(), "Open");
}

// A quit request (SIGTERM) while the question is up ends the dialog as
// Escape does: the choice is stored and the program quits instead of
// running its loop.
TEST_F(TApplicationTest, TerminationWhileAskingStoresTheChoiceAndQuits)
{
    WriteStrings(kStrings);
    {
        TestApplication application;
        EXPECT_TRUE(RunAnswering(application, [](TLangDlg* dialog) {
            zevrin::test::PressKey(dialog, InputEvent::Key::Down);
            // The selection must have moved before the signal comes.
            zevrin::test::WaitFor([dialog] {
                if (!dialog->Lock())
                    return false;
                int32 selected = dialog->LanguageList()->CurrentSelection();
                dialog->Unlock();
                return selected == 1;
            });
            kill(getpid(), SIGTERM);
        }));
        EXPECT_EQ(application.mReady, 0) << "the loop must not run";
        EXPECT_EQ(StoredLanguage(), "Deutsch");
    }
    ASSERT_TRUE(std::filesystem::exists(SettingsPath(kSettings)));
    TestApplication application;
    application.Run();
    EXPECT_EQ(application.mReady, 1);
    EXPECT_STREQ(application.GetString(1).GetBuffer(), "Öffnen");
}

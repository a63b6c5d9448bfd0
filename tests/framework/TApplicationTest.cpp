#include "framework/TApplication.h"
#include "framework/TLangDlg.h"
#include "framework/TPreferences.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/interface/ListItem.h"
#include "platform/interface/ListView.h"
#include "tests/framework/ProgramDirFixture.h"
#include "tests/platform/interface/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// Under a program directory of 300 characters the strings file is found by
// every reader of it: the first run offers each language of the file, and
// the chosen language's texts load. The program directory is where the
// running executable lies, so the test runs itself again from a link (or
// copy) of its executable in such a directory, with only this test chosen.
TEST_F(TApplicationTest, WithoutADisplayAProgramThatShowsNothingStillRuns)
{
    // The application object starts the display early, on its own thread;
    // without one, only a program that goes on to show something ends.
    // The child is forked as it is, holding the fixture's lock, and has no
    // strings file: no dialog.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            int ready = 0;
            {
                TestApplication application;
                application.Run();
                ready = application.mReady;
            }
            std::exit(ready == 1 ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(TApplicationTest, AProgramDirectoryOf300CharactersFindsItsStrings)
{
    const size_t kDirectoryLength = 300;
    const char kChildVariable[] = "ZEVRIN_LONG_PROGRAM_DIRECTORY";
    if (getenv(kChildVariable) != nullptr) {
        // A hang here ends the child, which the parent reports.
        alarm(100);
        ASSERT_EQ(mProgramDir.string().size(), kDirectoryLength);
        WriteStrings("-1 \"English\"\n1 \"Open\"\n2 \"Quit\"\n"
                     "-1 \"Deutsch\"\n1 \"\xc3\x96\x66\x66nen\"\n"
                     "-1 \"Fran\xc3\xa7\x61is\"\n1 \"Ouvrir\"\n");
        std::vector<std::string> offered;
        {
            TestApplication application;
            EXPECT_TRUE(RunAnswering(application, [&offered](TLangDlg* dialog) {
                if (dialog->Lock()) {
                    BListView* list = dialog->LanguageList();
                    for (int32 i = 0; i < list->CountItems(); i++)
                        offered.push_back(static_cast<BStringItem*>(list->ItemAt(i))->Text());
                    dialog->Unlock();
                }
                zevrin::test::PressKey(dialog, InputEvent::Key::Down);
                zevrin::test::PressKey(dialog, InputEvent::Key::Down);
                zevrin::test::PressKey(dialog, InputEvent::Key::Enter);
            }));
            EXPECT_EQ(offered, (std::vector<std::string> { "English", "Deutsch", "Fran\xc3\xa7\x61is" }));
            EXPECT_EQ(StoredLanguage(), "Fran\xc3\xa7\x61is");
            EXPECT_STREQ(application.GetString(1).GetBuffer(), "Ouvrir");
            EXPECT_STREQ(application.GetString(2).GetBuffer(), "Quit");
        }
        return;
    }

    std::filesystem::path directory = mProgramDir / ("long-" + std::to_string(getpid()));
    std::filesystem::path top = directory;
    while (directory.string().size() < kDirectoryLength) {
        size_t left = kDirectoryLength - directory.string().size() - 1;
        directory /= std::string(std::min<size_t>(left, 200), 'd');
    }
    ASSERT_EQ(directory.string().size(), kDirectoryLength);
    std::filesystem::create_directories(directory);
    struct RemoveTree {
        std::filesystem::path path;
        ~RemoveTree()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removeTree { top };

    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::filesystem::path program = directory / self.filename();
    std::error_code error;
    std::filesystem::create_hard_link(self, program, error);
    if (error)
        std::filesystem::copy_file(self, program, error);
    ASSERT_FALSE(error) << error.message();

    std::string filter = "--gtest_filter=" + std::string(testing::UnitTest::GetInstance()->current_test_suite()->name())
        + "." + testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string programText = program.string();
    char* arguments[] = { programText.data(), filter.data(), nullptr };
    std::vector<std::string> environment;
    for (char** each = environ; *each != nullptr; each++)
        environment.emplace_back(*each);
    environment.push_back(std::string(kChildVariable) + "=1");
    std::vector<char*> environmentPointers;
    for (std::string& each : environment)
        environmentPointers.push_back(each.data());
    environmentPointers.push_back(nullptr);
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, programText.c_str(), nullptr, nullptr, arguments, environmentPointers.data()), 0);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    ASSERT_EQ(waited, child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the run from the long program directory failed (status " << status << "); its output is above";
}

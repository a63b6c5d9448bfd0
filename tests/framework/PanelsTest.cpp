/*
 * Opens the file panels of a window and of an application and checks how many exist, where they
 * start, what they store in the gPanelDir preference and when they and their filters are freed.
 * Panels are windows with threads of their own, so the tests drive them with key presses and
 * posted messages and then poll with WaitFor. A filter that counts its destructions is the
 * evidence that a panel, or a refused request, was cleaned up. The global gPrefs has to be set
 * before a panel opens, and the application object has to outlive the windows.
 */
#include "framework/TApplication.h"
#include "framework/TPreferences.h"
#include "framework/TWindow.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/interface/TextControl.h"
#include "platform/interface/TextView.h"
#include "platform/kernel/Autolock.h"
#include "platform/storage/FilePanel.h"
#include "platform/translation/TranslationUtils.h"
#include "tests/platform/ScopedEnvironment.h"
#include "tests/platform/interface/ControlTestSupport.h"
#include "tests/platform/storage/TempDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using zevrin::display::InputEvent;
using zevrin::test::WaitFor;

namespace {

// Atomic because filters may be deleted on a window's thread while the test's thread polls the
// count.
std::atomic<int> sFiltersFreed { 0 };

// Lets each entry through; it exists only to make its destruction visible.
class CountingFilter : public BRefFilter {
public:
    ~CountingFilter() override { sFiltersFreed++; }
    bool Filter(const entry_ref*, BNode*, struct stat*, const char*) override { return true; }
};

std::string StoredPanelDir()
{
    const char* directory = nullptr;
    if (gPrefs == nullptr || gPrefs->GetString("gPanelDir", &directory) != B_OK)
        return "<none>";
    return directory;
}

// The first window of the application with the title (the panels' are
// "Open" and "Save", and no other window here has those), and how many
// there are. Titles are read without the lock: a panel may still be under
// construction on another thread.
BWindow* FindPanel(const char* title, int32* count = nullptr)
{
    BWindow* found = nullptr;
    int32 panels = 0;
    for (int32 i = 0; i < be_app->CountWindows(); i++) {
        BWindow* window = be_app->WindowAt(i);
        // A window may go away between CountWindows and WindowAt, so a null entry is skipped.
        if (window == nullptr || std::string(window->Title()) != title)
            continue;
        panels++;
        // Keeps the first match but goes on counting, so that a second panel with the same title
        // is noticed.
        found = found != nullptr ? found : window;
    }
    if (count != nullptr)
        *count = panels;
    return found;
}

int32 CountPanels(const char* title)
{
    int32 count = 0;
    FindPanel(title, &count);
    return count;
}

// Locks the panel, since its views belong to another thread. The panel must still exist, so
// callers use it only before they have closed it.
std::string ShownDirectory(BWindow* panel)
{
    BAutolock lock(panel);
    return static_cast<BTextControl*>(panel->FindView("location"))->Text();
}

// Settings, home and a second directory of the test's own.
class PanelsTest : public testing::Test {
protected:
    PanelsTest()
        : mConfigEnv("XDG_CONFIG_HOME", mConfig.Path().c_str())
        , mHomeEnv("HOME", mHome.Path().c_str())
    {
        // The counter is shared by all tests of the program, so each fixture starts it again at
        // zero.
        sFiltersFreed = 0;
        std::filesystem::create_directory(mHome / "elsewhere");
    }

    // The order of these members matters: the environment objects are initialised from the
    // directories' paths, so the directories come first and are destroyed last.
    TempDirectory mConfig;
    TempDirectory mHome;
    ScopedEnvironment mConfigEnv;
    ScopedEnvironment mHomeEnv;
};

// The application's loop is never run in this fixture; the windows handle their messages on their
// own threads.
class PanelWindowTest : public PanelsTest {
protected:
    void SetUp() override
    {
        // The application comes first because windows register with it, and the preferences are in
        // place before any panel can ask for its directory.
        mApp = std::make_unique<BApplication>("application/x-vnd.zevrin-panels-test");
        mPrefs = new TPreferences("PanelsTest_settings");
        gPrefs = mPrefs;
        mWindow = new TWindow(nullptr, false, BRect(10, 10, 200, 200), "owner", B_TITLED_WINDOW, 0, false,
            B_CURRENT_WORKSPACE);
        mWindow->Show();
        ASSERT_TRUE(zevrin::test::WaitShown(mWindow));
    }

    void TearDown() override
    {
        // The pointer is null when a test has already quit the window itself.
        if (mWindow != nullptr && mWindow->Lock())
            mWindow->Quit();
        // The window goes first, then the global is cleared before its object is deleted, and the
        // application goes last.
        gPrefs = nullptr;
        delete mPrefs;
        mApp.reset();
    }

    // Hands the filter over: the window frees it whether or not the request leads to a new panel.
    // The lock is needed because the test's thread calls into the window.
    void Open(BRefFilter* filter)
    {
        BAutolock lock(mWindow);
        mWindow->OpenPanel(filter, false);
    }

    void Save(BRefFilter* filter)
    {
        BAutolock lock(mWindow);
        mWindow->SavePanel(filter, false);
    }

    std::unique_ptr<BApplication> mApp;
    TPreferences* mPrefs = nullptr;
    TWindow* mWindow = nullptr;
};

} // namespace

TEST_F(PanelWindowTest, OneOpenPanelForTwoRequestsAndTheSecondFilterFreed)
{
    Open(new CountingFilter);
    Open(new CountingFilter);
    // Read without waiting, so the refused filter has to be freed inside the OpenPanel call
    // itself.
    EXPECT_EQ(sFiltersFreed.load(), 1) << "the second filter is freed at once";
    ASSERT_TRUE(WaitFor([] { return FindPanel("Open") != nullptr && zevrin::test::WaitShown(FindPanel("Open")); }));
    EXPECT_EQ(CountPanels("Open"), 1);
    EXPECT_EQ(ShownDirectory(FindPanel("Open")), mHome.Path()) << "no directory stored: the home folder";
    // A null filter is allowed and leaves nothing to free, so the count stays at 1.
    Open(nullptr);
    EXPECT_EQ(CountPanels("Open"), 1);
    EXPECT_EQ(sFiltersFreed.load(), 1);
}

TEST_F(PanelWindowTest, EveryCloseStoresTheDirectoryAndTheNextPanelStartsThere)
{
    Open(new CountingFilter);
    BWindow* panel = nullptr;
    // The predicate also assigns panel, which is usable only once the wait has succeeded.
    ASSERT_TRUE(WaitFor([&] { return (panel = FindPanel("Open")) != nullptr && zevrin::test::WaitShown(panel); }));
    {
        // Move the panel through its location field, as a user would.
        BAutolock lock(panel);
        static_cast<BTextControl*>(panel->FindView("location"))->SetText((mHome / "elsewhere").c_str());
        // The Enter key goes to the view with the focus, so the location field has to have it
        // before the key is pressed.
        panel->FindView("location")->MakeFocus(true);
    }
    zevrin::test::PressKey(panel, InputEvent::Key::Enter);
    ASSERT_TRUE(WaitFor([&] { return ShownDirectory(panel) == mHome / "elsewhere"; }));
    zevrin::test::PressKey(panel, InputEvent::Key::Escape);
    // From here on the old panel pointer is dead; only the counts are looked at.
    ASSERT_TRUE(WaitFor([] { return CountPanels("Open") == 0 && sFiltersFreed.load() == 1; }))
        << "the closed panel is freed, and its filter with it";
    // Read without a further wait, so the directory has to be stored before the panel and its
    // filter are freed.
    EXPECT_EQ(StoredPanelDir(), mHome / "elsewhere");

    // The window's save panel starts where the open panel was left.
    Save(new CountingFilter);
    ASSERT_TRUE(WaitFor([&] { return (panel = FindPanel("Save")) != nullptr && zevrin::test::WaitShown(panel); }));
    EXPECT_EQ(ShownDirectory(panel), mHome / "elsewhere");
    zevrin::test::PressKey(panel, InputEvent::Key::Escape);
    // The save panel's filter is the second one made in this test, so the count goes from 1 to 2.
    ASSERT_TRUE(WaitFor([] { return CountPanels("Save") == 0 && sFiltersFreed.load() == 2; }));
}

TEST_F(PanelWindowTest, ASavePanelOffersTheNameItIsGivenWithItsStemSelected)
{
    {
        BAutolock lock(mWindow);
        mWindow->SavePanel(nullptr, false, "Untitled.zrecipe");
    }
    BWindow* panel = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (panel = FindPanel("Save")) != nullptr && zevrin::test::WaitShown(panel); }));
    BAutolock lock(panel);
    auto* name = static_cast<BTextControl*>(panel->FindView("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->Text(), "Untitled.zrecipe");
    // Starting at -1 tells an untouched value from a real selection at 0.
    int32 start = -1;
    int32 end = -1;
    name->TextView()->GetSelection(&start, &end);
    EXPECT_EQ(start, 0);
    // "Untitled" has 8 characters, so the selection from 0 to 8 stops just before the dot.
    EXPECT_EQ(end, 8) << "typing replaces the name and keeps the extension";
}

TEST_F(PanelWindowTest, CancelsWithoutSourceOrFromAStrangerAreIgnored)
{
    Open(new CountingFilter);
    ASSERT_TRUE(WaitFor([] { return CountPanels("Open") == 1; }));
    BMessage bare(B_CANCEL);
    mWindow->PostMessage(&bare);
    BMessage stranger(B_CANCEL);
    int other = 0;
    // The source is the address of a plain int, so the window has to compare it with its panels
    // and not use it as one.
    stranger.AddPointer("source", &other);
    mWindow->PostMessage(&stranger);
    // The checks below expect no change, which WaitFor can't wait for, so the window is
    // synchronised first.
    ASSERT_EQ(zevrin::display::SyncWindow(mWindow), B_OK);
    EXPECT_EQ(CountPanels("Open"), 1);
    EXPECT_EQ(sFiltersFreed.load(), 0);
    EXPECT_EQ(StoredPanelDir(), "<none>");
}

TEST_F(PanelWindowTest, PanelsOpenAtDestructionAreFreedWithoutStoring)
{
    Open(new CountingFilter);
    Save(new CountingFilter);
    ASSERT_TRUE(WaitFor([] { return CountPanels("Open") == 1 && CountPanels("Save") == 1; }));
    ASSERT_TRUE(mWindow->Lock());
    mWindow->Quit();
    // Quit has destroyed the window; the null pointer keeps TearDown from using it again.
    mWindow = nullptr;
    // The owner and both panels have to go before the filters are counted.
    ASSERT_TRUE(WaitFor([] { return be_app->CountWindows() == 0; }));
    EXPECT_EQ(sFiltersFreed.load(), 2);
    // A panel that goes with its window stores nothing, unlike one closed with Escape.
    EXPECT_EQ(StoredPanelDir(), "<none>");
}

namespace {

// Posted from the test's driver thread, so that the panels are opened on the application's own
// thread.
constexpr uint32 kOpenPanel = four_char_code("tOpn");
constexpr uint32 kSavePanel = four_char_code("tSav");

// Opens its panels when told to, on its own thread.
class PanelApplication : public TApplication {
public:
    PanelApplication()
        : TApplication("application/x-vnd.zevrin-panels-app-test", "PanelsAppTest_settings")
    {
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what == kOpenPanel)
            OpenPanel(new CountingFilter);
        else if (message->what == kSavePanel)
            SavePanel(new CountingFilter);
        else
            TApplication::MessageReceived(message);
    }
};

} // namespace

TEST_F(PanelsTest, TheApplicationsPanelsStoreTheirDirectoryAndAreFreedAtTheEnd)
{
    PanelApplication application;
    ASSERT_NE(gPrefs, nullptr);
    // PanelApplication keeps TApplication's own Run, with its language question, so a language is
    // stored beforehand.
    gPrefs->SetString("language", "English");
    gPrefs->SetString("gPanelDir", (mHome / "elsewhere").c_str());
    std::atomic<bool> passed { false };
    // Run blocks this thread until the application quits, so a second thread plays the user. It
    // collects its result in a flag, and the && chain stops later steps from using a panel that
    // was never found.
    std::thread driver([&] {
        bool ok = true;
        application.PostMessage(kOpenPanel);
        application.PostMessage(kOpenPanel);
        BWindow* panel = nullptr;
        ok = ok && WaitFor([&] { return (panel = FindPanel("Open")) != nullptr && zevrin::test::WaitShown(panel); });
        ok = ok && ShownDirectory(panel) == mHome / "elsewhere" && CountPanels("Open") == 1;
        // Two open requests made two filters and one panel, so exactly one filter is freed while
        // the panel is still open.
        ok = ok && WaitFor([] { return sFiltersFreed.load() == 1; });
        if (ok) {
            // Back to the parent and cancel: the parent is stored.
            zevrin::test::PressKey(panel, InputEvent::Key::Backspace);
            ok = WaitFor([&] { return ShownDirectory(panel) == mHome.Path(); });
            zevrin::test::PressKey(panel, InputEvent::Key::Escape);
            ok = ok && WaitFor([] { return CountPanels("Open") == 0 && sFiltersFreed.load() == 2; });
        }
        // A stranger's cancel and one without a source change nothing.
        BMessage bare(B_CANCEL);
        application.PostMessage(&bare);
        application.PostMessage(kSavePanel);
        ok = ok && WaitFor([] { return CountPanels("Save") == 1; });
        passed = ok;
        // Posted whether or not the steps passed; without it Run would not return and the test
        // would hang.
        application.PostMessage(B_QUIT_REQUESTED);
    });
    application.Run();
    // The thread uses locals by reference, so it has to end before they are read or go out of
    // scope.
    driver.join();
    EXPECT_TRUE(passed.load());
    // The save panel was still open at the end and didn't overwrite the directory that the open
    // panel stored.
    EXPECT_EQ(StoredPanelDir(), mHome.Path());
    EXPECT_EQ(sFiltersFreed.load(), 2) << "the save panel's filter lives until the application goes";
}

namespace {

// A window base that keeps the confirmed save messages its save-image
// panel sends, as a program's window would hand them to SaveImage.
class SaveImageWindow : public TWindow {
public:
    SaveImageWindow()
        : TWindow(nullptr, false, BRect(10, 10, 200, 200), "image owner", B_TITLED_WINDOW, 0, false,
            B_CURRENT_WORKSPACE)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        // Save requests stop here and aren't passed to the base class, so no image is written.
        if (message->what == B_SAVE_REQUESTED) {
            std::lock_guard<std::mutex> guard(mMutex);
            // Stored as a copy, because the message belongs to the window's loop and is gone after
            // this call.
            mSaves.push_back(*message);
            return;
        }
        TWindow::MessageReceived(message);
    }

    // Returns a copy, so the test's thread can look at it while the window's thread adds more.
    std::vector<BMessage> Saves()
    {
        std::lock_guard<std::mutex> guard(mMutex);
        return mSaves;
    }

private:
    // Guards mSaves apart from the window's lock, so polling doesn't hold up the window.
    std::mutex mMutex;
    std::vector<BMessage> mSaves;
};

// Carries the same code and fields as the items of the save-image menu. The numbers needn't name
// real translators, since nothing here is saved.
BMessage FormatChoice(int32 translator, int32 type)
{
    BMessage choice(B_TRANSLATION_MENU);
    choice.AddInt32("sys:translator", translator);
    choice.AddInt32("sys:type", type);
    return choice;
}

} // namespace

TEST_F(PanelsTest, TheSaveImagePanelIsReusedSendsTheLastChoiceAndRecordsItsDirectory)
{
    // Built by hand instead of with PanelWindowTest, because the test needs its own window class.
    // As locals, the preferences are destroyed before the application.
    BApplication app("application/x-vnd.zevrin-panels-test");
    TPreferences prefs("PanelsTest_settings");
    gPrefs = &prefs;
    prefs.SetString("gPanelDir", (mHome / "elsewhere").c_str());
    // Allocated with new because Quit destroys it at the end.
    auto* window = new SaveImageWindow;
    window->Show();
    ASSERT_TRUE(zevrin::test::WaitShown(window));

    // A menu message without the translator or the format opens nothing.
    BMessage noType(B_TRANSLATION_MENU);
    noType.AddInt32("sys:translator", 3);
    BMessage noTranslator(B_TRANSLATION_MENU);
    noTranslator.AddInt32("sys:type", 7);
    {
        BAutolock lock(window);
        window->ShowSaveImagePanel(&noType);
        window->ShowSaveImagePanel(&noTranslator);
        window->ShowSaveImagePanel(nullptr);
    }
    // Lets the window catch up before the count, as a panel that wrongly opened could otherwise be
    // missed.
    ASSERT_EQ(zevrin::display::SyncWindow(window), B_OK);
    EXPECT_EQ(CountPanels("Save"), 0);

    // Two choices while the panel is open: one panel, the second choice sent.
    BMessage first = FormatChoice(3, 7);
    BMessage second = FormatChoice(4, 9);
    {
        BAutolock lock(window);
        window->ShowSaveImagePanel(&first);
        window->ShowSaveImagePanel(&second);
    }
    BWindow* panel = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (panel = FindPanel("Save")) != nullptr && zevrin::test::WaitShown(panel); }));
    EXPECT_EQ(CountPanels("Save"), 1);
    EXPECT_EQ(ShownDirectory(panel), mHome / "elsewhere") << "the panel opens at the stored directory";
    {
        BAutolock lock(panel);
        auto* name = static_cast<BTextControl*>(panel->FindView("name"));
        name->SetText("picture.webp");
        name->MakeFocus(true);
    }
    zevrin::test::PressKey(panel, InputEvent::Key::Enter);
    // Both conditions are polled together, because the message and the panel's removal involve
    // different threads and may come in either order.
    ASSERT_TRUE(WaitFor([&] { return window->Saves().size() == 1 && CountPanels("Save") == 0; }))
        << "the confirmed panel hides, is discarded and its message reaches the window";
    // Copied out of the temporary vector. The name found below points into this message, so it has
    // to stay alive until the last check.
    BMessage save = window->Saves().front();
    int32 translator = 0;
    int32 type = 0;
    entry_ref directory;
    const char* name = nullptr;
    EXPECT_EQ(save.what, B_SAVE_REQUESTED);
    ASSERT_EQ(save.FindInt32("sys:translator", &translator), B_OK);
    ASSERT_EQ(save.FindInt32("sys:type", &type), B_OK);
    ASSERT_EQ(save.FindRef("directory", &directory), B_OK);
    ASSERT_EQ(save.FindString("name", &name), B_OK);
    EXPECT_EQ(translator, 4);
    EXPECT_EQ(type, 9);
    EXPECT_EQ(std::string(directory.path()), mHome / "elsewhere");
    EXPECT_STREQ(name, "picture.webp");
    EXPECT_EQ(StoredPanelDir(), mHome / "elsewhere");

    // The next choice makes a new panel.
    {
        BAutolock lock(window);
        window->ShowSaveImagePanel(&first);
    }
    ASSERT_TRUE(WaitFor([] { return CountPanels("Save") == 1; }));
    ASSERT_TRUE(window->Lock());
    window->Quit();
    ASSERT_TRUE(WaitFor([] { return be_app->CountWindows() == 0; })) << "an open save-image panel goes with its window";
    // Cleared only after the windows are gone and before prefs leaves scope, so the global never
    // points to a destroyed object.
    gPrefs = nullptr;
}

#include "platform/storage/FilePanel.h"

#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/app/Looper.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/interface/Alert.h"
#include "platform/interface/Button.h"
#include "platform/interface/ListView.h"
#include "platform/interface/Screen.h"
#include "platform/interface/ScrollBar.h"
#include "platform/interface/StringView.h"
#include "platform/interface/TextControl.h"
#include "platform/interface/TextView.h"
#include "platform/interface/Window.h"
#include "platform/kernel/Autolock.h"
#include "platform/storage/EntryRef.h"
#include "platform/storage/File.h"
#include "platform/storage/Node.h"
#include "platform/storage/detail/PanelPlaces.h"
#include "platform/storage/detail/PanelReader.h"
#include "tests/platform/ScopedEnvironment.h"
#include "tests/platform/interface/ControlTestSupport.h"
#include "tests/platform/storage/TempDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

using zevrin::display::InputEvent;
using zevrin::test::WaitFor;

namespace {

constexpr uint32 kMyOp = four_char_code("MyOp");

// A looper that keeps a copy of every message it gets; told to, it
// deletes the panel named by a B_CANCEL's "source" on its own thread.
class Recorder : public BLooper {
public:
    Recorder()
        : BLooper("recorder")
    {
        Run();
    }

    void MessageReceived(BMessage* message) override
    {
        std::lock_guard<std::mutex> guard(mLock);
        mMessages.push_back(*message);
        if (message->what == B_CANCEL && mDeleteOnCancel) {
            void* source = nullptr;
            if (message->FindPointer("source", &source) == B_OK)
                delete static_cast<BFilePanel*>(source);
            mDeleted = true;
        }
    }

    std::vector<BMessage> Messages()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mMessages;
    }

    // The first message with the code, once it has come.
    bool WaitFor(uint32 what, BMessage* found)
    {
        return zevrin::test::WaitFor([&] {
            std::lock_guard<std::mutex> guard(mLock);
            for (const BMessage& each : mMessages) {
                if (each.what == what) {
                    *found = each;
                    return true;
                }
            }
            return false;
        });
    }

    size_t Count(uint32 what)
    {
        std::lock_guard<std::mutex> guard(mLock);
        size_t count = 0;
        for (const BMessage& each : mMessages)
            count += each.what == what;
        return count;
    }

    bool mDeleteOnCancel = false;
    bool mDeleted = false;

private:
    std::mutex mLock;
    std::vector<BMessage> mMessages;
};

struct RecorderDeleter {
    void operator()(Recorder* recorder) const
    {
        if (recorder->Lock())
            recorder->Quit();
    }
};

class FilePanelTest : public ::testing::Test {
protected:
    FilePanelTest()
        : mHome("HOME", mHomeDir.Path().c_str())
        , mConfig("XDG_CONFIG_HOME", (mHomeDir / ".config").c_str())
        , mRecorder(new Recorder())
        , mTarget(mRecorder.get())
    {
    }

    BListView* List(BFilePanel* panel) { return static_cast<BListView*>(panel->Window()->FindView("entries")); }

    int32 CountEntries(BFilePanel* panel)
    {
        BAutolock lock(panel->Window());
        return List(panel)->CountItems();
    }

    bool WaitEntries(BFilePanel* panel, int32 count)
    {
        return WaitFor([&] { return CountEntries(panel) == count; }) && zevrin::display::SyncWindow(panel->Window()) == B_OK;
    }

    // The names the list shows, top to bottom, read through the panel's
    // selection.
    std::vector<std::string> Names(BFilePanel* panel)
    {
        std::vector<std::string> names;
        int32 count = CountEntries(panel);
        for (int32 i = 0; i < count; i++) {
            {
                BAutolock lock(panel->Window());
                List(panel)->Select(i);
            }
            panel->Rewind();
            entry_ref ref;
            if (panel->GetNextSelectedRef(&ref) == B_OK)
                names.push_back(ref.name);
        }
        return names;
    }

    std::string Directory(BFilePanel* panel)
    {
        entry_ref ref;
        panel->GetPanelDirectory(&ref);
        return ref.path() != nullptr ? ref.path() : "";
    }

    void Type(BWindow* window, const char* text)
    {
        for (const char* c = text; *c != '\0'; c++) {
            char one[2] = { *c, 0 };
            zevrin::test::PressKey(window, InputEvent::Key::Character, one);
        }
    }

    // A key pressed with modifiers held (B_CONTROL_KEY, B_OPTION_KEY for
    // Alt).
    void PressWith(BWindow* window, InputEvent::Key key, uint32 modifiers, const char* text = "")
    {
        InputEvent down;
        down.kind = InputEvent::Kind::KeyDown;
        down.key = key;
        down.text = text;
        down.modifiers = modifiers;
        zevrin::display::InjectInput(window, down);
        down.kind = InputEvent::Kind::KeyUp;
        zevrin::display::InjectInput(window, down);
    }

    void PressControl(BWindow* window, const char* letter)
    {
        PressWith(window, InputEvent::Key::Character, B_CONTROL_KEY, letter);
    }

    // Which view has the focus, and what the location field holds.
    struct Focus {
        bool inList = false;
        bool inLocation = false;
        std::string location;
        int32 selectionStart = -1;
        int32 selectionEnd = -1;
    };

    Focus FocusOf(BFilePanel* panel)
    {
        BWindow* window = panel->Window();
        BAutolock lock(window);
        BTextControl* location = static_cast<BTextControl*>(window->FindView("location"));
        Focus focus;
        focus.inList = window->CurrentFocus() == List(panel);
        focus.inLocation = window->CurrentFocus() == location->TextView();
        focus.location = location->Text();
        location->TextView()->GetSelection(&focus.selectionStart, &focus.selectionEnd);
        return focus;
    }

    TempDirectory mHomeDir;
    TempDirectory mDir;
    ScopedEnvironment mHome;
    ScopedEnvironment mConfig;
    std::unique_ptr<Recorder, RecorderDeleter> mRecorder;
    BMessenger mTarget;
};

// Shows only entries whose names start with the prefix, and notes the
// types it was handed.
class PrefixFilter : public BRefFilter {
public:
    explicit PrefixFilter(std::string prefix)
        : mPrefix(std::move(prefix))
    {
    }

    bool Filter(const entry_ref* ref, BNode* node, struct stat* st, const char* mimeType) override
    {
        std::lock_guard<std::mutex> guard(mLock);
        mTypes[ref->name] = mimeType;
        mNodesOpen = mNodesOpen && node != nullptr && node->InitCheck() == B_OK && st != nullptr;
        return std::string(ref->name).rfind(mPrefix, 0) == 0;
    }

    std::string TypeOf(const std::string& name)
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mTypes[name];
    }

    bool mNodesOpen = true;

private:
    std::string mPrefix;
    std::mutex mLock;
    std::map<std::string, std::string> mTypes;
};

} // namespace

TEST(PanelNames, CompareAsPeopleExpect)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        { "file2", "file10", -1 },
        { "file10", "file2", 1 },
        { "apple", "Banana", -1 },
        { "Apple", "apple", -1 }, // equal but for case: the bytes decide
        { "a007", "a7", -1 },
        { "a", "a1", -1 },
        { "x9y", "x10a", -1 },
        { "same", "same", 0 },
        { "", "a", -1 },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.a) + " / " + each.b);
        int order = zevrin::panel::CompareNames(each.a, each.b);
        EXPECT_EQ(order < 0 ? -1 : (order > 0 ? 1 : 0), each.order);
    }
}

TEST(PanelNames, InvalidBytesShowAsReplacementCharacters)
{
    EXPECT_EQ(zevrin::panel::DisplayName("ok\xff.txt"), "ok\xEF\xBF\xBD.txt");
    EXPECT_EQ(zevrin::panel::DisplayName("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(zevrin::panel::DisplayName("\xEF\xBF\xBD"), "\xEF\xBF\xBD");
}

TEST_F(FilePanelTest, ListsFoldersFirstInNaturalOrderWithoutHiddenOrBrokenEntries)
{
    for (const char* name : { "file10", "file2", "Beta", "alpha", ".hidden" })
        mDir.Write(name, "x");
    std::filesystem::create_directory(mDir / "zoo");
    std::filesystem::create_directory(mDir / "Attic");
    std::filesystem::create_symlink(mDir / "loop", mDir / "loop");
    std::filesystem::create_symlink(mDir / "gone", mDir / "dangling");
    std::filesystem::create_symlink(mDir / "zoo", mDir / "link-to-zoo");
    mDir.Write("bad\xff", "x");

    entry_ref start(mDir.Path().c_str());
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_OPEN_PANEL, &mTarget, &start));
    BFilePanel* panel = owner.get();
    panel->Show();
    ASSERT_TRUE(WaitEntries(panel, 8));
    EXPECT_EQ(Names(panel),
        (std::vector<std::string> { "Attic", "link-to-zoo", "zoo", "alpha", "bad\xff", "Beta", "file2", "file10" }));

    // Ctrl+H brings the dot file.
    PressControl(panel->Window(), "h");
    ASSERT_TRUE(WaitEntries(panel, 9));
    EXPECT_EQ(Names(panel)[3], ".hidden");
}

TEST_F(FilePanelTest, StartsAtHomeWithoutOrWithAMissingDirectory)
{
    BFilePanel panel(B_OPEN_PANEL, &mTarget);
    EXPECT_EQ(Directory(&panel), mHomeDir.Path());
    panel.SetPanelDirectory(mDir.Path().c_str());
    EXPECT_EQ(Directory(&panel), mDir.Path());
    panel.SetPanelDirectory((mDir / "missing").c_str());
    EXPECT_EQ(Directory(&panel), mHomeDir.Path());
    panel.SetPanelDirectory(mDir.Write("plain", "x").c_str());
    EXPECT_EQ(Directory(&panel), mHomeDir.Path()) << "a file is no directory";
    entry_ref missing((mDir / "missing").c_str());
    BFilePanel other(B_SAVE_PANEL, &mTarget, &missing);
    EXPECT_EQ(Directory(&other), mHomeDir.Path());
    EXPECT_EQ(other.PanelMode(), B_SAVE_PANEL);
    EXPECT_FALSE(other.IsShowing());
}

TEST_F(FilePanelTest, TypeAheadAndEnterSendTheRefsThenCancel)
{
    for (const char* name : { "apple.png", "banana.png", "cherry.png" })
        mDir.Write(name, "x");
    entry_ref start(mDir.Path().c_str());
    BMessage custom(kMyOp);
    custom.AddInt32("extra", 7);
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_OPEN_PANEL, &mTarget, &start, 0, false, &custom));
    BFilePanel* panel = owner.get();
    panel->Show();
    ASSERT_TRUE(WaitEntries(panel, 3));
    Type(panel->Window(), "BA");
    zevrin::test::PressKey(panel->Window(), InputEvent::Key::Enter);

    BMessage refs;
    ASSERT_TRUE(mRecorder->WaitFor(kMyOp, &refs));
    entry_ref chosen;
    ASSERT_EQ(refs.FindRef("refs", &chosen), B_OK);
    EXPECT_STREQ(chosen.path(), (mDir / "banana.png").c_str());
    EXPECT_NE(refs.FindRef("refs", 1, &chosen), B_OK) << "one entry chosen";
    int32 extra = 0;
    EXPECT_EQ(refs.FindInt32("extra", &extra), B_OK) << "the given message is copied";
    EXPECT_EQ(extra, 7);

    BMessage cancel;
    ASSERT_TRUE(mRecorder->WaitFor(B_CANCEL, &cancel));
    void* source = nullptr;
    EXPECT_EQ(cancel.FindPointer("source", &source), B_OK);
    EXPECT_EQ(source, panel);
    int32 oldWhat = 0;
    EXPECT_EQ(cancel.FindInt32("old_what", &oldWhat), B_OK);
    EXPECT_EQ(uint32(oldWhat), kMyOp);
    EXPECT_FALSE(panel->IsShowing());
    ASSERT_EQ(mRecorder->Messages().size(), 2u);
    EXPECT_EQ(mRecorder->Messages()[0].what, kMyOp) << "the result comes before the cancel";
}

TEST_F(FilePanelTest, EnterOpensAFolderAndBackspaceGoesBack)
{
    std::filesystem::create_directory(mDir / "inner");
    mDir.Write("inner/deep.txt", "x");
    mDir.Write("top.txt", "x");
    entry_ref start(mDir.Path().c_str());
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_OPEN_PANEL, &mTarget, &start));
    BFilePanel* panel = owner.get();
    panel->Show();
    ASSERT_TRUE(WaitEntries(panel, 2));
    Type(panel->Window(), "in");
    zevrin::test::PressKey(panel->Window(), InputEvent::Key::Enter);
    ASSERT_TRUE(WaitFor([&] { return Directory(panel) == mDir / "inner"; }));
    ASSERT_TRUE(WaitEntries(panel, 1));
    EXPECT_EQ(Names(panel), (std::vector<std::string> { "deep.txt" }));

    zevrin::test::PressKey(panel->Window(), InputEvent::Key::Backspace);
    ASSERT_TRUE(WaitFor([&] { return Directory(panel) == mDir.Path(); }));
    ASSERT_TRUE(WaitEntries(panel, 2));

    // A double click on the folder opens it too; a single click only
    // selects.
    BPoint where;
    {
        BAutolock lock(panel->Window());
        where = zevrin::test::CentreInWindow(List(panel), List(panel)->ItemFrame(0));
    }
    zevrin::test::Click(panel->Window(), where);
    ASSERT_EQ(zevrin::display::SyncWindow(panel->Window()), B_OK);
    EXPECT_EQ(Directory(panel), mDir.Path());
    zevrin::test::Click(panel->Window(), where, 2);
    ASSERT_TRUE(WaitFor([&] { return Directory(panel) == mDir / "inner"; }));
    EXPECT_EQ(mRecorder->Messages().size(), 0u) << "moving through folders sends nothing";
}

TEST_F(FilePanelTest, EscapeCancelsWithTheDefaultCode)
{
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_OPEN_PANEL, &mTarget));
    BFilePanel* panel = owner.get();
    panel->Show();
    ASSERT_TRUE(zevrin::test::WaitShown(panel->Window()));
    zevrin::test::PressKey(panel->Window(), InputEvent::Key::Escape);
    BMessage cancel;
    ASSERT_TRUE(mRecorder->WaitFor(B_CANCEL, &cancel));
    int32 oldWhat = 0;
    cancel.FindInt32("old_what", &oldWhat);
    EXPECT_EQ(uint32(oldWhat), uint32(B_REFS_RECEIVED));
    EXPECT_EQ(mRecorder->Count(B_REFS_RECEIVED), 0u);

    // Hiding a hidden panel sends nothing more; showing and hiding again
    // sends a second cancel.
    panel->Hide();
    panel->Show();
    panel->Hide();
    ASSERT_TRUE(WaitFor([&] { return mRecorder->Count(B_CANCEL) == 2; }));
}

TEST_F(FilePanelTest, TheTargetMayDeleteThePanelWhenItCancels)
{
    mRecorder->mDeleteOnCancel = true;
    BFilePanel* panel = new BFilePanel(B_SAVE_PANEL, &mTarget);
    panel->Show();
    ASSERT_TRUE(zevrin::test::WaitShown(panel->Window()));
    zevrin::test::PressKey(panel->Window(), InputEvent::Key::Escape);
    BMessage cancel;
    ASSERT_TRUE(mRecorder->WaitFor(B_CANCEL, &cancel));
    ASSERT_TRUE(WaitFor([&] {
        BAutolock lock(mRecorder.get());
        return mRecorder->mDeleted;
    }));
}

TEST_F(FilePanelTest, SaveRefusesBadNamesAndSendsDirectoryAndName)
{
    entry_ref start(mDir.Path().c_str());
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_SAVE_PANEL, &mTarget, &start));
    BFilePanel* panel = owner.get();
    panel->SetSaveText("picture.png");
    panel->Show();
    ASSERT_TRUE(zevrin::test::WaitShown(panel->Window()));
    BTextControl* name = static_cast<BTextControl*>(panel->Window()->FindView("name"));
    BStringView* status = static_cast<BStringView*>(panel->Window()->FindView("status"));

    struct Case {
        const char* typed;
        bool refused;
    };
    const Case cases[] = { { "", true }, { "a/b", true }, { "..", true }, { "new.txt", false } };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.typed);
        {
            BAutolock lock(panel->Window());
            name->SetText(each.typed);
            name->MakeFocus(true);
        }
        zevrin::test::PressKey(panel->Window(), InputEvent::Key::Enter);
        ASSERT_EQ(zevrin::display::SyncWindow(panel->Window()), B_OK);
        BAutolock lock(panel->Window());
        EXPECT_EQ(panel->IsShowing(), each.refused);
        EXPECT_EQ(std::string(status->Text()).empty(), !each.refused);
    }
    BMessage save;
    ASSERT_TRUE(mRecorder->WaitFor(B_SAVE_REQUESTED, &save));
    entry_ref directory;
    const char* saved = nullptr;
    ASSERT_EQ(save.FindRef("directory", &directory), B_OK);
    ASSERT_EQ(save.FindString("name", &saved), B_OK);
    EXPECT_STREQ(directory.path(), mDir.Path().c_str());
    EXPECT_STREQ(saved, "new.txt");
    EXPECT_EQ(mRecorder->Count(B_SAVE_REQUESTED), 1u);
}

TEST_F(FilePanelTest, SavingOverAFileAsksAndEnterReplaces)
{
    BApplication application("application/x-vnd.zevrin-panel-test");
    ASSERT_EQ(application.InitCheck(), B_OK);
    mDir.Write("old.txt", "keep");
    entry_ref start(mDir.Path().c_str());
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_SAVE_PANEL, &mTarget, &start));
    BFilePanel* panel = owner.get();
    panel->SetSaveText("old.txt");
    panel->Show();
    ASSERT_TRUE(zevrin::test::WaitShown(panel->Window()));
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round == 0 ? "Escape keeps the file" : "Enter replaces it");
        zevrin::test::PressKey(panel->Window(), InputEvent::Key::Enter);
        BAlert* alert = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            for (int32 i = 0; i < application.CountWindows(); i++) {
                if ((alert = dynamic_cast<BAlert*>(application.WindowAt(i))) != nullptr)
                    return zevrin::test::WaitShown(alert);
            }
            return false;
        }));
        zevrin::test::PressKey(alert, round == 0 ? InputEvent::Key::Escape : InputEvent::Key::Enter);
        ASSERT_TRUE(WaitFor([&] {
            for (int32 i = 0; i < application.CountWindows(); i++) {
                if (dynamic_cast<BAlert*>(application.WindowAt(i)) != nullptr)
                    return false;
            }
            return true;
        }));
        ASSERT_EQ(zevrin::display::SyncWindow(panel->Window()), B_OK);
        if (round == 1) {
            // The request and the panel's cancel reach the recorder on its
            // own thread, after the alert has gone.
            BMessage cancel;
            ASSERT_TRUE(mRecorder->WaitFor(B_CANCEL, &cancel));
        }
        EXPECT_EQ(mRecorder->Count(B_SAVE_REQUESTED), size_t(round));
        EXPECT_EQ(panel->IsShowing(), round == 0);
    }
}

// The types come from the type attribute, else from the name by the small
// database of tests/platform/inputs/mime-globs; the contents, which say
// otherwise, are never read.
TEST_F(FilePanelTest, AFilterHidesEntriesAndSeesTheirTypes)
{
    ScopedEnvironment dataHome("XDG_DATA_HOME", ZEVRIN_TEST_INPUTS "/mime-globs/user");
    ScopedEnvironment dataDirs("XDG_DATA_DIRS", ZEVRIN_TEST_INPUTS "/mime-globs/system");
    mDir.Write("keep.html", "\x89PNG\r\n\x1a\n");
    mDir.Write("keep.png", "<html></html>");
    mDir.Write("drop.tar.gz", "x");
    mDir.Write("drop.unknown", "<html></html>");
    std::filesystem::create_directory(mDir / "keepdir");
    BNode typed(mDir.Write("drop-typed.html", "x").c_str());
    ASSERT_EQ(typed.WriteAttr("SYS:TYPE", B_MIME_STRING_TYPE, 0, "image/x-own", 11), 11);
    typed.Unset();
    PrefixFilter filter("keep");
    entry_ref start(mDir.Path().c_str());
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_OPEN_PANEL, &mTarget, &start, 0, true, nullptr, &filter));
    BFilePanel* panel = owner.get();
    EXPECT_EQ(panel->RefFilter(), &filter);
    panel->Show();
    ASSERT_TRUE(WaitEntries(panel, 3));
    EXPECT_EQ(Names(panel), (std::vector<std::string> { "keepdir", "keep.html", "keep.png" }));
    struct Case {
        const char* name;
        const char* type;
    };
    const Case cases[] = {
        { "keepdir", "inode/directory" },
        { "keep.html", "text/html" },
        { "keep.png", "image/png" },
        { "drop.tar.gz", "application/x-compressed-tar" },
        { "drop.unknown", "application/octet-stream" },
        { "drop-typed.html", "image/x-own" }, // the attribute before the name
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(filter.TypeOf(each.name), each.type);
    }
    EXPECT_TRUE(filter.mNodesOpen);

    PrefixFilter none("nothing");
    panel->SetRefFilter(&none);
    ASSERT_TRUE(WaitFor([&] { return none.TypeOf("keep.png") != "" && CountEntries(panel) == 0; }));
}

TEST_F(FilePanelTest, AFolderThatCannotBeReadShowsWhy)
{
    std::filesystem::create_directory(mDir / "soon-gone");
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_OPEN_PANEL, &mTarget));
    BFilePanel* panel = owner.get();
    panel->SetPanelDirectory((mDir / "soon-gone").c_str());
    std::filesystem::remove(mDir / "soon-gone");
    panel->Show();
    BStringView* status = static_cast<BStringView*>(panel->Window()->FindView("status"));
    ASSERT_TRUE(WaitFor([&] {
        BAutolock lock(panel->Window());
        return std::string(status->Text()) == "This folder no longer exists.";
    }));
    EXPECT_EQ(CountEntries(panel), 0);
}

TEST_F(FilePanelTest, ALocationTypedAfterASlashMovesThePanel)
{
    std::filesystem::create_directory(mDir / "sub");
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_OPEN_PANEL, &mTarget));
    BFilePanel* panel = owner.get();
    panel->Show();
    ASSERT_TRUE(zevrin::test::WaitShown(panel->Window()));
    Type(panel->Window(), (mDir / "sub").c_str());
    zevrin::test::PressKey(panel->Window(), InputEvent::Key::Enter);
    ASSERT_TRUE(WaitFor([&] { return Directory(panel) == mDir / "sub"; }));
}

TEST_F(FilePanelTest, FollowsTheDirectoryLive)
{
    std::filesystem::create_directory(mDir / "watched");
    std::string watched = mDir / "watched";
    mDir.Write("watched/first.txt", "x");
    entry_ref start(watched.c_str());
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_OPEN_PANEL, &mTarget, &start));
    BFilePanel* panel = owner.get();
    panel->Show();
    ASSERT_TRUE(WaitEntries(panel, 1));
    {
        // The selection stays on its entry while others come and go.
        BAutolock lock(panel->Window());
        List(panel)->Select(0);
    }

    mDir.Write("watched/second.txt", "x");
    std::filesystem::create_directory(mDir / "watched/folder");
    mDir.Write("watched/.hidden", "x");
    ASSERT_TRUE(WaitEntries(panel, 3));
    panel->Rewind();
    entry_ref selected;
    ASSERT_EQ(panel->GetNextSelectedRef(&selected), B_OK);
    EXPECT_STREQ(selected.name, "first.txt");
    EXPECT_EQ(Names(panel), (std::vector<std::string> { "folder", "first.txt", "second.txt" }));

    std::filesystem::rename(mDir / "watched/second.txt", mDir / "watched/third.txt");
    std::filesystem::remove(mDir / "watched/first.txt");
    ASSERT_TRUE(WaitFor([&] { return Names(panel) == std::vector<std::string> { "folder", "third.txt" }; }));

    // The directory itself goes: the panel moves to its parent.
    std::filesystem::remove_all(watched);
    ASSERT_TRUE(WaitFor([&] { return Directory(panel) == mDir.Path(); }));
}

// Keys posted with the times they were typed at, so that the pause that
// starts a new prefix is tested without waiting for it.
TEST_F(FilePanelTest, TypeAheadStartsANewPrefixAfterAPause)
{
    for (const char* name : { "apple", "Banana", "blueberry", "cherry" })
        mDir.Write(name, "x");
    entry_ref start(mDir.Path().c_str());
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_OPEN_PANEL, &mTarget, &start));
    BFilePanel* panel = owner.get();
    panel->Show();
    ASSERT_TRUE(WaitEntries(panel, 4));
    struct Case {
        const char* typed;
        bigtime_t when;
        const char* selected;
    };
    const Case cases[] = {
        { "b", 10000000, "Banana" },
        { "L", 10500000, "blueberry" }, // "bl", case ignored
        { "c", 12000000, "cherry" }, // after a pause: "c" alone
        { "h", 12900000, "cherry" },
        { "x", 13500000, "cherry" }, // "chx" matches nothing: no change
        { "a", 15000000, "apple" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.typed);
        BMessage key(B_KEY_DOWN);
        key.AddInt8("byte", int8(each.typed[0]));
        key.AddString("bytes", each.typed);
        key.AddInt32("modifiers", 0);
        key.AddInt64("when", each.when);
        panel->Window()->PostMessage(&key);
        ASSERT_EQ(zevrin::display::SyncWindow(panel->Window()), B_OK);
        panel->Rewind();
        entry_ref selected;
        ASSERT_EQ(panel->GetNextSelectedRef(&selected), B_OK);
        EXPECT_STREQ(selected.name, each.selected);
    }
}

TEST_F(FilePanelTest, ThePanelRemembersItsSize)
{
    std::unique_ptr<BFilePanel> first(new BFilePanel(B_OPEN_PANEL, &mTarget));
    first->Show();
    ASSERT_TRUE(zevrin::test::WaitShown(first->Window()));
    {
        BAutolock lock(first->Window());
        first->Window()->ResizeTo(640, 480);
    }
    first->Hide();
    BFilePanel second(B_SAVE_PANEL, &mTarget);
    EXPECT_EQ(second.Window()->Frame().Width(), 640);
    EXPECT_EQ(second.Window()->Frame().Height(), 480);
}

// The size goes to the settings file for the next run, which a new panel
// reads first; a file that holds no usable size is passed over for the
// size of this run, and a size larger than the screen shrinks to it.
TEST_F(FilePanelTest, TheSizeIsKeptForTheNextRunInASettingsFile)
{
    std::string settings = mHomeDir / ".config/zevrin/file-panel";
    {
        BFilePanel first(B_OPEN_PANEL, &mTarget);
        first.Show();
        ASSERT_TRUE(zevrin::test::WaitShown(first.Window()));
        {
            BAutolock lock(first.Window());
            first.Window()->ResizeTo(610, 430);
        }
        first.Hide();
    }
    BFile file(settings.c_str(), B_READ_ONLY);
    BMessage stored;
    ASSERT_EQ(stored.Unflatten(&file), B_OK) << settings;
    EXPECT_EQ(stored.what, four_char_code("fpSz"));
    float width = 0;
    float height = 0;
    EXPECT_EQ(stored.FindFloat("width", &width), B_OK);
    EXPECT_EQ(stored.FindFloat("height", &height), B_OK);
    EXPECT_EQ(width, 610);
    EXPECT_EQ(height, 430);
    file.Unset();

    BRect screen = BScreen().Frame();
    ASSERT_TRUE(screen.IsValid());
    auto flattened = [](float width, float height, uint32 what = four_char_code("fpSz")) {
        BMessage message(what);
        message.AddFloat("width", width);
        message.AddFloat("height", height);
        std::string bytes(size_t(message.FlattenedSize()), '\0');
        message.Flatten(bytes.data(), ssize_t(bytes.size()));
        return bytes;
    };
    struct Case {
        const char* what;
        std::string content;
        float width;
        float height;
    };
    const Case cases[] = {
        { "another run's size", flattened(500, 300), 500, 300 },
        { "smaller than the panel can be", flattened(20, 10), 360, 240 },
        { "larger than the screen", flattened(20000, 20000), screen.Width(), screen.Height() },
        { "no number", flattened(std::nanf(""), 300), 610, 430 },
        { "another message", flattened(500, 300, four_char_code("othr")), 610, 430 },
        { "cut short", flattened(500, 300).substr(0, 20), 610, 430 },
        { "not a message at all", "width=500\nheight=300\n", 610, 430 },
        { "empty", "", 610, 430 },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        mHomeDir.Write(".config/zevrin/file-panel", each.content);
        BFilePanel panel(B_OPEN_PANEL, &mTarget);
        BRect frame = panel.Window()->Frame();
        EXPECT_EQ(frame.Width(), each.width);
        EXPECT_EQ(frame.Height(), each.height);
        EXPECT_TRUE(screen.Contains(frame)) << "the panel lies on the screen";
    }
}

TEST_F(FilePanelTest, TabCompletesTheLocation)
{
    std::filesystem::create_directory(mDir / "photos");
    std::filesystem::create_directory(mDir / "photos/holiday");
    mDir.Write("photos/holiday-list.txt", "x");
    mDir.Write("phone.txt", "x");
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_OPEN_PANEL, &mTarget));
    BFilePanel* panel = owner.get();
    panel->Show();
    ASSERT_TRUE(zevrin::test::WaitShown(panel->Window()));
    BTextControl* location = static_cast<BTextControl*>(panel->Window()->FindView("location"));
    struct Case {
        std::string typed;
        std::string completed;
    };
    const Case cases[] = {
        { mDir / "pho", mDir / "pho" }, // photos and phone.txt share "pho"
        { mDir / "phot", mDir / "photos/" }, // one folder: its "/" too
        { mDir / "photos/hol", mDir / "photos/holiday" },
        { mDir / "photos/x", mDir / "photos/x" }, // nothing to complete
        { mDir / "missing/a", mDir / "missing/a" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.typed);
        {
            BAutolock lock(panel->Window());
            location->SetText(each.typed.c_str());
            location->MakeFocus(true);
        }
        zevrin::test::PressKey(panel->Window(), InputEvent::Key::Tab);
        ASSERT_EQ(zevrin::display::SyncWindow(panel->Window()), B_OK);
        BAutolock lock(panel->Window());
        EXPECT_EQ(location->Text(), each.completed);
    }
}

TEST_F(FilePanelTest, PlacesAreHomeTheUserFoldersThatExistAndTheBookmarks)
{
    TempDirectory config;
    ScopedEnvironment configEnv("XDG_CONFIG_HOME", config.Path().c_str());
    std::string home = mHomeDir.Path();
    for (const char* folder : { "Bureau", "Pictures", "Work Files" })
        std::filesystem::create_directory(mHomeDir / folder);
    std::filesystem::create_directory(config / "gtk-3.0");
    config.Write("user-dirs.dirs",
        "# written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
        "XDG_DOCUMENTS_DIR=\"$HOME/Missing\"\n"
        "XDG_DOWNLOAD_DIR=\"$HOME\"\n"
        "XDG_MUSIC_DIR=broken line\n");
    config.Write("gtk-3.0/bookmarks",
        "file://" + home + "/Work%20Files Work\n"
                           "file://"
            + home + "/Pictures\n"
                     "sftp://example.org/home Remote\n"
                     "file://"
            + home + "/gone Gone\n"
                     "file://%00 Bad\n");
    std::vector<zevrin::panel::Place> places = zevrin::panel::FindPlaces(home);
    std::vector<std::string> shown;
    for (const zevrin::panel::Place& place : places)
        shown.push_back(place.label + "=" + place.path);
    EXPECT_EQ(shown,
        (std::vector<std::string> { "Home=" + home, "Desktop=" + home + "/Bureau", "Pictures=" + home + "/Pictures",
            "Work=" + home + "/Work Files", "Pictures=" + home + "/Pictures" }));

    // Clicking a place moves the panel there; Back and Forward retrace.
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_OPEN_PANEL, &mTarget));
    BFilePanel* panel = owner.get();
    panel->Show();
    ASSERT_TRUE(zevrin::test::WaitShown(panel->Window()));
    BWindow* window = panel->Window();
    auto centre = [&](const char* name, int32 item = -1) {
        BAutolock lock(window);
        BView* view = window->FindView(name);
        BRect rect = item >= 0 ? static_cast<BListView*>(view)->ItemFrame(item) : view->Bounds();
        return zevrin::test::CentreInWindow(view, rect);
    };
    zevrin::test::Click(window, centre("places", 2));
    ASSERT_TRUE(WaitFor([&] { return Directory(panel) == home + "/Pictures"; }));
    zevrin::test::Click(window, centre("parent"));
    ASSERT_TRUE(WaitFor([&] { return Directory(panel) == home; }));
    zevrin::test::Click(window, centre("back"));
    ASSERT_TRUE(WaitFor([&] { return Directory(panel) == home + "/Pictures"; }));
    zevrin::test::Click(window, centre("forward"));
    ASSERT_TRUE(WaitFor([&] { return Directory(panel) == home; }));
    panel->SetPanelDirectory(mDir.Path().c_str());
    zevrin::test::Click(window, centre("home"));
    ASSERT_TRUE(WaitFor([&] { return Directory(panel) == home; }));
    BAutolock lock(window);
    EXPECT_FALSE(static_cast<BButton*>(window->FindView("forward"))->IsEnabled()) << "a new place clears Forward";
}

TEST_F(FilePanelTest, SeveralEntriesAtOnceAndAPanelThatStaysOpen)
{
    for (const char* name : { "one.txt", "two.txt", "three.txt" })
        mDir.Write(name, "x");
    std::filesystem::create_directory(mDir / "folder");
    entry_ref start(mDir.Path().c_str());
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_OPEN_PANEL, &mTarget, &start, 0, true, nullptr, nullptr,
        false, false));
    BFilePanel* panel = owner.get();
    EXPECT_EQ(panel->Window()->Feel(), B_NORMAL_WINDOW_FEEL);
    EXPECT_FALSE(panel->HidesWhenDone());
    panel->Show();
    ASSERT_TRUE(WaitEntries(panel, 4));
    {
        // The folder is chosen too but, being no file, left out.
        BAutolock lock(panel->Window());
        for (int32 index : { 0, 1, 3 })
            List(panel)->Select(index, true);
    }
    zevrin::test::PressKey(panel->Window(), InputEvent::Key::Enter);
    BMessage refs;
    ASSERT_TRUE(mRecorder->WaitFor(B_REFS_RECEIVED, &refs));
    std::vector<std::string> chosen;
    entry_ref ref;
    for (int32 i = 0; refs.FindRef("refs", i, &ref) == B_OK; i++)
        chosen.push_back(ref.name);
    EXPECT_EQ(chosen, (std::vector<std::string> { "one.txt", "two.txt" }));
    ASSERT_EQ(zevrin::display::SyncWindow(panel->Window()), B_OK);
    EXPECT_TRUE(panel->IsShowing()) << "not hidden when done";
    EXPECT_EQ(mRecorder->Count(B_CANCEL), 0u);

    BFilePanel modal(B_SAVE_PANEL, &mTarget, nullptr, 0, false, nullptr, nullptr, true);
    EXPECT_EQ(modal.Window()->Feel(), B_MODAL_APP_WINDOW_FEEL);
}

TEST_F(FilePanelTest, ClickingAColumnSortsByIt)
{
    mDir.Write("a.txt", "xxx");
    mDir.Write("b.txt", "x");
    mDir.Write("c.txt", "xx");
    std::filesystem::create_directory(mDir / "zfolder");
    // Modified: c oldest, then a, then b.
    auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(mDir / "c.txt", now - std::chrono::hours(30));
    std::filesystem::last_write_time(mDir / "a.txt", now - std::chrono::hours(20));
    std::filesystem::last_write_time(mDir / "b.txt", now - std::chrono::hours(10));
    entry_ref start(mDir.Path().c_str());
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_OPEN_PANEL, &mTarget, &start));
    BFilePanel* panel = owner.get();
    panel->Show();
    ASSERT_TRUE(WaitEntries(panel, 4));
    BWindow* window = panel->Window();
    BPoint name;
    BPoint size;
    BPoint modified;
    {
        BAutolock lock(window);
        BView* header = window->FindView("columns");
        BRect bounds = header->Bounds();
        float y = (bounds.top + bounds.bottom) / 2;
        float dateLeft = bounds.right - B_V_SCROLL_BAR_WIDTH - 130;
        name = zevrin::test::CentreInWindow(header, BRect(10, y, 10, y));
        size = zevrin::test::CentreInWindow(header, BRect(dateLeft - 60, y, dateLeft - 60, y));
        modified = zevrin::test::CentreInWindow(header, BRect(dateLeft + 20, y, dateLeft + 20, y));
    }
    struct Case {
        const char* column;
        BPoint* where;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        { "size", &size, { "zfolder", "b.txt", "c.txt", "a.txt" } },
        { "size again, largest first", &size, { "zfolder", "a.txt", "c.txt", "b.txt" } },
        { "modified", &modified, { "zfolder", "c.txt", "a.txt", "b.txt" } },
        { "name", &name, { "zfolder", "a.txt", "b.txt", "c.txt" } },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.column);
        zevrin::test::Click(window, *each.where);
        // The click reaches the header through the display thread and then
        // posts the sort: wait for its result rather than for a number of
        // hand-overs.
        WaitFor([&] { return Names(panel) == each.order; });
        EXPECT_EQ(Names(panel), each.order);
    }
}

// The path bar's segments are laid out by the text's width: the test walks
// leftwards from the bar's right end, clicking, until the panel moves.
TEST_F(FilePanelTest, ThePathBarOpensAnAncestor)
{
    std::filesystem::create_directories(mDir / "outer/inner");
    entry_ref start((mDir / "outer/inner").c_str());
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_OPEN_PANEL, &mTarget, &start));
    BFilePanel* panel = owner.get();
    panel->Show();
    ASSERT_TRUE(zevrin::test::WaitShown(panel->Window()));
    BWindow* window = panel->Window();
    BView* bar = window->FindView("pathbar");
    BRect bounds;
    {
        BAutolock lock(window);
        bounds = bar->Bounds();
    }
    float y = (bounds.top + bounds.bottom) / 2;
    bool moved = false;
    for (float x = bounds.right - 6; x > bounds.left && !moved; x -= 4) {
        BPoint where;
        {
            BAutolock lock(window);
            where = zevrin::test::CentreInWindow(bar, BRect(x, y, x, y));
        }
        zevrin::test::Click(window, where);
        // Twice: the click posts the move, which the second sync covers.
        ASSERT_EQ(zevrin::display::SyncWindow(window), B_OK);
        ASSERT_EQ(zevrin::display::SyncWindow(window), B_OK);
        moved = Directory(panel) != mDir / "outer/inner";
    }
    EXPECT_EQ(Directory(panel), mDir / "outer") << "the nearest ancestor comes first";
}

TEST_F(FilePanelTest, AltUpGoesToTheParentAndUpAloneMovesTheSelection)
{
    std::filesystem::create_directories(mDir / "outer/inner");
    mDir.Write("outer/inner/a.txt", "x");
    mDir.Write("outer/inner/b.txt", "x");
    entry_ref start((mDir / "outer/inner").c_str());
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_OPEN_PANEL, &mTarget, &start));
    BFilePanel* panel = owner.get();
    panel->Show();
    ASSERT_TRUE(WaitEntries(panel, 2));
    {
        BAutolock lock(panel->Window());
        List(panel)->Select(1);
    }
    zevrin::test::PressKey(panel->Window(), InputEvent::Key::Up);
    ASSERT_EQ(zevrin::display::SyncWindow(panel->Window()), B_OK);
    EXPECT_EQ(Directory(panel), mDir / "outer/inner");
    {
        BAutolock lock(panel->Window());
        EXPECT_EQ(List(panel)->CurrentSelection(), 0);
    }

    PressWith(panel->Window(), InputEvent::Key::Up, B_OPTION_KEY);
    ASSERT_TRUE(WaitFor([&] { return Directory(panel) == mDir / "outer"; }));
    PressWith(panel->Window(), InputEvent::Key::Up, B_OPTION_KEY);
    ASSERT_TRUE(WaitFor([&] { return Directory(panel) == mDir.Path(); }));
    EXPECT_TRUE(FocusOf(panel).inList);
    EXPECT_EQ(mRecorder->Messages().size(), 0u);
}

TEST_F(FilePanelTest, ControlLSelectsTheLocationShowingThePath)
{
    std::filesystem::create_directory(mDir / "sub");
    entry_ref start(mDir.Path().c_str());
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_OPEN_PANEL, &mTarget, &start));
    BFilePanel* panel = owner.get();
    panel->Show();
    ASSERT_TRUE(WaitEntries(panel, 1));
    ASSERT_TRUE(FocusOf(panel).inList) << "an open panel starts in the list";

    PressControl(panel->Window(), "l");
    ASSERT_TRUE(WaitFor([&] { return FocusOf(panel).inLocation; }));
    Focus focus = FocusOf(panel);
    EXPECT_EQ(focus.location, mDir.Path());
    EXPECT_EQ(focus.selectionStart, 0);
    EXPECT_EQ(focus.selectionEnd, int32(mDir.Path().size())) << "all of it, to copy or type over";

    // Typing replaces the selected path.
    Type(panel->Window(), (mDir / "sub").c_str());
    zevrin::test::PressKey(panel->Window(), InputEvent::Key::Enter);
    ASSERT_TRUE(WaitFor([&] { return Directory(panel) == mDir / "sub"; }));
    EXPECT_TRUE(FocusOf(panel).inList);
    EXPECT_EQ(FocusOf(panel).location, mDir / "sub");
}

TEST_F(FilePanelTest, ATildeInTheListEditsTheLocationFromHome)
{
    std::filesystem::create_directory(mHomeDir / "docs");
    struct Case {
        const char* typed; // after the "~" that starts the editing
        std::string directory;
    };
    const Case cases[] = {
        { "", mHomeDir.Path() },
        { "/docs", mHomeDir / "docs" },
    };
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_OPEN_PANEL, &mTarget));
    BFilePanel* panel = owner.get();
    panel->Show();
    ASSERT_TRUE(zevrin::test::WaitShown(panel->Window()));
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string("~") + each.typed);
        panel->SetPanelDirectory(mDir.Path().c_str());
        {
            BAutolock lock(panel->Window());
            List(panel)->MakeFocus(true);
        }
        Type(panel->Window(), "~");
        ASSERT_TRUE(WaitFor([&] { return FocusOf(panel).inLocation; }));
        Focus focus = FocusOf(panel);
        EXPECT_EQ(focus.location, "~");
        EXPECT_EQ(focus.selectionStart, 1) << "the caret after the ~, nothing selected";
        EXPECT_EQ(focus.selectionEnd, 1);
        EXPECT_EQ(Directory(panel), mDir.Path()) << "nothing moves before Enter";
        Type(panel->Window(), each.typed);
        zevrin::test::PressKey(panel->Window(), InputEvent::Key::Enter);
        ASSERT_TRUE(WaitFor([&] { return Directory(panel) == each.directory; }));
        EXPECT_TRUE(FocusOf(panel).inList);
    }
}

namespace {

struct PanelItemName {
    int32 index = -1;
    std::string name;
};

// Lets every entry through but holds the reading thread at one of them
// until released, so that a test can act while a listing is unfinished.
class HoldingFilter : public BRefFilter {
public:
    explicit HoldingFilter(int32 holdAt)
        : mHoldAt(holdAt)
    {
    }

    bool Filter(const entry_ref*, BNode*, struct stat*, const char*) override
    {
        std::unique_lock<std::mutex> lock(mLock);
        if (++mSeen == mHoldAt) {
            mHeld = true;
            mChanged.notify_all();
            mChanged.wait(lock, [this] { return mReleased; });
        }
        return true;
    }

    bool WaitHeld()
    {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, zevrin::test::kControlDeadline, [this] { return mHeld; });
    }

    bool Held()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mHeld && !mReleased;
    }

    void Release()
    {
        std::lock_guard<std::mutex> guard(mLock);
        mReleased = true;
        mChanged.notify_all();
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    int32 mHoldAt;
    int32 mSeen = 0;
    bool mHeld = false;
    bool mReleased = false;
};

}

// Keys work while a huge folder is still being read: the listing is held
// part way (by its filter) while the test types, and goes on after.
TEST_F(FilePanelTest, KeysWorkWhileAHugeFolderIsStillBeingRead)
{
    constexpr int32 kCount = 50000;
    std::string folder = mDir / "huge";
    std::filesystem::create_directory(folder);
    for (int32 i = 0; i < kCount; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "/f%05d", int(i));
        int fd = ::open((folder + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << folder + name;
        ::close(fd);
    }
    HoldingFilter filter(kCount / 2);
    entry_ref start(folder.c_str());
    std::unique_ptr<BFilePanel> owner(new BFilePanel(B_OPEN_PANEL, &mTarget, &start, 0, true, nullptr, &filter));
    BFilePanel* panel = owner.get();
    // Goes before the panel does, whatever fails: the panel's reader is
    // only joined once the filter lets it go.
    struct ReleaseAtEnd {
        HoldingFilter& filter;
        ~ReleaseAtEnd() { filter.Release(); }
    } releaseAtEnd { filter };
    panel->Show();
    ASSERT_TRUE(filter.WaitHeld());
    // The batches read before the hold are in the list.
    ASSERT_EQ(zevrin::display::SyncWindow(panel->Window()), B_OK);
    int32 shown = CountEntries(panel);
    ASSERT_GT(shown, 1000);
    ASSERT_LT(shown, kCount);

    auto selected = [&] {
        BAutolock lock(panel->Window());
        int32 index = List(panel)->CurrentSelection();
        PanelItemName name;
        panel->Rewind();
        entry_ref ref;
        if (panel->GetNextSelectedRef(&ref) == B_OK)
            name.name = ref.name;
        name.index = index;
        return name;
    };
    Type(panel->Window(), "f3");
    ASSERT_EQ(zevrin::display::SyncWindow(panel->Window()), B_OK);
    PanelItemName typed = selected();
    EXPECT_EQ(typed.name.rfind("f3", 0), 0u) << typed.name;

    struct Step {
        const char* key;
        InputEvent::Key press;
        int32 index; // -1: one after the type-ahead's entry
    };
    const Step steps[] = {
        { "Down", InputEvent::Key::Down, typed.index + 1 },
        { "End", InputEvent::Key::End, shown - 1 },
        { "Home", InputEvent::Key::Home, 0 },
    };
    for (const Step& each : steps) {
        SCOPED_TRACE(each.key);
        zevrin::test::PressKey(panel->Window(), each.press);
        ASSERT_EQ(zevrin::display::SyncWindow(panel->Window()), B_OK);
        EXPECT_EQ(selected().index, each.index);
        EXPECT_TRUE(filter.Held()) << "the listing has not ended";
        EXPECT_EQ(CountEntries(panel), shown);
    }
    std::string first = selected().name;

    filter.Release();
    // The rest of the listing (every entry through the filter, which opens
    // each) may take a while under a sanitizer on a small machine: a
    // deadline of its own, well inside the test's time-out.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(80);
    while (CountEntries(panel) < kCount && std::chrono::steady_clock::now() < deadline)
        snooze(5000);
    ASSERT_TRUE(WaitEntries(panel, kCount));
    EXPECT_EQ(selected().name, first) << "the selection stays on its entry as the rest comes in";
    EXPECT_EQ(Directory(panel), folder);
}

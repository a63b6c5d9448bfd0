#include "framework/TLangDlg.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/interface/Button.h"
#include "platform/interface/ListItem.h"
#include "platform/interface/ListView.h"
#include "tests/platform/interface/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using zevrin::display::InputEvent;
using zevrin::test::Blocking;

namespace {

class TLangDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tlangdlg-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
    }

    void TearDown() override { std::filesystem::remove_all(mRoot); }

    std::string Write(const std::string& text)
    {
        std::string path = mRoot + "/strings";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }

    std::string mRoot;
};

struct Listed {
    std::vector<std::string> names;
    int32 selected = -1;
};

Listed ListOf(TLangDlg* dialog)
{
    Listed listed;
    if (!dialog->Lock())
        return listed;
    BListView* list = dialog->LanguageList();
    for (int32 i = 0; i < list->CountItems(); i++)
        listed.names.push_back(static_cast<BStringItem*>(list->ItemAt(i))->Text());
    listed.selected = list->CurrentSelection();
    dialog->Unlock();
    return listed;
}

// Quits a dialog that was never shown, or one that has ended.
void Close(TLangDlg* dialog)
{
    if (dialog->Lock())
        dialog->Quit();
}

const char kTwoLanguages[] = "# Texts\n"
                             "-1 \"English\"\n"
                             "1 \"Open\"\n"
                             "2 \"Quit\"\n"
                             "-1 \"Deutsch\"\n"
                             "1 \"Öffnen\"\n"
                             "-1 \"Français\"\n";

} // namespace

TEST_F(TLangDlgTest, ListsTheHeadersInFileOrderWithTheFirstSelected)
{
    struct Case {
        const char* name;
        std::string file;
        bool write;
        std::vector<std::string> expected;
    };
    // clang-format off
    const Case cases[] = {
        { "headers, entries and comments", kTwoLanguages, true, { "English", "Deutsch", "Français" } },
        { "a file without headers", "1 \"Open\"\n# -1 \"Hidden\"\n", true, { "English" } },
        { "an empty file", "", true, { "English" } },
        { "no file", "", false, { "English" } },
        { "a name twice is listed twice", "-1 \"Deutsch\"\n-1 \"Deutsch\"\n", true, { "Deutsch", "Deutsch" } },
        { "a header without quotes adds nothing", "-1 Deutsch\n-1 \"Español\"\n", true, { "Español" } },
        { "a name of 255 characters adds nothing",
          "-1 \"" + std::string(255, 'n') + "\"\n-1 \"" + std::string(254, 'm') + "\"\n", true,
          { std::string(254, 'm') } },
        { "a name open to the end adds nothing", "-1 \"English\"\n-1 \"Deutsch\n", true, { "English" } },
        { "a name over two lines", "-1 \"Two\nlines\"\n", true, { "Two\nlines" } },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.write ? Write(c.file) : mRoot + "/missing";
        TLangDlg* dialog = new TLangDlg(path.c_str());
        EXPECT_STREQ(dialog->Title(), "Language");
        EXPECT_TRUE(dialog->IsHidden());
        Listed listed = ListOf(dialog);
        EXPECT_EQ(listed.names, c.expected);
        EXPECT_EQ(listed.selected, 0);
        Close(dialog);
    }
}

TEST_F(TLangDlgTest, WithNothingSelectedTheChoiceIsEnglish)
{
    std::string path = Write("-1 \"Deutsch\"\n-1 \"Français\"\n");
    TLangDlg* dialog = new TLangDlg(path.c_str());
    ASSERT_TRUE(dialog->Lock());
    dialog->LanguageList()->Select(1);
    dialog->UpdateData(true);
    EXPECT_STREQ(dialog->ChosenLanguage(), "Français");
    dialog->LanguageList()->DeselectAll();
    dialog->UpdateData(true);
    EXPECT_STREQ(dialog->ChosenLanguage(), "English");
    dialog->UpdateData(false);
    EXPECT_STREQ(dialog->ChosenLanguage(), "English") << "UpdateData(false) changes nothing";
    dialog->Quit();
}

TEST_F(TLangDlgTest, LayoutOfTheListAndTheDefaultButton)
{
    std::string path = Write(kTwoLanguages);
    TLangDlg* dialog = new TLangDlg(path.c_str());
    ASSERT_TRUE(dialog->Lock());
    EXPECT_EQ(dialog->Bounds(), BRect(0, 0, 200, 128));
    EXPECT_EQ(dialog->Feel(), B_MODAL_APP_WINDOW_FEEL);
    BListView* list = dialog->LanguageList();
    EXPECT_STREQ(list->Name(), "Languages");
    EXPECT_EQ(list->ListType(), B_SINGLE_SELECTION_LIST);
    EXPECT_STREQ(list->Parent()->Name(), "ScrollLanguages");
    BRect inWindow = list->ConvertToScreen(list->Bounds());
    inWindow.OffsetBy(-dialog->Frame().left, -dialog->Frame().top);
    EXPECT_EQ(inWindow, BRect(8, 8, 177, 80));
    BButton* ok = dialog->DefaultButton();
    ASSERT_NE(ok, nullptr);
    EXPECT_STREQ(ok->Label(), "OK");
    EXPECT_EQ(ok->Frame(), BRect(120, 96, 192, 120));
    EXPECT_EQ(ok->Command(), kDialogOk);
    EXPECT_EQ(list->InvocationCommand(), kDialogOk);
    EXPECT_EQ(list->SelectionCommand(), kLanguageTick);
    dialog->Quit();
}

// Every way of ending the dialog leaves the selected item's text behind.
TEST_F(TLangDlgTest, EveryEndLeavesTheSelectedLanguage)
{
    enum class End { Enter,
        DoubleClick,
        ClickOk,
        Escape };
    struct Case {
        const char* name;
        int32 downs; // Down-arrow presses before the end
        End end;
        uint32 code;
        const char* chosen;
    };
    // clang-format off
    const Case cases[] = {
        { "Enter on the preselected first item", 0, End::Enter,       kDialogOk,     "English" },
        { "Down, then Enter",                    1, End::Enter,       kDialogOk,     "Deutsch" },
        { "a double click on the third item",    0, End::DoubleClick, kDialogOk,     "Français" },
        { "Down twice, then a click on OK",      2, End::ClickOk,     kDialogOk,     "Français" },
        { "Down, then Escape",                   1, End::Escape,      kDialogCancel, "Deutsch" },
    };
    // clang-format on
    std::string path = Write(kTwoLanguages);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLangDlg* dialog = new TLangDlg(path.c_str());
        Blocking<uint32> modal([dialog] { return dialog->DoModal(); });
        ASSERT_TRUE(zevrin::test::WaitShown(dialog));
        for (int32 i = 0; i < c.downs; i++)
            zevrin::test::PressKey(dialog, InputEvent::Key::Down);
        ASSERT_EQ(zevrin::display::SyncWindow(dialog), B_OK);
        switch (c.end) {
        case End::Enter:
            zevrin::test::PressKey(dialog, InputEvent::Key::Enter);
            break;
        case End::Escape:
            zevrin::test::PressKey(dialog, InputEvent::Key::Escape);
            break;
        case End::DoubleClick:
        case End::ClickOk: {
            ASSERT_TRUE(dialog->Lock());
            BPoint where = c.end == End::ClickOk
                ? zevrin::test::CentreInWindow(dialog->DefaultButton(), dialog->DefaultButton()->Bounds())
                : zevrin::test::CentreInWindow(dialog->LanguageList(), dialog->LanguageList()->ItemFrame(2));
            dialog->Unlock();
            if (c.end == End::ClickOk)
                zevrin::test::Click(dialog, where);
            else
                zevrin::test::DoubleClick(dialog, where);
            break;
        }
        }
        uint32 code = 0;
        ASSERT_TRUE(modal.Wait(&code)) << "DoModal did not return";
        EXPECT_EQ(code, c.code);
        EXPECT_STREQ(dialog->ChosenLanguage(), c.chosen);
        EXPECT_TRUE(dialog->IsHidden());
        dialog->PostMessage(B_QUIT_REQUESTED);
    }
}

TEST_F(TLangDlgTest, AClearedSelectionGoesBackToTheFirstItem)
{
    std::string path = Write(kTwoLanguages);
    TLangDlg* dialog = new TLangDlg(path.c_str());
    Blocking<uint32> modal([dialog] { return dialog->DoModal(); });
    ASSERT_TRUE(zevrin::test::WaitShown(dialog));
    zevrin::test::PressKey(dialog, InputEvent::Key::Down);
    ASSERT_EQ(zevrin::display::SyncWindow(dialog), B_OK);
    EXPECT_EQ(ListOf(dialog).selected, 1);

    // A click below the last item clears the selection; the list's
    // selection message puts the first item back.
    ASSERT_TRUE(dialog->Lock());
    BListView* list = dialog->LanguageList();
    BRect last = list->ItemFrame(list->CountItems() - 1);
    BRect below(last.left, last.bottom + 2, last.right, last.bottom + 6);
    ASSERT_LT(below.bottom, list->Bounds().bottom) << "the list must have room below its items";
    BPoint where = zevrin::test::CentreInWindow(list, below);
    dialog->Unlock();
    zevrin::test::Click(dialog, where);
    ASSERT_TRUE(zevrin::test::WaitFor([&] { return ListOf(dialog).selected == 0; }));
    EXPECT_TRUE(modal.StillBlocked());

    zevrin::test::PressKey(dialog, InputEvent::Key::Enter);
    uint32 code = 0;
    ASSERT_TRUE(modal.Wait(&code));
    EXPECT_STREQ(dialog->ChosenLanguage(), "English");
    dialog->PostMessage(B_QUIT_REQUESTED);
}

/*
 * Builds menus from packed description strings through TWindow and checks the items, the key bar,
 * submenus and shortcut delivery that result. Expected items are written as text, and Describe
 * turns a live menu into the same text, so one comparison covers labels, shortcuts, commands and
 * separators. Windows from MakeWindow are never shown, so they must end through Dispose. The last
 * test shows its window, because an injected key press has to travel through the running window to
 * MessageReceived.
 */
#include "framework/TWindow.h"
#include "platform/app/Message.h"
#include "platform/display/DisplayTesting.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/MenuBar.h"
#include "platform/interface/MenuItem.h"
#include "platform/kernel/OS.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// The digit equals the position in the tests' code arrays, so a wrong pairing of item and code can
// be read straight from Describe's output.
constexpr uint32 kC0 = four_char_code("cmd0");
constexpr uint32 kC1 = four_char_code("cmd1");
constexpr uint32 kC2 = four_char_code("cmd2");
constexpr uint32 kC3 = four_char_code("cmd3");
constexpr uint32 kC4 = four_char_code("cmd4");

// The null name leaves the window without a preferences key. The frame's edges are inclusive, so
// 50 to 349 gives bounds of 0 to 299 across and 0 to 199 down.
TWindow* MakeWindow(bool statusBar = false)
{
    return new TWindow(nullptr, false, BRect(50, 50, 349, 249), "menus", B_TITLED_WINDOW, 0, statusBar,
        B_CURRENT_WORKSPACE);
}

// Quits a window that was never shown: it is deleted at once.
void Dispose(BWindow* window)
{
    // Quit needs the lock and takes the window with it, so there is no matching Unlock and the
    // pointer is dead afterwards.
    if (window->Lock())
        window->Quit();
}

// "label/shortcut/command" per item, "-" for a separator.
std::vector<std::string> Describe(BMenu* menu)
{
    std::vector<std::string> items;
    for (int32 i = 0; i < menu->CountItems(); i++) {
        BMenuItem* item = menu->ItemAt(i);
        // Separators are settled before the label is read. Their command is not listed, although
        // the separator still uses up one position in the code array.
        if (item->IsSeparator()) {
            items.push_back("-");
            continue;
        }
        // Zero means the item has no shortcut. The middle field then stays empty, as in
        // "Close//cmd2".
        char shortcut = item->Shortcut();
        std::string entry = std::string(item->Label()) + "/" + (shortcut != 0 ? std::string(1, shortcut) : "") + "/";
        uint32 command = item->Command();
        // The high byte goes first, the order in which four_char_code packed the characters, so
        // kC0 reads back as "cmd0".
        entry += std::string { char(command >> 24), char(command >> 16), char(command >> 8), char(command) };
        items.push_back(entry);
    }
    return items;
}

using Items = std::vector<std::string>;

} // namespace

// Text before the first bar is the title, and each later field is a label whose last character is
// the shortcut: "Open...O" becomes "Open..." with O. A last character of space means no shortcut.
// Codes go by position, separators included, which is why Quit, the fifth field, gets cmd4 and
// cmd3 is skipped.
TEST(TWindowMenus, CreateMenuReadsTheDescription)
{
    uint32 codes[] = { kC0, kC1, kC2, kC3, kC4 };
    struct Case {
        const char* name;
        const char* description;
        // The count decides how many items there are, not the number of fields: "M|AA" with count
        // 3 yields one real item and two empty ones that still carry their codes.
        int32 count;
        bool withCodes;
        const char* title;
        Items items;
    };
    // clang-format off
    const Case cases[] = {
        { "the file menu", "File|NewN|Open...O|Close |-|QuitQ", 5, true, "File",
          { "New/N/cmd0", "Open.../O/cmd1", "Close//cmd2", "-", "Quit/Q/cmd4" } },
        { "one character", "M|X", 1, true, "M", { "X//cmd0" } },
        { "a space kept before the shortcut", "M|Quit Q", 1, true, "M", { "Quit /Q/cmd0" } },
        { "an empty field", "M||Y ", 2, true, "M", { "//cmd0", "Y//cmd1" } },
        { "fewer fields than the count", "M|AA", 3, true, "M", { "A/A/cmd0", "//cmd1", "//cmd2" } },
        { "count 0", "M|AA", 0, true, "M", {} },
        { "negative count", "M|AA", -1, true, "M", {} },
        { "null codes", "M|AA|BB", 2, false, "M", {} },
        { "empty description", "", 1, true, "", { "//cmd0" } },
    };
    // clang-format on
    TWindow* window = MakeWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The menu is never attached to the window, so it stays the test's to delete.
        std::unique_ptr<BMenu> menu(window->CreateMenu(c.count, c.description, c.withCodes ? codes : nullptr));
        ASSERT_NE(menu, nullptr);
        EXPECT_STREQ(menu->Name(), c.title);
        EXPECT_EQ(Describe(menu.get()), c.items);
        for (int32 i = 0; i < menu->CountItems(); i++) {
            uint32 modifiers = 0;
            menu->ItemAt(i)->Shortcut(&modifiers);
            if (menu->ItemAt(i)->Shortcut() != 0) {
                EXPECT_EQ(modifiers, B_COMMAND_KEY) << "no modifier but the command key";
            }
        }
    }
    Dispose(window);
}

// The two bars take space from opposite ends: the status bar removes 14 rows at the bottom (199
// becomes 185) and the key bar, created by the first AddMenu, moves the top down.
TEST(TWindowMenus, AddMenuMakesTheKeyBarAndTheUseableRectLeavesItOut)
{
    uint32 codes[] = { kC0, kC1, kC2 };
    TWindow* window = MakeWindow(true);
    EXPECT_EQ(window->FindView("keyBar"), nullptr);
    BRect bounds = window->Bounds();
    EXPECT_EQ(window->GetUseableRect(), BRect(0, 0, bounds.right, bounds.bottom - 14));
    EXPECT_TRUE(window->AddMenu(2, "File|NewN|QuitQ", codes));
    // Codes are counted from the start of the array passed in, so the second menu gets a pointer
    // to its own first code.
    EXPECT_TRUE(window->AddMenu(1, "Edit|CutX", codes + 2));
    ASSERT_TRUE(window->Lock());
    auto* bar = dynamic_cast<BMenuBar*>(window->FindView("keyBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->ResizingMode(), uint32(0x1214));
    ASSERT_EQ(bar->CountItems(), 2);
    EXPECT_STREQ(bar->ItemAt(0)->Label(), "File");
    EXPECT_STREQ(bar->ItemAt(1)->Label(), "Edit");
    EXPECT_EQ(bar->Frame().top, 0);
    EXPECT_EQ(bar->Frame().right, bounds.right);
    EXPECT_GT(bar->Frame().bottom, 10);
    // Frame edges are inclusive, so the free area starts one row below the bar's bottom row.
    EXPECT_EQ(window->GetUseableRect(), BRect(0, bar->Frame().bottom + 1, bounds.right, bounds.bottom - 14));
    window->Unlock();
    Dispose(window);
}

// A refused AddSubMenu leaves the ready-made menu with the caller, while an accepted one hands it
// to the window. The same menu can therefore be offered again after each refusal, and must not be
// deleted after the last call.
TEST(TWindowMenus, AddSubMenuNeedsAMenuAtTheIndex)
{
    uint32 codes[] = { kC0, kC1, kC2, kC3 };
    TWindow* window = MakeWindow();
    // Without a key bar nothing happens.
    EXPECT_FALSE(window->AddSubMenu(0, 0, 1, "Sub|AA", codes));
    auto* loose = new BMenu("Loose");
    EXPECT_FALSE(window->AddSubMenu(0, 0, loose));
    EXPECT_EQ(loose->Superitem(), nullptr) << "still the caller's";
    window->EnableMenu(kC0, false);
    window->CheckMenu(kC0, true);
    EXPECT_EQ(window->FindView("keyBar"), nullptr);

    ASSERT_TRUE(window->AddMenu(2, "File|NewN|QuitQ", codes));
    // Inserted at 1, Recent lands between New and Quit. Loose later goes in at 0 and pushes
    // everything down, giving Loose, New, Recent, Quit, so Recent is looked up at 2 below.
    EXPECT_TRUE(window->AddSubMenu(0, 1, 1, "Recent|OneO", codes + 2));
    EXPECT_FALSE(window->AddSubMenu(1, 0, 1, "Nowhere|TwoT", codes + 3)) << "no menu at index 1";
    EXPECT_FALSE(window->AddSubMenu(-1, 0, loose));
    EXPECT_FALSE(window->AddSubMenu(0, 9, loose)) << "position outside the menu";
    EXPECT_EQ(loose->Superitem(), nullptr);
    EXPECT_TRUE(window->AddSubMenu(0, 0, loose));
    EXPECT_NE(loose->Superitem(), nullptr) << "the window's now";

    ASSERT_TRUE(window->Lock());
    auto* bar = dynamic_cast<BMenuBar*>(window->FindView("keyBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->CountItems(), 1);
    BMenu* file = bar->SubmenuAt(0);
    ASSERT_EQ(file->CountItems(), 4);
    EXPECT_EQ(file->SubmenuAt(0), loose);
    EXPECT_STREQ(file->ItemAt(2)->Label(), "Recent");
    EXPECT_EQ(Describe(file->SubmenuAt(2)), (Items { "One/O/cmd2" }));
    EXPECT_EQ(bar->FindItem("Two"), nullptr);
    window->Unlock();

    // Enabling and marking reach the items of submenus; unknown codes do
    // nothing.
    window->EnableMenu(kC2, false);
    window->CheckMenu(kC1, true);
    window->EnableMenu(four_char_code("none"), false);
    window->CheckMenu(four_char_code("none"), true);
    ASSERT_TRUE(window->Lock());
    // kC2 belongs to One inside Recent, while kC1 is Quit in the File menu itself, so both depths
    // are covered. New, with kC0, must stay as it was.
    EXPECT_FALSE(bar->FindItem(kC2)->IsEnabled());
    EXPECT_TRUE(bar->FindItem(kC1)->IsMarked());
    EXPECT_TRUE(bar->FindItem(kC0)->IsEnabled());
    EXPECT_FALSE(bar->FindItem(kC0)->IsMarked());
    window->Unlock();
    window->EnableMenu(kC2, true);
    window->CheckMenu(kC1, false);
    ASSERT_TRUE(window->Lock());
    EXPECT_TRUE(bar->FindItem(kC2)->IsEnabled());
    EXPECT_FALSE(bar->FindItem(kC1)->IsMarked());
    window->Unlock();
    Dispose(window);
}

namespace {

// Counts arrivals of kC0 and passes every other message on, so the window otherwise behaves as a
// plain TWindow.
class CountingWindow : public TWindow {
public:
    CountingWindow()
        : TWindow(nullptr, false, BRect(50, 50, 349, 249), "menus", B_TITLED_WINDOW, 0, false, B_CURRENT_WORKSPACE)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what == kC0)
            ++chosen;
        else
            TWindow::MessageReceived(message);
    }

    // Atomic because the window's thread adds to it while the test's thread reads it.
    std::atomic<int32> chosen { 0 };
};

}

TEST(TWindowMenus, AShortcutOfTheKeyBarSendsItsCodeOnce)
{
    uint32 codes[] = { kC0, kC1 };
    auto* window = new CountingWindow;
    ASSERT_TRUE(window->AddMenu(2, "File|NewN|QuitQ", codes));
    window->Show();
    zevrin::display::InputEvent press;
    press.kind = zevrin::display::InputEvent::Kind::KeyDown;
    press.key = zevrin::display::InputEvent::Key::Character;
    press.text = "n";
    press.modifiers = B_CONTROL_KEY;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Showing takes effect on the window's own time, so input waits until a sync succeeds. The
    // loop retries every 2 ms and gives up after 20 seconds.
    while (zevrin::display::SyncWindow(window) != B_OK && std::chrono::steady_clock::now() < deadline)
        snooze(2000);
    zevrin::display::InjectInput(window, press);
    // The release is sent as well, so a shortcut that fired on both press and release would count
    // 2.
    press.kind = zevrin::display::InputEvent::Kind::KeyUp;
    zevrin::display::InjectInput(window, press);
    // Several round trips give the key events, and the message they lead to, time to be handled
    // before the count is read. They also leave room for an unwanted second message to arrive.
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(zevrin::display::SyncWindow(window), B_OK);
    EXPECT_EQ(window->chosen.load(), 1);
    if (window->Lock())
        window->Quit();
}

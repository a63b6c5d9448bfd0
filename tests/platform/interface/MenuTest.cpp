/*
 * Drives menus as a user would, by injecting mouse and key input into a real window, and checks
 * the outcome in the popups' pixels and in the messages that arrive. The first tests need no
 * window: they cover shortcut labels and matching, the item tree and message delivery. The others
 * call Build first, then send input, wait for the effect and read the window's log. Input is
 * handled on other threads, so a check for something that happens waits for it, and a check that
 * nothing happened syncs first. Item positions are computed from the layout metrics, not asked of
 * the popup.
 */
#include "platform/interface/Menu.h"
#include "platform/app/Message.h"
#include "platform/display/Display.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/MenuBar.h"
#include "platform/interface/MenuItem.h"
#include "platform/interface/PopUpMenu.h"
#include "platform/interface/Screen.h"
#include "platform/interface/Window.h"
#include "platform/interface/detail/MenuLook.h"
#include "platform/interface/detail/MenuSession.h"
#include "platform/interface/detail/MenuShortcuts.h"
#include "tests/platform/interface/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

using zevrin::MenuSession;
using zevrin::display::Display;
using zevrin::display::InputEvent;
using zevrin::test::WaitFor;

namespace {

// The window's log holds labels and indexes, not these codes. They matter where a test looks an
// item up by command, such as kQuit, which must not be found in a menu without it.
constexpr uint32 kNew = four_char_code("new!");
constexpr uint32 kOpen = four_char_code("opn!");
constexpr uint32 kGone = four_char_code("gon!");
constexpr uint32 kQuit = four_char_code("qut!");
constexpr uint32 kRecentA = four_char_code("rca!");
constexpr uint32 kRecentB = four_char_code("rcb!");
constexpr uint32 kCut = four_char_code("cut!");
constexpr uint32 kPaste = four_char_code("pst!");

// The window of the menu tests: logs the menus' messages as
// "<label> <index>", checking the fields every chosen item carries.
class MenuWindow : public BWindow {
public:
    MenuWindow(BRect frame)
        : BWindow(frame, "menus", B_TITLED_WINDOW, 0)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        void* source = nullptr;
        int32 index = -1;
        int64 when = 0;
        // A message that lacks one of the three fields, or whose time is not positive, goes to the
        // base class and stays out of the log. A test waiting for it then fails.
        if (message->FindPointer("source", &source) != B_OK || message->FindInt32("index", &index) != B_OK
            || message->FindInt64("when", &when) != B_OK || when <= 0) {
            BWindow::MessageReceived(message);
            return;
        }
        // The label is read through the raw pointer, so the item must still exist when its message
        // is handled.
        auto* item = static_cast<BMenuItem*>(source);
        std::lock_guard<std::mutex> guard(mLock);
        mLog.push_back(std::string(item->Label()) + " " + std::to_string(index));
    }

    std::vector<std::string> Log()
    {
        // Returns a copy, so that a test can compare the log while the window's thread goes on
        // adding to it.
        std::lock_guard<std::mutex> guard(mLock);
        return mLog;
    }

private:
    std::mutex mLock;
    std::vector<std::string> mLog;
};

using Log = std::vector<std::string>;

// The bar: File (New Ctrl+N, Open... Ctrl+O, Gone disabled, a separator,
// Recent with two items, Quit Ctrl+Q) and Edit (Cut Ctrl+X, Paste Ctrl+V).
class MenuTest : public testing::Test {
protected:
    // Called by each test rather than from SetUp, so that a test can choose the frame. The tests
    // rely on the order of the items added here: New 0, Open... 1, Gone 2, the separator 3, Recent
    // 4, Quit 5. A failed assertion at the end returns from Build only, not from the test.
    void Build(BRect frame = BRect(100, 100, 499, 399))
    {
        mWindow = new MenuWindow(frame);
        mBar = new BMenuBar(mWindow->Bounds(), "bar");
        mFile = new BMenu("File");
        mFile->AddItem(new BMenuItem("New", new BMessage(kNew), 'N'));
        mFile->AddItem(new BMenuItem("Open...", new BMessage(kOpen), 'O'));
        mGone = new BMenuItem("Gone", new BMessage(kGone), 'G');
        mGone->SetEnabled(false);
        mFile->AddItem(mGone);
        mFile->AddSeparatorItem();
        mRecent = new BMenu("Recent");
        mRecent->AddItem(new BMenuItem("A", new BMessage(kRecentA)));
        mRecent->AddItem(new BMenuItem("B", new BMessage(kRecentB)));
        mFile->AddItem(mRecent);
        mFile->AddItem(new BMenuItem("Quit", new BMessage(kQuit), 'Q'));
        mEdit = new BMenu("Edit");
        mEdit->AddItem(new BMenuItem("Cut", new BMessage(kCut), 'X'));
        mEdit->AddItem(new BMenuItem("Paste", new BMessage(kPaste), 'V'));
        mBar->AddItem(mFile);
        mBar->AddItem(mEdit);
        mWindow->AddChild(mBar);
        mWindow->Show();
        ASSERT_TRUE(zevrin::test::WaitShown(mWindow));
    }

    void TearDown() override
    {
        // The window is null when Build did not run. Quit is called with the window locked and
        // ends it, so no Unlock follows.
        if (mWindow != nullptr && mWindow->Lock())
            mWindow->Quit();
    }

    void Sync()
    {
        // Several passes, so that work set off during one of them gets another pass to finish in.
        // Checks that something did not happen depend on this, as there is no event to wait for.
        for (int i = 0; i < 3; i++)
            ASSERT_EQ(zevrin::display::SyncWindow(mWindow), B_OK);
    }

    // Where an open menu is on the screen; an invalid rectangle when it is
    // not open.
    BRect PopupFrame(BMenu* menu, zevrin::display::window_id* id = nullptr)
    {
        BRect frame(0, 0, -1, -1);
        zevrin::display::window_id shown = MenuSession::PopupOf(menu, &frame);
        if (id != nullptr)
            *id = shown;
        // An id of 0 means the menu is not open. The frame is then replaced by an invalid one
        // whatever PopupOf left in it, so IsOpen needs to look only at the rectangle.
        return shown != 0 ? frame : BRect(0, 0, -1, -1);
    }

    bool IsOpen(BMenu* menu) { return PopupFrame(menu).IsValid(); }

    int32 Highlighted(BMenu* menu)
    {
        return HighlightOf(menu);
    }

    // The highlighted row, read from what the popup shows (the highlight's
    // colour at the row's left edge).
    int32 HighlightOf(BMenu* menu);

    // The centre of an item of an open menu, on the screen.
    BPoint ItemCentre(BMenu* menu, int32 index)
    {
        BRect frame = PopupFrame(menu);
        EXPECT_TRUE(frame.IsValid());
        BRect item = ItemFrame(menu, index);
        // Adds the popup's screen origin to the middle of the item's frame. With ItemFrame's fixed
        // 10 to 60 the point is always 35 to the right of the popup's left edge.
        return BPoint(frame.left + (item.left + item.right) / 2, frame.top + (item.top + item.bottom) / 2);
    }

    // An item's frame in its popup, as the column layout puts it.
    BRect ItemFrame(BMenu* menu, int32 index)
    {
        BFont font;
        zevrin::menu_look::Metrics metrics = zevrin::menu_look::MetricsOf(font);
        // Adds up the heights of the rows above. For item 4 of File that is the padding, three
        // item heights and one separator height. Scrolling is not counted, so the result holds
        // only for a menu that shows its first item at the top.
        float y = zevrin::menu_look::kColumnPadding;
        for (int32 i = 0; i < index; i++)
            y += menu->ItemAt(i)->IsSeparator() ? zevrin::menu_look::kSeparatorHeight : metrics.itemHeight;
        float height = menu->ItemAt(index)->IsSeparator() ? zevrin::menu_look::kSeparatorHeight : metrics.itemHeight;
        // The left and right edges are a fixed band inside the row, not its full width. A BRect
        // includes its last row of pixels, hence the -1.
        return BRect(10, y, 60, y + height - 1);
    }

    // The centre of a bar title, on the screen.
    BPoint TitleCentre(int32 index)
    {
        // The bar's geometry is read from the test's thread, so the window stays locked until the
        // point has been converted.
        EXPECT_TRUE(mWindow->Lock());
        BFont font;
        float x = zevrin::menu_look::kBarInset;
        for (int32 i = 0; i < index; i++)
            x += font.StringWidth(mBar->ItemAt(i)->Label()) + 2 * zevrin::menu_look::kTitlePadding;
        // Horizontally this is 8 pixels into the title rather than its exact middle, which is
        // enough to hit it. Title 1 starts at the bar's inset plus the width of "File" and twice
        // the title padding.
        BPoint centre = mBar->ConvertToScreen(BPoint(x + 8, mBar->Bounds().Height() / 2));
        mWindow->Unlock();
        return centre;
    }

    // Mouse input at a point of the screen, through the window it falls in
    // as the display sends it (a popup's or the window's).
    void Mouse(InputEvent::Kind kind, BPoint screen, BMenu* over = nullptr)
    {
        InputEvent event;
        event.kind = kind;
        // With a menu given, the event goes to that popup's own window, in its coordinates. If the
        // popup is not open the assertion fails and nothing is sent.
        if (over != nullptr) {
            zevrin::display::window_id id = 0;
            BRect frame = PopupFrame(over, &id);
            ASSERT_NE(id, 0);
            event.where = BPoint(screen.x - frame.left, screen.y - frame.top);
            Display::Get().Inject(id, event);
            return;
        }
        BRect frame = mWindow->Frame();
        // The point may lie outside the window's frame or under a popup. It is still sent to the
        // window, as happens when the window holds the pointer.
        event.where = BPoint(screen.x - frame.left, screen.y - frame.top);
        zevrin::display::InjectInput(mWindow, event);
    }

    void Click(BPoint screen, BMenu* over = nullptr)
    {
        Mouse(InputEvent::Kind::MouseDown, screen, over);
        // The popup is looked up again for the release. A menu that had closed on the press would
        // fail the assertion in Mouse, so choosing has to wait for the release.
        Mouse(InputEvent::Kind::MouseUp, screen, over);
    }

    void Key(InputEvent::Key key, const char* text = "", uint32 modifiers = 0)
    {
        InputEvent down;
        down.kind = InputEvent::Kind::KeyDown;
        down.key = key;
        down.text = text;
        down.modifiers = modifiers;
        // Keys go to the test window even while a menu is open, so it is up to the menu code to
        // route them to the popup.
        zevrin::display::InjectInput(mWindow, down);
        InputEvent up = down;
        up.kind = InputEvent::Kind::KeyUp;
        zevrin::display::InjectInput(mWindow, up);
    }

    MenuWindow* mWindow = nullptr;
    BMenuBar* mBar = nullptr;
    BMenu* mFile = nullptr;
    BMenu* mEdit = nullptr;
    BMenu* mRecent = nullptr;
    BMenuItem* mGone = nullptr;
};

// Finds the highlight without asking the menu, by looking for the selection colour in a copy of
// the popup's pixels. Returns the item's index, -1 when no row is highlighted or the menu is
// closed, and -2 when the pixels could not be read, so that a failed copy is not taken for "no
// highlight".
int32 MenuTest::HighlightOf(BMenu* menu)
{
    zevrin::display::window_id id = MenuSession::PopupOf(menu);
    if (id == 0)
        return -1;
    std::vector<uint32> pixels;
    int32 width = 0;
    int32 height = 0;
    // Without this the copy could show the popup as it was before the latest input.
    Sync();
    if (!Display::Get().CopyContents(id, &pixels, &width, &height))
        return -2;
    uint32 selected = zevrin::test::Rgb(ui_color(B_MENU_SELECTED_BACKGROUND_COLOR));
    for (int32 i = 0; i < menu->CountItems(); i++) {
        BRect item = ItemFrame(menu, i);
        int32 y = int32((item.top + item.bottom) / 2);
        if (y < height && (pixels[size_t(y) * size_t(width) + 3] & 0xffffff) == selected)
            return i;
    }
    return -1;
}

} // namespace

// Control is part of every shortcut, so 'n' without modifiers and 'N' with the command key give
// the same label. Letters are shown in upper case, and a key of 0 means no shortcut and an empty
// label.
TEST(MenuShortcuts, AreNamedAsTheDesktopNamesThem)
{
    struct Case {
        char key;
        uint32 modifiers;
        const char* label;
    };
    // clang-format off
    const Case cases[] = {
        { 'N',       B_COMMAND_KEY,                               "Ctrl+N" },
        { 'n',       0,                                           "Ctrl+N" },
        { 'S',       B_COMMAND_KEY | B_SHIFT_KEY,                 "Ctrl+Shift+S" },
        { 'q',       B_OPTION_KEY,                                "Ctrl+Alt+Q" },
        { char(B_DELETE), B_COMMAND_KEY,                          "Ctrl+Del" },
        { '1',       B_COMMAND_KEY,                               "Ctrl+1" },
        { 0,         B_COMMAND_KEY,                               "" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(zevrin::ShortcutLabel(c.key, c.modifiers), c.label);
    }
}

TEST(MenuShortcuts, MatchTheKeyWithControlWhateverTheLockKeys)
{
    struct Case {
        const char* name;
        char shortcut;
        uint32 shortcutModifiers;
        uint32 key;
        uint32 modifiers;
        bool matches;
    };
    // A press of the left Ctrl key, which counts as the command key as well. The lock keys added
    // to it in the cases must make no difference, while an extra Shift or Alt must prevent the
    // match.
    const uint32 ctrl = B_COMMAND_KEY | B_CONTROL_KEY | B_LEFT_CONTROL_KEY | B_LEFT_COMMAND_KEY;
    // clang-format off
    const Case cases[] = {
        { "ctrl+n",                 'N', 0,           'n', ctrl,                            true },
        { "ctrl+N",                 'N', 0,           'N', ctrl,                            true },
        { "with caps lock",         'N', 0,           'n', ctrl | B_CAPS_LOCK,              true },
        { "with num lock",          'N', 0,           'n', ctrl | B_NUM_LOCK,               true },
        { "without control",        'N', 0,           'n', 0,                               false },
        { "with shift too",         'N', 0,           'n', ctrl | B_SHIFT_KEY,              false },
        { "shift shortcut",         'S', B_SHIFT_KEY, 's', ctrl | B_SHIFT_KEY,              true },
        { "shift shortcut, no shift", 'S', B_SHIFT_KEY, 's', ctrl,                          false },
        { "with alt",               'N', 0,           'n', ctrl | B_OPTION_KEY,             false },
        { "another key",            'N', 0,           'm', ctrl,                            false },
        { "no shortcut",            0,   0,           0,   ctrl,                            false },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zevrin::ShortcutMatches(c.shortcut, c.shortcutModifiers, c.key, c.modifiers), c.matches);
    }
}

TEST(Menu, KeepsItsItemsInOrderAndFindsThemThroughSubmenus)
{
    BMenu menu("File");
    auto* newItem = new BMenuItem("New", new BMessage(kNew), 'N', B_SHIFT_KEY);
    EXPECT_TRUE(menu.AddItem(newItem));
    EXPECT_FALSE(menu.AddItem(newItem)) << "an item is in one menu only";
    EXPECT_FALSE(menu.AddItem(static_cast<BMenuItem*>(nullptr)));
    auto* open = new BMenuItem("Open", new BMessage(kOpen));
    // The menu has one item, so 0 and 1 are the valid places. A refused item stays with the
    // caller, which is why the same one can be added at 0 just below.
    EXPECT_FALSE(menu.AddItem(open, 5)) << "index past the end";
    EXPECT_FALSE(menu.AddItem(open, -1));
    EXPECT_TRUE(menu.AddItem(open, 0));
    EXPECT_TRUE(menu.AddSeparatorItem());
    auto* recent = new BMenu("Recent");
    auto* a = new BMenuItem("A", new BMessage(kRecentA));
    recent->AddItem(a);
    // Adding a submenu creates the item that stands for it, labelled with the submenu's name. The
    // order is now Open, Recent, New and the separator, as checked below.
    EXPECT_TRUE(menu.AddItem(recent, 1));
    // Accepting this would make a loop, and searches that go down through submenus would not end.
    EXPECT_FALSE(recent->AddItem(&menu)) << "a menu in its own submenu";

    ASSERT_EQ(menu.CountItems(), 4);
    EXPECT_EQ(menu.ItemAt(0), open);
    EXPECT_STREQ(menu.ItemAt(1)->Label(), "Recent");
    EXPECT_EQ(menu.ItemAt(2), newItem);
    EXPECT_TRUE(menu.ItemAt(3)->IsSeparator());
    EXPECT_EQ(menu.ItemAt(4), nullptr);
    EXPECT_EQ(menu.ItemAt(-1), nullptr);
    EXPECT_EQ(menu.SubmenuAt(1), recent);
    EXPECT_EQ(menu.SubmenuAt(0), nullptr);
    EXPECT_EQ(menu.IndexOf(newItem), 2);
    EXPECT_EQ(menu.IndexOf(recent), 1);
    // IndexOf looks at the menu's own items only, while FindItem below goes down into Recent and
    // finds the same item.
    EXPECT_EQ(menu.IndexOf(a), -1);
    EXPECT_EQ(menu.FindItem(kRecentA), a);
    EXPECT_EQ(menu.FindItem("A"), a);
    EXPECT_EQ(menu.FindItem("New"), newItem);
    EXPECT_EQ(menu.FindItem(kQuit), nullptr);
    EXPECT_EQ(menu.FindItem("Nothing"), nullptr);
    EXPECT_EQ(recent->Superitem(), menu.ItemAt(1));
    EXPECT_EQ(recent->Supermenu(), &menu);
    EXPECT_EQ(menu.Supermenu(), nullptr);
    EXPECT_EQ(a->Menu(), recent);
    EXPECT_EQ(newItem->Command(), kNew);
    uint32 modifiers = 0;
    EXPECT_EQ(newItem->Shortcut(&modifiers), 'N');
    // The item was made with Shift alone; the command key is added to whatever modifiers are
    // given. SetShortcut replaces the earlier ones, so Shift is gone afterwards.
    EXPECT_EQ(modifiers, B_SHIFT_KEY | B_COMMAND_KEY);
    newItem->SetShortcut('M', 0);
    EXPECT_EQ(newItem->Shortcut(&modifiers), 'M');
    EXPECT_EQ(modifiers, B_COMMAND_KEY);

    EXPECT_EQ(menu.FindMarked(), nullptr);
    open->SetMarked(true);
    EXPECT_EQ(menu.FindMarked(), open);
    recent->SetEnabled(false);
    EXPECT_FALSE(menu.ItemAt(1)->IsEnabled()) << "a disabled submenu disables its title";
    menu.ItemAt(3)->SetEnabled(true);
    EXPECT_FALSE(menu.ItemAt(3)->IsEnabled()) << "a separator is never enabled";

    // Removing by submenu takes its title item out too, so the count drops from 4 to 3 and the
    // submenu no longer has a superitem.
    EXPECT_TRUE(menu.RemoveItem(recent));
    EXPECT_EQ(recent->Superitem(), nullptr);
    EXPECT_EQ(menu.CountItems(), 3);
    // The cast selects the overload that takes an index, since a literal 0 can also be read as a
    // null pointer.
    BMenuItem* removed = menu.RemoveItem(int32(0));
    EXPECT_EQ(removed, open);
    EXPECT_EQ(open->Menu(), nullptr);
    EXPECT_FALSE(menu.RemoveItem(open));
    // Removed items and menus belong to the caller again, so the test deletes these two itself.
    delete open;
    delete recent;
}

TEST(Menu, SendsToItsTargetWithWhenSourceAndIndex)
{
    struct Catcher : BLooper {
        std::mutex lock;
        std::vector<std::string> log;
        void MessageReceived(BMessage* message) override
        {
            void* source = nullptr;
            int32 index = -1;
            int64 when = 0;
            std::lock_guard<std::mutex> guard(lock);
            if (message->FindPointer("source", &source) == B_OK && message->FindInt32("index", &index) == B_OK
                && message->FindInt64("when", &when) == B_OK)
                log.push_back(std::string(static_cast<BMenuItem*>(source)->Label()) + " " + std::to_string(index));
        }
    };
    auto* catcher = new Catcher;
    catcher->Run();
    BMenu menu("m");
    menu.AddItem(new BMenuItem("A", new BMessage(kRecentA)));
    menu.AddItem(new BMenuItem("B", new BMessage(kRecentB)));
    // Tried before a target is set: with nowhere to send, the error must come back from Invoke.
    EXPECT_EQ(menu.ItemAt(1)->Invoke(), B_BAD_HANDLER) << "no target and no window";
    EXPECT_EQ(menu.SetTargetForItems(catcher), B_OK);
    EXPECT_EQ(menu.ItemAt(1)->Invoke(), B_OK);
    // Invoke returning B_OK only means that the message was sent. It is handled on the catcher's
    // own thread, so its arrival has to be waited for.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> guard(catcher->lock);
        return !catcher->log.empty();
    }));
    {
        // The inner block releases the mutex before Quit, because the mutex is a member of the
        // looper that Quit ends.
        std::lock_guard<std::mutex> guard(catcher->lock);
        EXPECT_EQ(catcher->log, (Log { "B 1" }));
    }
    if (catcher->Lock())
        catcher->Quit();
}

TEST_F(MenuTest, BarIsAsHighAsItsTitles)
{
    Build();
    ASSERT_TRUE(mWindow->Lock());
    BFont font;
    // Height is bottom minus top, one less than the rows covered: a frame from 0 to 21 has height
    // 21 and 22 rows. Build gave the bar the whole window's bounds, so the bar must have set this
    // height itself.
    EXPECT_EQ(mBar->Frame().Height() + 1, zevrin::menu_look::MetricsOf(font).barHeight);
    EXPECT_EQ(mBar->Frame().Width(), mWindow->Bounds().Width());
    mWindow->Unlock();
}

TEST_F(MenuTest, AClickOnATitleOpensItsMenuBelowAndAClickChooses)
{
    Build();
    Click(TitleCentre(0));
    ASSERT_TRUE(WaitFor([&] { return IsOpen(mFile); }));
    BRect frame = PopupFrame(mFile);
    ASSERT_TRUE(mWindow->Lock());
    BRect bar = mBar->ConvertToScreen(mBar->Bounds());
    mWindow->Unlock();
    // The bar's bottom row still belongs to the bar, so the popup starts one row further down,
    // with neither gap nor overlap.
    EXPECT_EQ(frame.top, bar.bottom + 1) << "below the bar";
    EXPECT_EQ(frame.left, bar.left + zevrin::menu_look::kBarInset) << "under its title";

    // The popup shows the menu: its background, and dark text.
    zevrin::display::window_id id = 0;
    PopupFrame(mFile, &id);
    zevrin::test::Pixels shown;
    Sync();
    ASSERT_TRUE(Display::Get().CopyContents(id, &shown.pixels, &shown.width, &shown.height));
    EXPECT_EQ(shown.width, int32(frame.Width()) + 1);
    EXPECT_GT(shown.Count(BRect(0, 0, shown.width - 1, shown.height - 1),
                  zevrin::test::Rgb(ui_color(B_MENU_BACKGROUND_COLOR))),
        shown.width * shown.height / 2);
    // The band is moved from 10..60 to 20..70.
    EXPECT_GT(shown.Count(ItemFrame(mFile, 0).OffsetByCopy(10, 0), 0x000000, 80), 5) << "the label New";

    Click(ItemCentre(mFile, 1), mFile);
    ASSERT_TRUE(WaitFor([&] { return mWindow->Log().size() == 1; }));
    EXPECT_EQ(mWindow->Log(), (Log { "Open... 1" }));
    // Not waited for: once the message has been logged, the menu must already be closed.
    EXPECT_FALSE(IsOpen(mFile));
}

TEST_F(MenuTest, PressDragReleaseChoosesTheItemUnderThePointer)
{
    Build();
    Mouse(InputEvent::Kind::MouseDown, TitleCentre(0));
    ASSERT_TRUE(WaitFor([&] { return IsOpen(mFile); }));
    // The window holds the pointer while the button is down: the motion and
    // the release come through it.
    BPoint quit = ItemCentre(mFile, 5);
    // No menu is passed, so these events go to the window in its own coordinates, although the
    // points lie over the popup. The menu code has to work out which item is under them.
    Mouse(InputEvent::Kind::MouseMoved, ItemCentre(mFile, 0));
    Mouse(InputEvent::Kind::MouseMoved, quit);
    // The release alone chooses the item; there is no second press.
    Mouse(InputEvent::Kind::MouseUp, quit);
    ASSERT_TRUE(WaitFor([&] { return mWindow->Log().size() == 1; }));
    EXPECT_EQ(mWindow->Log(), (Log { "Quit 5" }));
    EXPECT_FALSE(IsOpen(mFile));
}

TEST_F(MenuTest, DisabledItemsAndSeparatorsAreNeitherChosenNorHighlighted)
{
    Build();
    Click(TitleCentre(0));
    ASSERT_TRUE(WaitFor([&] { return IsOpen(mFile); }));
    Mouse(InputEvent::Kind::MouseMoved, ItemCentre(mFile, 2), mFile);
    Click(ItemCentre(mFile, 2), mFile);
    Click(ItemCentre(mFile, 3), mFile);
    // The next checks are that nothing changed, so the clicks must have been handled by then or
    // the checks would pass too early.
    Sync();
    EXPECT_TRUE(IsOpen(mFile)) << "still open";
    // Expecting exactly -1 also rules out the -2 that stands for unreadable pixels.
    EXPECT_EQ(Highlighted(mFile), -1);
    EXPECT_TRUE(mWindow->Log().empty());
    // The disabled label is grey: no dark text pixels in its row.
    zevrin::display::window_id id = 0;
    PopupFrame(mFile, &id);
    zevrin::test::Pixels shown;
    ASSERT_TRUE(Display::Get().CopyContents(id, &shown.pixels, &shown.width, &shown.height));
    EXPECT_EQ(shown.Count(ItemFrame(mFile, 2), 0x000000, 60), 0);
    // The enabled row is the counter-check: the same count does find dark pixels there, so the 0
    // above is not due to a wrong position.
    EXPECT_GT(shown.Count(ItemFrame(mFile, 1), 0x000000, 60), 5);
}

TEST_F(MenuTest, KeysMoveOpenSwitchAndChoose)
{
    Build();
    // The steps share one run, each starting where the one before ended. From Open... at 1, Down
    // passes Gone at 2 and the line at 3 and lands on Recent at 4. Coming back from Edit, File
    // starts at 0 again, not at the 5 it was left on. The value -3 is free for "not checked"
    // because HighlightOf returns -1 and -2 itself.
    struct Step {
        const char* name;
        InputEvent::Key key;
        bool fileOpen;
        bool editOpen;
        bool recentOpen;
        int32 fileHighlight; // -3: not checked
        Log log;
    };
    // clang-format off
    const Step steps[] = {
        { "F10 opens the first menu",     InputEvent::Key::F10,    true,  false, false, 0,  {} },
        { "down",                         InputEvent::Key::Down,   true,  false, false, 1,  {} },
        { "down skips disabled and line", InputEvent::Key::Down,   true,  false, false, 4,  {} },
        { "right opens the submenu",      InputEvent::Key::Right,  true,  false, true,  4,  {} },
        { "left closes it",               InputEvent::Key::Left,   true,  false, false, 4,  {} },
        { "down",                         InputEvent::Key::Down,   true,  false, false, 5,  {} },
        { "down wraps",                   InputEvent::Key::Down,   true,  false, false, 0,  {} },
        { "up wraps back",                InputEvent::Key::Up,     true,  false, false, 5,  {} },
        { "right goes to the next menu",  InputEvent::Key::Right,  false, true,  false, -3, {} },
        { "left comes back",              InputEvent::Key::Left,   true,  false, false, 0,  {} },
        { "escape closes",                InputEvent::Key::Escape, false, false, false, -3, {} },
        { "F10 again",                    InputEvent::Key::F10,    true,  false, false, 0,  {} },
        { "enter chooses",                InputEvent::Key::Enter,  false, false, false, -3, { "New 0" } },
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Key(step.key);
        Sync();
        // While the expected log is empty this is true at once, so it is the Sync before it that
        // lets the menu react to the key.
        ASSERT_TRUE(WaitFor([&] { return mWindow->Log() == step.log; }));
        EXPECT_EQ(IsOpen(mFile), step.fileOpen);
        EXPECT_EQ(IsOpen(mEdit), step.editOpen);
        EXPECT_EQ(IsOpen(mRecent), step.recentOpen);
        if (step.fileHighlight != -3) {
            EXPECT_EQ(Highlighted(mFile), step.fileHighlight);
        }
    }
}

TEST_F(MenuTest, ShortcutsChooseOnceWithTheBarClosedAndWithCapsLock)
{
    Build();
    // Each log holds the messages of all steps so far. A step that must send nothing repeats the
    // log of the step before.
    struct Step {
        const char* name;
        const char* key;
        uint32 modifiers;
        Log log;
    };
    // clang-format off
    const Step steps[] = {
        { "ctrl+n",              "n", B_CONTROL_KEY,               { "New 0" } },
        { "ctrl+n, caps lock",   "n", B_CONTROL_KEY | B_CAPS_LOCK, { "New 0", "New 0" } },
        { "n alone",             "n", 0,                           { "New 0", "New 0" } },
        { "ctrl+shift+n",        "n", B_CONTROL_KEY | B_SHIFT_KEY, { "New 0", "New 0" } },
        { "ctrl+g: disabled",    "g", B_CONTROL_KEY,               { "New 0", "New 0" } },
        { "ctrl+v in Edit",      "v", B_CONTROL_KEY,               { "New 0", "New 0", "Paste 1" } },
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Key(InputEvent::Key::Character, step.key, step.modifiers);
        Sync();
        // Waits for at least the expected count, then syncs and compares exactly. Waiting for
        // equality alone would miss a shortcut that sends its message twice, the second time
        // slightly later.
        ASSERT_TRUE(WaitFor([&] { return mWindow->Log().size() >= step.log.size(); }));
        Sync();
        EXPECT_EQ(mWindow->Log(), step.log);
    }
    EXPECT_FALSE(IsOpen(mFile));
}

TEST_F(MenuTest, ASubmenuOpensOnHoverAndStaysOpenOnTheWayToIt)
{
    Build();
    Click(TitleCentre(0));
    ASSERT_TRUE(WaitFor([&] { return IsOpen(mFile); }));
    BPoint recent = ItemCentre(mFile, 4);
    Mouse(InputEvent::Kind::MouseMoved, recent, mFile);
    ASSERT_TRUE(WaitFor([&] { return IsOpen(mRecent); })) << "opens after a short rest";
    BRect file = PopupFrame(mFile);
    BRect sub = PopupFrame(mRecent);
    EXPECT_GT(sub.left, file.left) << "beside its parent, to the right";
    // The submenu must not start below the pointer, so that moving straight across from Recent can
    // reach it.
    EXPECT_LE(sub.top, recent.y);

    // Down and right across Quit toward the submenu: it stays.
    BPoint across(sub.left - 3, ItemCentre(mFile, 5).y);
    Mouse(InputEvent::Kind::MouseMoved, BPoint(recent.x + 10, recent.y + 2), mFile);
    Mouse(InputEvent::Kind::MouseMoved, across, mFile);
    Sync();
    EXPECT_TRUE(IsOpen(mRecent));
    // From here on the events go to the submenu's own popup window.
    Mouse(InputEvent::Kind::MouseMoved, ItemCentre(mRecent, 1), mRecent);
    Click(ItemCentre(mRecent, 1), mRecent);
    ASSERT_TRUE(WaitFor([&] { return mWindow->Log().size() == 1; }));
    // The index counts within the submenu: B is item 1 of Recent, whose own place in File is 4.
    EXPECT_EQ(mWindow->Log(), (Log { "B 1" }));
    EXPECT_FALSE(IsOpen(mFile));
    EXPECT_FALSE(IsOpen(mRecent));
}

TEST_F(MenuTest, AClickOutsideClosesEveryMenu)
{
    Build();
    Click(TitleCentre(0));
    ASSERT_TRUE(WaitFor([&] { return IsOpen(mFile); }));
    // New, Open..., then past Gone and the line to Recent, and into it.
    Key(InputEvent::Key::Down);
    Key(InputEvent::Key::Down);
    Key(InputEvent::Key::Down);
    Key(InputEvent::Key::Right);
    ASSERT_TRUE(WaitFor([&] { return IsOpen(mRecent); }));
    BRect window = mWindow->Frame();
    // Near the bottom right corner of the window, away from the bar and both popups.
    Click(BPoint(window.right - 5, window.bottom - 5));
    ASSERT_TRUE(WaitFor([&] { return !IsOpen(mFile) && !IsOpen(mRecent); }));
    EXPECT_TRUE(mWindow->Log().empty());
}

TEST_F(MenuTest, MenusStayInsideTheScreenAndTallOnesScroll)
{
    BRect screen = BScreen().Frame();
    // A window at the screen's right edge, with a menu of 200 items.
    Build(BRect(screen.right - 60, 40, screen.right + 300, 300));
    // The window is already shown, so its view tree may be changed only while it is locked.
    ASSERT_TRUE(mWindow->Lock());
    auto* tall = new BMenu("Tall");
    for (int32 i = 0; i < 200; i++)
        tall->AddItem(new BMenuItem(("Item number " + std::to_string(i)).c_str(), new BMessage(kNew)));
    // Placed first because F10 opens the first menu of the bar.
    mBar->AddItem(tall, 0);
    mWindow->Unlock();
    Key(InputEvent::Key::F10);
    ASSERT_TRUE(WaitFor([&] { return IsOpen(tall); }));
    BRect frame = PopupFrame(tall);
    // Only the window's leftmost 60 pixels are on the screen, so a popup placed simply under its
    // title would run past the right edge. It has to be moved left, and 200 items have to be cut
    // to the screen's height.
    EXPECT_LE(frame.right, screen.right);
    EXPECT_GE(frame.left, screen.left);
    EXPECT_LE(frame.bottom, screen.bottom);
    EXPECT_GE(frame.top, screen.top);

    // Resting on the bottom arrow scrolls: the top arrow wakes up (drawn in
    // the text colour once there is something above).
    zevrin::display::window_id id = 0;
    PopupFrame(tall, &id);
    // Counts dark pixels in the strip of the top scroll arrow. A failed copy gives 0, so the wait
    // below keeps trying instead of passing.
    auto topArrowDark = [&] {
        zevrin::test::Pixels shown;
        if (!Display::Get().CopyContents(id, &shown.pixels, &shown.width, &shown.height))
            return 0;
        return shown.Count(BRect(0, 0, shown.width - 1, zevrin::menu_look::kScrollArrowHeight - 1), 0x000000, 40);
    };
    // Taken before scrolling, when nothing is above the first item; it makes the later rise in the
    // count meaningful.
    EXPECT_EQ(topArrowDark(), 0);
    Mouse(InputEvent::Kind::MouseMoved, BPoint((frame.left + frame.right) / 2, frame.bottom - 3), tall);
    EXPECT_TRUE(WaitFor([&] { return topArrowDark() > 5; }));
    // Moves the pointer off the arrow, to the left of the popup, so that it no longer scrolls the
    // menu while the keys are used.
    Mouse(InputEvent::Kind::MouseMoved, BPoint(frame.left - 20, frame.bottom - 3));

    // Up from the first item wraps to the last: the menu scrolls to show it.
    Key(InputEvent::Key::Up);
    Key(InputEvent::Key::Enter);
    ASSERT_TRUE(WaitFor([&] { return mWindow->Log().size() == 1; }));
    // The label ends in 199 and the item's index follows it, so both must belong to the last item.
    EXPECT_EQ(mWindow->Log(), (Log { "Item number 199 199" }));
}

TEST_F(MenuTest, PopUpMenuGoReturnsTheItemChosenByKeys)
{
    Build();
    BPopUpMenu popup("popup", false, false);
    popup.AddItem(new BMenuItem("One", new BMessage(kRecentA)));
    popup.AddItem(new BMenuItem("Two", new BMessage(kRecentB)));
    BRect window = mWindow->Frame();
    // Go blocks until the menu closes, so it runs aside while the test goes on to send keys. The
    // popup is declared before this helper and therefore outlives it.
    zevrin::test::Blocking<BMenuItem*> go([&] { return popup.Go(BPoint(window.left + 50, window.top + 80)); });
    // Keys sent before the popup is open would go to the window instead.
    ASSERT_TRUE(WaitFor([&] { return MenuSession::PopupOf(&popup) != 0; }));
    // The keys typed in the window go to the open menu.
    Key(InputEvent::Key::Down);
    // Nothing is highlighted at first, so two presses are needed: the first reaches One, the
    // second Two.
    Key(InputEvent::Key::Down);
    Key(InputEvent::Key::Enter);
    BMenuItem* chosen = nullptr;
    ASSERT_TRUE(go.Wait(&chosen));
    EXPECT_EQ(chosen, popup.ItemAt(1));
    Sync();
    EXPECT_TRUE(mWindow->Log().empty()) << "Go without deliversMessage sends nothing";
}

TEST_F(MenuTest, PopUpMenuGoEndsWithoutAChoiceOnAClickOutside)
{
    Build();
    BPopUpMenu popup("popup");
    popup.AddItem(new BMenuItem("One", new BMessage(kRecentA)));
    BRect window = mWindow->Frame();
    zevrin::test::Blocking<BMenuItem*> go([&] { return popup.Go(BPoint(window.left + 50, window.top + 80)); });
    ASSERT_TRUE(WaitFor([&] { return MenuSession::PopupOf(&popup) != 0; }));
    // In the window, where the menu is not: the window's input goes to the
    // open menu, which closes.
    Click(BPoint(window.right - 5, window.bottom - 5));
    // Starts as a real item, so that the null expected below can only have come from Go.
    BMenuItem* chosen = popup.ItemAt(0);
    ASSERT_TRUE(go.Wait(&chosen));
    EXPECT_EQ(chosen, nullptr);
    EXPECT_EQ(MenuSession::PopupOf(&popup), 0);
}

TEST_F(MenuTest, MarkedItemsShowACheckAndShortcutsStandAtTheRight)
{
    Build();
    ASSERT_TRUE(mWindow->Lock());
    mFile->ItemAt(1)->SetMarked(true);
    mWindow->Unlock();
    Click(TitleCentre(0));
    ASSERT_TRUE(WaitFor([&] { return IsOpen(mFile); }));
    zevrin::display::window_id id = 0;
    BRect frame = PopupFrame(mFile, &id);
    Sync();
    zevrin::test::Pixels shown;
    ASSERT_TRUE(Display::Get().CopyContents(id, &shown.pixels, &shown.width, &shown.height));
    BRect newRow = ItemFrame(mFile, 0);
    BRect openRow = ItemFrame(mFile, 1);
    // Only the left and right edges are used; the rows come from the item frames. The column stops
    // 4 short of the mark column's end, to stay clear of the label.
    BRect markColumn(2, 0, zevrin::menu_look::kMarkColumn - 4, 0);
    auto dark = [&](BRect row, float left, float right) {
        return shown.Count(BRect(left, row.top, right, row.bottom), 0x000000, 90);
    };
    EXPECT_GT(dark(openRow, markColumn.left, markColumn.right), 4) << "the check mark of Open...";
    EXPECT_EQ(dark(newRow, markColumn.left, markColumn.right), 0) << "New is not marked";
    // "Ctrl+N" and "Ctrl+Q" end at the same column near the right edge.
    float right = frame.Width() - zevrin::menu_look::kRightPadding;
    // Scans the row from the right edge, one column at a time, and returns the first column with a
    // dark pixel, or -1 if there is none.
    auto lastDark = [&](BRect row) {
        for (int32 x = shown.width - 1; x >= 0; x--) {
            if (dark(row, float(x), float(x)) > 0)
                return x;
        }
        return -1;
    };
    int32 newEnd = lastDark(newRow);
    int32 quitEnd = lastDark(ItemFrame(mFile, 5));
    // The letters' outlines need not fill their advances, so the last dark pixel may fall up to 3
    // before the padding or 1 past it. For the same reason N and Q are allowed to end 2 apart.
    EXPECT_GE(newEnd, int32(right) - 3);
    EXPECT_LE(newEnd, int32(right) + 1);
    EXPECT_NEAR(quitEnd, newEnd, 2);
}

TEST_F(MenuTest, AsynchronousGoReturnsAtOnceAndTheChoiceSendsItsMessage)
{
    Build();
    BPopUpMenu popup("popup", false, false);
    popup.AddItem(new BMenuItem("One", new BMessage(kRecentA)));
    popup.AddItem(new BMenuItem("Two", new BMessage(kRecentB)));
    popup.SetTargetForItems(mWindow);
    BRect window = mWindow->Frame();
    // The last argument makes the call asynchronous. Message delivery is switched off as in the
    // blocking test, yet the choice does send its message, since the null returned here cannot
    // tell the caller what was chosen.
    EXPECT_EQ(popup.Go(BPoint(window.left + 50, window.top + 80), false, false, true), nullptr);
    ASSERT_TRUE(WaitFor([&] { return MenuSession::PopupOf(&popup) != 0; }));
    // With nothing highlighted, Up starts from the end and lands on Two.
    Key(InputEvent::Key::Up);
    Key(InputEvent::Key::Enter);
    ASSERT_TRUE(WaitFor([&] { return mWindow->Log().size() == 1; }));
    EXPECT_EQ(mWindow->Log(), (Log { "Two 1" }));
    // The popup is a local variable, so it must be closed before the test returns and destroys it.
    ASSERT_TRUE(WaitFor([&] { return MenuSession::PopupOf(&popup) == 0; }));
}

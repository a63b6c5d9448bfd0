#include "framework/TWindow.h"

#include "framework/TPreferences.h"
#include "framework/TStatusBar.h"
#include "framework/detail/Panels.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/app/Messenger.h"
#include "platform/interface/MenuBar.h"
#include "platform/interface/MenuItem.h"
#include "platform/interface/Screen.h"

namespace {

// The status bar covers the bottom 14 pixel rows.
const float kStatusBarRows = 14;
// Margins that ConstrainPosition keeps between the window's left-top corner
// and the screen's edges.
const float kNearMargin = 8;
const float kFarMargin = 64;
// ConstrainSize leaves this much of the screen beside the window.
const float kSizeMargin = 64;

} // namespace

TWindow::TWindow(const char* prefsName, bool constrain, BRect frame, const char* title, window_type type,
    uint32 flags, bool statusBar, uint32 workspaces)
    : BWindow(frame, title, type, flags | B_ASYNCHRONOUS_CONTROLS, workspaces)
    , mPrefsName()
    , mKeyBar(nullptr)
    , mStatusBar(nullptr)
{
    FinishConstruct(prefsName, constrain, statusBar);
}

TWindow::TWindow(const char* prefsName, bool constrain, BRect frame, const char* title, window_look look,
    window_feel feel, uint32 flags, bool statusBar, uint32 workspaces)
    : BWindow(frame, title, look, feel, flags | B_ASYNCHRONOUS_CONTROLS, workspaces)
    , mPrefsName()
    , mKeyBar(nullptr)
    , mStatusBar(nullptr)
{
    FinishConstruct(prefsName, constrain, statusBar);
}

// The status bar is a child view: the platform window deletes it with the
// others.
TWindow::~TWindow()
{
    delete mSaveImagePanel;
    mSaveImagePanel = nullptr;
    zevrin::framework::FreePanels(mOpenPanel, mSavePanel, mOpenFilter, mSaveFilter);
}

void TWindow::OpenPanel(BRefFilter* filter, bool modal)
{
    zevrin::framework::ShowPanel(mOpenPanel, mOpenFilter, B_OPEN_PANEL, BMessenger(this), filter, modal);
}

void TWindow::SavePanel(BRefFilter* filter, bool modal)
{
    SavePanel(filter, modal, nullptr);
}

void TWindow::SavePanel(BRefFilter* filter, bool modal, const char* saveText)
{
    zevrin::framework::ShowPanel(mSavePanel, mSaveFilter, B_SAVE_PANEL, BMessenger(this), filter, modal, saveText);
}

void TWindow::MessageReceived(BMessage* message)
{
    // The save-image panel is looked at first, then the open and the save
    // panel; it has no filter.
    void* source = nullptr;
    if (message->what == B_CANCEL && message->FindPointer("source", &source) == B_OK) {
        BRefFilter* noFilter = nullptr;
        zevrin::framework::ClosePanel(mSaveImagePanel, noFilter, source);
    }
    if (!zevrin::framework::TakePanelCancel(message, mOpenPanel, mOpenFilter, mSavePanel, mSaveFilter))
        BWindow::MessageReceived(message);
}

MString TWindow::FrameKey() const
{
    return mPrefsName + "_pos";
}

void TWindow::FinishConstruct(const char* prefsName, bool constrain, bool statusBar)
{
    mStatusBar = nullptr;
    if (prefsName != nullptr) {
        mPrefsName = prefsName;
        BRect stored;
        if (gPrefs != nullptr && gPrefs->GetRect(FrameKey(), &stored) == B_OK) {
            MoveTo(stored.left, stored.top);
            ResizeTo(stored.right - stored.left, stored.bottom - stored.top);
        }
    }
    // After the stored frame, so that a frame from a larger screen is pulled
    // back onto this one.
    if (constrain)
        ConstrainPosition();
    if (statusBar) {
        BRect rect = Bounds();
        rect.top = rect.bottom - (kStatusBarRows - 1);
        mStatusBar = new TStatusBar(rect);
        AddChild(mStatusBar);
    }
}

void TWindow::ConstrainPosition()
{
    BRect screen = BScreen(this).Frame();
    BRect frame = Frame();
    if (screen.left + kNearMargin > frame.left)
        frame.OffsetTo(screen.left + kNearMargin, frame.top);
    if (screen.top + kNearMargin > frame.top)
        frame.OffsetTo(frame.left, screen.top + kNearMargin);
    if (screen.right - kFarMargin < frame.left)
        frame.OffsetTo(screen.right - kFarMargin, frame.top);
    if (screen.bottom - kFarMargin < frame.top)
        frame.OffsetTo(frame.left, screen.bottom - kFarMargin);
    MoveTo(frame.left, frame.top);
}

void TWindow::ConstrainSize()
{
    BRect screen = BScreen(this).Frame();
    BRect frame = Frame();
    if (frame.right - frame.left > (screen.right - screen.left) - kSizeMargin)
        ResizeTo((screen.right - screen.left) - kSizeMargin, frame.bottom - frame.top);
    frame = Frame();
    if (frame.bottom - frame.top > (screen.bottom - screen.top) - kSizeMargin)
        ResizeTo(frame.right - frame.left, (screen.bottom - screen.top) - kSizeMargin);
}

void TWindow::CenterWindow()
{
    BRect screen = BScreen(this).Frame();
    BRect frame = Frame();
    float x = screen.left + (screen.right - screen.left) * 0.5f - (frame.right - frame.left) * 0.5f;
    float y = screen.top + (screen.bottom - screen.top) * 0.5f - (frame.bottom - frame.top) * 0.5f;
    MoveTo(x, y);
}

BRect TWindow::GetUseableRect()
{
    BRect rect = Bounds();
    if (mKeyBar != nullptr)
        rect.top = mKeyBar->Frame().bottom + 1;
    if (mStatusBar != nullptr)
        rect.bottom = mStatusBar->Frame().top - 1;
    return rect;
}

void TWindow::SavePrefs()
{
    if (mPrefsName.IsEmpty() || gPrefs == nullptr)
        return;
    gPrefs->SetRect(FrameKey(), Frame());
}

void TWindow::SetStatusBar(const char* text)
{
    if (mStatusBar != nullptr)
        mStatusBar->SetLabel(text);
}

// Menus.

bool TWindow::AddMenu(int32 count, const MString& description, uint32* codes)
{
    if (mKeyBar == nullptr) {
        mKeyBar = new BMenuBar(Bounds(), "keyBar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true);
        AddChild(mKeyBar);
    }
    BMenu* menu = CreateMenu(count, description, codes);
    if (mKeyBar->AddItem(menu))
        return true;
    delete menu;
    return false;
}

bool TWindow::AddSubMenu(int32 index, int32 position, int32 count, const MString& description, uint32* codes)
{
    BMenu* parent = mKeyBar != nullptr ? mKeyBar->SubmenuAt(index) : nullptr;
    if (parent == nullptr || position < 0 || position > parent->CountItems())
        return false;
    BMenu* menu = CreateMenu(count, description, codes);
    if (parent->AddItem(menu, position))
        return true;
    delete menu;
    return false;
}

bool TWindow::AddSubMenu(int32 index, int32 position, BMenu* menu)
{
    BMenu* parent = mKeyBar != nullptr ? mKeyBar->SubmenuAt(index) : nullptr;
    return parent != nullptr && parent->AddItem(menu, position);
}

BMenu* TWindow::CreateMenu(int32 count, const MString& description, uint32* codes)
{
    auto* menu = new BMenu(static_cast<const char*>(description.Substring(0)), B_ITEMS_IN_COLUMN);
    // Bad input builds an empty menu rather than reading past the codes.
    if (count < 0 || (codes == nullptr && count > 0))
        return menu;
    for (int32 i = 0; i < count; i++) {
        MString text = description.Substring(i + 1);
        if (text.Compare("-") == 0) {
            menu->AddSeparatorItem();
            continue;
        }
        char shortcut = 0;
        int32 length = text.GetLength();
        if (length > 1) {
            char last = text.GetAt(length - 1);
            shortcut = last == ' ' ? 0 : last;
            text = text.Left(length - 1);
        }
        menu->AddItem(new BMenuItem(static_cast<const char*>(text), new BMessage(codes[i]), shortcut, 0));
    }
    return menu;
}

void TWindow::EnableMenu(uint32 command, bool enabled)
{
    BMenuItem* item = mKeyBar != nullptr ? mKeyBar->FindItem(command) : nullptr;
    if (item != nullptr)
        item->SetEnabled(enabled);
}

void TWindow::CheckMenu(uint32 command, bool marked)
{
    BMenuItem* item = mKeyBar != nullptr ? mKeyBar->FindItem(command) : nullptr;
    if (item != nullptr)
        item->SetMarked(marked);
}

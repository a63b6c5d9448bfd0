#include "framework/TWindow.h"

#include "framework/TPreferences.h"
#include "framework/TStatusBar.h"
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
    , mStatusBar(nullptr)
{
    FinishConstruct(prefsName, constrain, statusBar);
}

TWindow::TWindow(const char* prefsName, bool constrain, BRect frame, const char* title, window_look look,
    window_feel feel, uint32 flags, bool statusBar, uint32 workspaces)
    : BWindow(frame, title, look, feel, flags | B_ASYNCHRONOUS_CONTROLS, workspaces)
    , mPrefsName()
    , mStatusBar(nullptr)
{
    FinishConstruct(prefsName, constrain, statusBar);
}

// The status bar is a child view: the platform window deletes it with the
// others.
TWindow::~TWindow() = default;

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

/*
 * Builds a modal alert from a text, an icon and up to three buttons, and reports the index of the
 * chosen button, or -1 when it closes without one. The constructor wraps and measures the text,
 * then sizes the window and places the buttons around it. A button press, a shortcut key or a quit
 * request leads to Finish, which either sends a message through the invoker or deletes the
 * semaphore that the blocking Go() waits on. The result, semaphore and pending flag are shared
 * between the calling thread and the window thread under the window's lock. Either form of Go ends
 * with the alert disposing of itself, so a caller must not use it after its answer.
 */
#include "platform/interface/Alert.h"

#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/interface/Button.h"
#include "platform/interface/Font.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Invoker.h"
#include "platform/interface/Screen.h"
#include "platform/interface/View.h"
#include "platform/interface/detail/ControlLook.h"
#include "platform/kernel/Errors.h"
#include "platform/kernel/OS.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace look = zevrin::look;

namespace {

constexpr uint32 kButtonPressed = four_char_code("ALTB");

// Layout, in pixels.
constexpr float kMargin = 12;
constexpr float kIconSize = 32;
constexpr float kIconGap = 12;
// The limit for wrapping only: a single long word may exceed it, and the window then grows to fit.
constexpr float kTextWidth = 300;
constexpr float kButtonGap = 8;
constexpr float kUsualButtonWidth = 75;

// Splits text into lines no wider than width: at line ends, and between
// words where a line would grow too wide. A word wider than the line
// stands alone on its line.
std::vector<std::string> WrapText(const char* text, const BFont& font, float width)
{
    std::vector<std::string> lines;
    std::string paragraph;
    auto flushParagraph = [&]() {
        std::string line;
        size_t position = 0;
        while (position <= paragraph.size()) {
            size_t space = paragraph.find(' ', position);
            if (space == std::string::npos)
                space = paragraph.size();
            std::string word = paragraph.substr(position, space - position);
            // Consecutive spaces yield empty words, so "a  b" keeps both spaces, while spaces at
            // the start of a line vanish because the line is still empty.
            std::string candidate = line.empty() ? word : line + " " + word;
            // The test for an empty line keeps an overlong word from pushing a blank line ahead of
            // itself.
            if (!line.empty() && font.StringWidth(candidate.c_str()) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            position = space + 1;
        }
        // Pushed even when empty, so blank lines survive: "a\n\nb" gives "a", "" and "b".
        lines.push_back(line);
        paragraph.clear();
    };
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; p++) {
        if (*p == '\n')
            flushParagraph();
        else
            paragraph += *p == '\t' ? ' ' : *p;
    }
    // The last paragraph has no newline to flush it. Null or empty text therefore still gives one
    // empty line, and the result is never empty.
    flushParagraph();
    return lines;
}

// The alert's background and the parent of its buttons. It draws lines that are already wrapped,
// starting at the left edge the constructor worked out, and does no layout itself.
class AlertView : public BView {
public:
    AlertView(BRect frame, alert_type type, std::vector<std::string> lines, float textLeft)
        : BView(frame, "_alert_", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
        , mType(type)
        , mLines(std::move(lines))
        , mTextLeft(textLeft)
    {
        SetViewColor(look::PanelColor());
    }

    void Draw(BRect) override
    {
        if (mType != B_EMPTY_ALERT)
            DrawIcon(BRect(kMargin, kMargin, kMargin + kIconSize - 1, kMargin + kIconSize - 1));
        font_height height;
        GetFontHeight(&height);
        // Must stay the same formula as in the constructor, which reserves the height of the text
        // with it.
        float lineHeight = std::ceil(height.ascent + height.descent + height.leading) + 2;
        // Set after DrawIcon, which leaves its own colours behind in the view.
        SetHighColor(look::TextColor());
        SetLowColor(ViewColor());
        float y = kMargin + std::ceil(height.ascent);
        for (const std::string& line : mLines) {
            DrawString(line.c_str(), BPoint(mTextLeft, y));
            y += lineHeight;
        }
    }

private:
    // A disc in the kind's colour with its sign in white: i, !, ? or x.
    void DrawIcon(BRect frame)
    {
        rgb_color color;
        const char* sign;
        switch (mType) {
        case B_IDEA_ALERT:
            color = rgb_color { 0xe8, 0xb0, 0x20, 255 };
            sign = "?";
            break;
        case B_WARNING_ALERT:
            color = rgb_color { 0xe0, 0x80, 0x10, 255 };
            sign = "!";
            break;
        case B_STOP_ALERT:
            color = rgb_color { 0xc8, 0x30, 0x30, 255 };
            sign = "x";
            break;
        default:
            color = rgb_color { 0x30, 0x70, 0xc8, 255 };
            sign = "i";
            break;
        }
        // Width() is one less than the pixel count: for the 32-pixel icon at 12 the radius is 16
        // and the centre 27.5, between two pixels.
        float radius = (frame.Width() + 1) / 2;
        float cx = frame.left + radius - 0.5f;
        float cy = frame.top + radius - 0.5f;
        SetHighColor(color);
        for (float y = frame.top; y <= frame.bottom; y++) {
            float dy = y - cy;
            // Half the disc's width on this pixel row. On the top row dy is -15.5, so half is
            // about 3.97 and the row fills pixels 24 to 31.
            float half = std::sqrt(std::max(radius * radius - dy * dy, 0.0f));
            if (half < 0.5f)
                continue;
            FillRect(BRect(std::round(cx - half + 0.5f), y, std::round(cx + half - 0.5f), y));
        }
        BFont font(be_bold_font);
        font.SetSize(20);
        SetFont(&font);
        font_height height;
        font.GetHeight(&height);
        SetHighColor(255, 255, 255);
        SetLowColor(color);
        float width = font.StringWidth(sign);
        DrawString(sign, BPoint(std::round(cx - width / 2 + 0.5f), std::round(cy + height.ascent / 2 - 1)));
        // Draw measures and draws the text next, so the bold sign font must not remain set.
        SetFont(be_plain_font);
    }

    alert_type mType;
    std::vector<std::string> mLines;
    float mTextLeft;
};

} // namespace

// The 100 x 100 frame is only a placeholder until the contents are measured. The first null label
// ends the list of buttons, so a label after it is ignored.
BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
    const char* button2, button_width width, alert_type type)
    : BWindow(BRect(0, 0, 100, 100), title, B_MODAL_WINDOW,
        B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE | B_ASYNCHRONOUS_CONTROLS)
    , mType(type)
    , mButtons { nullptr, nullptr, nullptr }
    , mShortcuts { 0, 0, 0 }
    , mButtonCount(0)
    , mSemaphore(-1)
    , mResult(-1)
    , mInvoker(nullptr)
    , mGoPending(false)
    , mQuitWhileWaiting(false)
{
    const BFont& font = *be_plain_font;
    font_height height;
    font.GetHeight(&height);
    float lineHeight = std::ceil(height.ascent + height.descent + height.leading) + 2;

    float textLeft = kMargin + (type != B_EMPTY_ALERT ? kIconSize + kIconGap : 0);
    std::vector<std::string> lines = WrapText(text, font, kTextWidth);
    // The widest line as measured, not the wrapping limit, so a short text gives a narrow alert.
    float textWidth = 0;
    for (const std::string& line : lines)
        textWidth = std::max(textWidth, std::ceil(font.StringWidth(line.c_str())));
    float textBottom = kMargin + lineHeight * float(lines.size());
    // A text shorter than the icon must not pull the buttons up over it.
    if (type != B_EMPTY_ALERT)
        textBottom = std::max(textBottom, kMargin + kIconSize);

    // Buttons: the usual width unless a label needs more; from the widest
    // label they all take that width; from its label each its own.
    const char* labels[3] = { button0, button1, button2 };
    float buttonHeight = std::ceil(height.ascent + height.descent) + 12;
    float labelWidths[3] = { 0, 0, 0 };
    float widest = 0;
    for (int32 i = 0; i < 3 && labels[i] != nullptr; i++) {
        labelWidths[i] = std::ceil(font.StringWidth(labels[i])) + 24;
        widest = std::max(widest, labelWidths[i]);
        mButtonCount = i + 1;
    }
    float buttonWidths[3];
    float buttonsWidth = 0;
    for (int32 i = 0; i < mButtonCount; i++) {
        // For labels needing 60 and 90 pixels: from the widest, 90 and 90; from the label, 60 and
        // 90; as usual, 75 and 90.
        switch (width) {
        case B_WIDTH_FROM_WIDEST:
            buttonWidths[i] = std::max(widest, kUsualButtonWidth);
            break;
        case B_WIDTH_FROM_LABEL:
            buttonWidths[i] = labelWidths[i];
            break;
        case B_WIDTH_AS_USUAL:
        default:
            buttonWidths[i] = std::max(labelWidths[i], kUsualButtonWidth);
            break;
        }
        buttonsWidth += buttonWidths[i] + (i > 0 ? kButtonGap : 0);
    }

    float windowWidth = std::ceil(std::max(textLeft + textWidth + kMargin, buttonsWidth + 2 * kMargin));
    windowWidth = std::max(windowWidth, 240.0f);
    float buttonsTop = textBottom + kMargin;
    float windowHeight = std::ceil(buttonsTop + buttonHeight + kMargin);

    // Sizes here count pixels, while ResizeTo takes the distance between the edges, hence one
    // less.
    ResizeTo(windowWidth - 1, windowHeight - 1);
    BScreen screen(B_MAIN_SCREEN_ID);
    BRect screenFrame = screen.Frame();
    // Centred across, with a third of the spare height above: a 180-pixel alert on a 1080-pixel
    // screen starts 300 below the top.
    MoveTo(std::floor(screenFrame.left + (screenFrame.Width() + 1 - windowWidth) / 2),
        std::floor(screenFrame.top + (screenFrame.Height() + 1 - windowHeight) / 3));

    // Needs the final size for Bounds(), and takes the lines over, so they must not be read after
    // this.
    AlertView* background = new AlertView(Bounds(), type, std::move(lines), textLeft);
    float right = windowWidth - kMargin;
    // Placed from the right edge leftwards, so the last button sits in the corner. In a 240-pixel
    // window with two 75-pixel buttons, button 1 spans 153 to 227 and button 0 spans 70 to 144.
    for (int32 i = mButtonCount - 1; i >= 0; i--) {
        BRect frame(right - buttonWidths[i], buttonsTop, right - 1, buttonsTop + buttonHeight - 1);
        BMessage* message = new BMessage(kButtonPressed);
        message->AddInt32("which", i);
        mButtons[i] = new BButton(frame, nullptr, labels[i], message, B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM);
        background->AddChild(mButtons[i]);
        right = frame.left - kButtonGap;
    }
    AddChild(background);
    if (mButtonCount > 0)
        mButtons[mButtonCount - 1]->MakeDefault(true);
}

BAlert::~BAlert()
{
    // Still set only if the alert goes away before Finish has used it; Finish clears the pointer
    // after deleting.
    delete mInvoker;
}

// The key is compared exactly, so case matters. An index without a button is ignored, and 0 means
// no shortcut.
void BAlert::SetShortcut(int32 index, char key)
{
    if (index >= 0 && index < mButtonCount)
        mShortcuts[index] = key;
}

char BAlert::Shortcut(int32 index) const
{
    return index >= 0 && index < mButtonCount ? mShortcuts[index] : 0;
}

// Shows the alert and blocks until it is answered, then destroys it and returns the button's
// index, or -1.
int32 BAlert::Go()
{
    sem_id semaphore = create_sem(0, "AlertSem");
    if (semaphore < 0) {
        if (Lock())
            Quit();
        return -1;
    }
    // Both members are set before Show, so that even the first click finds a semaphore to release
    // and a quit request is held back.
    if (Lock()) {
        mSemaphore = semaphore;
        mGoPending = true;
        Unlock();
    }
    Show();

    // Deleting the semaphore is the only signal. A window thread keeps its
    // own window drawn while it waits.
    BWindow* caller = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr)));
    if (caller != nullptr && caller != this) {
        // Wakes every 50 ms to redraw the caller's window. Timeouts and other results just loop;
        // only the deleted semaphore ends the wait.
        while (acquire_sem_etc(semaphore, 1, B_TIMEOUT, 50000) != B_BAD_SEM_ID)
            caller->UpdateIfNeeded();
    } else {
        while (acquire_sem(semaphore) != B_BAD_SEM_ID) {
        }
    }
    // The alert refuses to quit while this call needs it, so it is still
    // here to be disposed of.
    int32 result = -1;
    // The members are copied out under the lock and before Quit, which destroys the object they
    // belong to.
    if (Lock()) {
        result = mResult;
        bool passQuitOn = mQuitWhileWaiting;
        mGoPending = false;
        Quit();
        if (passQuitOn && be_app != nullptr)
            be_app->PostMessage(B_QUIT_REQUESTED);
    }
    return result;
}

// Returns at once and takes ownership of the invoker, deleting any earlier one. The answer arrives
// later as the invoker's message.
status_t BAlert::Go(BInvoker* invoker)
{
    if (Lock()) {
        delete mInvoker;
        mInvoker = invoker;
        Unlock();
    }
    Show();
    return B_OK;
}

BButton* BAlert::ButtonAt(int32 index) const
{
    return index >= 0 && index < mButtonCount ? mButtons[index] : nullptr;
}

int32 BAlert::CountButtons() const
{
    return mButtonCount;
}

alert_type BAlert::Type() const
{
    return mType;
}

void BAlert::MessageReceived(BMessage* message)
{
    if (message->what == kButtonPressed) {
        int32 which = -1;
        if (message->FindInt32("which", &which) == B_OK)
            Finish(which);
        return;
    }
    BWindow::MessageReceived(message);
}

void BAlert::DispatchMessage(BMessage* message, BHandler* target)
{
    // Shortcuts are tested before normal dispatch, so a matching key never reaches the focused
    // view. Zero bytes are skipped because an unset shortcut is 0 and would match. If two buttons
    // share a key, the lower index wins.
    if (message->what == B_KEY_DOWN) {
        int8 byte = 0;
        if (message->FindInt8("byte", &byte) == B_OK && byte != 0) {
            for (int32 i = 0; i < mButtonCount; i++) {
                if (mShortcuts[i] == char(byte)) {
                    Finish(i);
                    return;
                }
            }
        }
    }
    BWindow::DispatchMessage(message, target);
}

bool BAlert::QuitRequested()
{
    if (mGoPending) {
        // Closed without a button while Go() waits: it gets -1 and disposes
        // of the alert itself. An application that is quitting asks here
        // directly, not by message; it is asked again once the alert is
        // gone, so its quit is not lost.
        if (mSemaphore >= 0)
            Finish(-1);
        BMessage* current = CurrentMessage();
        if (current == nullptr || current->what != B_QUIT_REQUESTED)
            mQuitWhileWaiting = true;
        return false;
    }
    // Closed without a button: the invoker is released and no message is sent.
    if (mInvoker != nullptr)
        Finish(-1);
    return true;
}

// Ends the alert with a button index, or -1 for none. The result is stored before the waiting
// thread is released.
void BAlert::Finish(int32 which)
{
    mResult = which;
    if (mInvoker != nullptr) {
        BMessage* model = mInvoker->Message();
        if (model != nullptr && which >= 0) {
            // The index goes into a copy, so the invoker's own message stays unchanged.
            BMessage copy(*model);
            copy.AddInt32("which", which);
            mInvoker->Invoke(&copy);
        }
        // Cleared so that the quit request posted next finds no invoker and is granted.
        delete mInvoker;
        mInvoker = nullptr;
        // Nobody waits for an asynchronous alert: it closes itself.
        PostMessage(B_QUIT_REQUESTED);
        return;
    }
    if (mSemaphore >= 0) {
        sem_id semaphore = mSemaphore;
        // Cleared first, so a second call cannot delete the same semaphore again.
        mSemaphore = -1;
        Hide();
        delete_sem(semaphore);
    }
}

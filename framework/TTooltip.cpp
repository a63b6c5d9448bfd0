#include "framework/TTooltip.h"

#include "platform/app/Message.h"
#include "platform/interface/Screen.h"
#include "platform/interface/StringView.h"
#include "platform/interface/View.h"
#include "platform/kernel/OS.h"

#include <atomic>
#include <cmath>

namespace {

constexpr uint32 kRequestMessage = four_char_code("-001");
constexpr uint32 kTickMessage = four_char_code("tick");

// Rest before showing and time until hiding, from the accepted request.
constexpr bigtime_t kRestTime = 1000000;
constexpr bigtime_t kShowTime = 3000000;
// The pause per tick while a tip waits or shows.
constexpr bigtime_t kPollPause = 1000;
// A move this far cancels or hides the tip; a new request needs a move
// of at least kRequestMove.
constexpr float kCancelMove = 6;
constexpr float kRequestMove = 2;
// The tip sits this far right of and below the pointer, kEdgeMargin from
// an edge it would cross, and is this much wider than its text and this
// high.
constexpr float kPointerOffset = 16;
constexpr float kEdgeMargin = 20;
constexpr float kExtraWidth = 8;
constexpr float kHeight = 16;

void RealPause(bigtime_t microseconds)
{
    snooze(microseconds);
}

std::atomic<const TTooltip::Environment*> sEnvironment { nullptr };

} // namespace

void TTooltip::SetEnvironment(const Environment* environment)
{
    sEnvironment.store(environment);
}

TTooltip::TTooltip()
    : BWindow(BRect(-100, -100, -99, -99), "Tooltips", B_NO_BORDER_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL,
        B_AVOID_FOCUS, B_ALL_WORKSPACES)
    , mTextView(nullptr)
    , mShowing(false)
    , mPending(false)
    , mText()
    // Far from every pointer position, so that the first request passes
    // the distance tests.
    , mReference(-1e9f, -1e9f)
    , mRequestTime(0)
{
    BView* border = new BView(Bounds(), nullptr, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    border->SetViewColor(0, 0, 0, 255);
    AddChild(border);
    mTextView = new BStringView(Bounds().InsetByCopy(1, 1), nullptr, "", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    mTextView->SetViewColor(255, 255, 128, 255);
    mTextView->SetLowColor(255, 255, 128, 255);
    mTextView->SetAlignment(B_ALIGN_CENTER);
    AddChild(mTextView);
    Show();
}

TTooltip::~TTooltip() = default;

float TTooltip::Distance(BPoint mouse) const
{
    return std::fabs(mouse.x - mReference.x) + std::fabs(mouse.y - mReference.y);
}

void TTooltip::MessageReceived(BMessage* message)
{
    if (message->what != kRequestMessage && message->what != kTickMessage) {
        BWindow::MessageReceived(message);
        return;
    }
    const Environment* environment = sEnvironment.load();
    BPoint mouse;
    if (environment != nullptr && environment->mouse != nullptr) {
        environment->mouse(&mouse);
    } else {
        uint32 buttons = 0;
        mTextView->GetMouse(&mouse, &buttons, false);
        mTextView->ConvertToScreen(&mouse);
    }
    if (message->what == kRequestMessage)
        Request(message, mouse);
    else
        Tick(mouse);
}

void TTooltip::Request(BMessage* message, BPoint mouse)
{
    const char* text = nullptr;
    if (message->FindString("text", &text) != B_OK || text == nullptr)
        return;
    // The same tip keeps its course while the pointer stays near.
    if (mText == text && (mPending || mShowing) && Distance(mouse) < kCancelMove)
        return;
    if (Distance(mouse) < kRequestMove)
        return;
    if (mShowing)
        HideTip();
    mText = text;
    mReference = mouse;
    mPending = true;
    const Environment* environment = sEnvironment.load();
    mRequestTime = environment != nullptr && environment->now != nullptr ? environment->now() : system_time();
    PostMessage(kTickMessage);
}

void TTooltip::HideTip()
{
    if (!IsHidden())
        Hide();
    mShowing = false;
}

void TTooltip::Tick(BPoint mouse)
{
    const Environment* environment = sEnvironment.load();
    bigtime_t now = environment != nullptr && environment->now != nullptr ? environment->now() : system_time();
    void (*pause)(bigtime_t) = environment != nullptr && environment->pause != nullptr ? environment->pause : RealPause;
    if (mShowing) {
        if (now - mRequestTime > kShowTime) {
            mReference = mouse;
            HideTip();
            mPending = false;
        } else if (Distance(mouse) > kCancelMove) {
            HideTip();
            mPending = false;
        } else {
            pause(kPollPause);
            PostMessage(kTickMessage);
        }
        return;
    }
    if (!mPending)
        return;
    if (now - mRequestTime > kRestTime) {
        ShowAt(mouse);
        mShowing = true;
        mPending = false;
        PostMessage(kTickMessage);
    } else if (Distance(mouse) < kCancelMove) {
        pause(kPollPause);
        PostMessage(kTickMessage);
    } else {
        mPending = false;
    }
}

void TTooltip::ShowAt(BPoint mouse)
{
    BRect screen = BScreen(this).Frame();
    mReference = mouse;
    mTextView->SetText(mText.GetBuffer());
    float width = mTextView->StringWidth(mText.GetBuffer()) + kExtraWidth;
    ResizeTo(width, kHeight);
    float x = mouse.x + kPointerOffset;
    float y = mouse.y + kPointerOffset;
    if (width + x > screen.right)
        x = screen.right - kEdgeMargin - width;
    if (kHeight + y > screen.bottom)
        y = mouse.y - kEdgeMargin;
    MoveTo(x, y);
    if (IsHidden())
        Show();
}

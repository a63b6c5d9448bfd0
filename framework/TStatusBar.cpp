#include "framework/TStatusBar.h"

#include "platform/interface/InterfaceDefs.h"

namespace {

const rgb_color kTopLine = { 152, 152, 152, 255 };
const rgb_color kHighlight = { 255, 255, 255, 255 };
const rgb_color kText = { 0, 0, 0, 255 };
const BPoint kTextOrigin(4, 12);

} // namespace

TStatusBar::TStatusBar(BRect frame)
    : BView(frame, "StatusBar", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_FRAME_EVENTS)
    , mPreviousBounds(0, 0, -1, -1)
    , mLabel()
{
    // Draw paints every pixel, so the view is never erased first.
    SetViewColor(B_TRANSPARENT_32_BIT);
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetLabel(const char* text)
{
    mLabel = text != nullptr ? text : "";
    Draw(Bounds());
}

void TStatusBar::Draw(BRect)
{
    BRect bounds = Bounds();
    SetHighColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    FillRect(BRect(bounds.left, bounds.top + 2, bounds.right, bounds.bottom), B_SOLID_HIGH);
    SetHighColor(kHighlight);
    StrokeLine(BPoint(bounds.left, bounds.top + 1), BPoint(bounds.right, bounds.top + 1));
    SetHighColor(kTopLine);
    StrokeLine(BPoint(bounds.left, bounds.top), BPoint(bounds.right, bounds.top));
    SetHighColor(kText);
    DrawString(mLabel, kTextOrigin, nullptr);
}

void TStatusBar::FrameResized(float width, float height)
{
    BView::FrameResized(width, height);
    if (width > mPreviousBounds.right)
        Invalidate(BRect(mPreviousBounds.right, 0, width, height));
    else
        Invalidate(BRect(width, 0, width, height));
    if (height > mPreviousBounds.bottom)
        Invalidate(BRect(0, mPreviousBounds.bottom, width, height));
    else
        Invalidate(BRect(0, height, width, height));
    mPreviousBounds = Bounds();
}

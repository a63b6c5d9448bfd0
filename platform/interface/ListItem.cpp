/*
 * Keeps the state of list rows, and measures and paints lines of text. Update must run before
 * drawing, since it turns font metrics into the height that BListView stacks rows by and the
 * baseline that DrawItem places text on. Selection and enabling are plain flags here, read when
 * the item is next drawn.
 */
#include "platform/interface/ListItem.h"

#include "platform/interface/Font.h"
#include "platform/interface/View.h"
#include "platform/interface/detail/ControlLook.h"

#include <cmath>

namespace look = zevrin::look;

namespace {

// Room left of the text, and above and below it.
constexpr float kTextInset = 4;
constexpr float kLinePadding = 2;

} // namespace

BListItem::BListItem(uint32 outlineLevel, bool expanded)
    : mWidth(0)
    , mHeight(0)
    , mOutlineLevel(outlineLevel)
    , mSelected(false)
    , mEnabled(true)
    , mExpanded(expanded)
{
}

BListItem::~BListItem() = default;

float BListItem::Height() const
{
    return mHeight;
}

float BListItem::Width() const
{
    return mWidth;
}

bool BListItem::IsSelected() const
{
    return mSelected;
}

// Sets the flag alone; BListView::Select adds the redraw and the selection message.
void BListItem::Select()
{
    mSelected = true;
}

void BListItem::Deselect()
{
    mSelected = false;
}

void BListItem::SetEnabled(bool enabled)
{
    mEnabled = enabled;
}

bool BListItem::IsEnabled() const
{
    return mEnabled;
}

void BListItem::SetHeight(float height)
{
    mHeight = height;
}

void BListItem::SetWidth(float width)
{
    mWidth = width;
}

uint32 BListItem::OutlineLevel() const
{
    return mOutlineLevel;
}

bool BListItem::IsExpanded() const
{
    return mExpanded;
}

void BListItem::Update(BView* owner, const BFont* font)
{
    font_height height;
    font->GetHeight(&height);
    mWidth = owner->Bounds().Width();
    // Rounding up keeps rows on whole units: ascent 9.3, descent 2.6 and leading 0.5 with 4 of
    // padding make 16.4, so the height is 17.
    mHeight = std::ceil(height.ascent + height.descent + height.leading + 2 * kLinePadding);
}

BStringItem::BStringItem(const char* text, uint32 outlineLevel, bool expanded)
    : BListItem(outlineLevel, expanded)
    , mText(text != nullptr ? text : "")
    , mBaselineOffset(0)
{
}

BStringItem::~BStringItem() = default;

void BStringItem::DrawItem(BView* owner, BRect frame, bool complete)
{
    rgb_color background = owner->ViewColor();
    // The selection is filled even when complete is false; an unselected item is then drawn over
    // whatever is already there.
    if (IsSelected()) {
        owner->SetHighColor(look::SelectionColor());
        owner->FillRect(frame);
    } else if (complete) {
        owner->SetHighColor(background);
        owner->FillRect(frame);
    }
    // Disabled wins over selected. The colour is set again because a fill above may have changed
    // the high colour.
    if (!IsEnabled())
        owner->SetHighColor(look::DisabledTextColor());
    else
        owner->SetHighColor(IsSelected() ? look::SelectionTextColor() : look::TextColor());
    float x = frame.left + kTextInset + OutlineLevel() * 10;
    owner->DrawString(mText.c_str(), BPoint(x, frame.top + mBaselineOffset));
}

void BStringItem::Update(BView* owner, const BFont* font)
{
    BListItem::Update(owner, font);
    font_height height;
    font->GetHeight(&height);
    mBaselineOffset = std::ceil(kLinePadding + height.ascent);
    SetWidth(font->StringWidth(mText.c_str()) + 2 * kTextInset);
}

// Leaves the measured width as it is until the next Update, and asks for no redraw.
void BStringItem::SetText(const char* text)
{
    mText = text != nullptr ? text : "";
}

const char* BStringItem::Text() const
{
    return mText.c_str();
}

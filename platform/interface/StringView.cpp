/*
 * Keeps a copy of a text and draws it on one line, placed afresh from the bounds and the measured
 * width at each Draw. The setters redraw only on a real change.
 */
#include "platform/interface/StringView.h"

#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/detail/ControlLook.h"

#include <cmath>

namespace look = zevrin::look;

BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , mText(text != nullptr ? text : "")
    , mAlignment(B_ALIGN_LEFT)
{
    // A label sits on a panel; callers that want another colour set it.
    SetViewColor(look::PanelColor());
    SetLowColor(look::PanelColor());
    SetHighColor(look::TextColor());
}

BStringView::~BStringView() = default;

void BStringView::Draw(BRect)
{
    if (mText.empty())
        return;
    BRect bounds = Bounds();
    float width = StringWidth(mText.c_str(), int32(mText.size()));
    float x = bounds.left;
    // The 1 makes up for inclusive coordinates. Centred in bounds 0 to 99, a width of 40 starts at
    // 30 and one of 120 at -10, losing both ends.
    if (mAlignment == B_ALIGN_RIGHT)
        x = bounds.right + 1 - width;
    else if (mAlignment == B_ALIGN_CENTER)
        x = bounds.left + (bounds.Width() + 1 - width) / 2;
    DrawString(mText.c_str(), int32(mText.size()), BPoint(std::floor(x), look::CenteredBaseline(this, bounds)));
}

void BStringView::SetText(const char* text)
{
    // Copied before mText changes, so passing in this view's own Text() works.
    std::string next = text != nullptr ? text : "";
    if (next == mText)
        return;
    mText = std::move(next);
    Invalidate();
}

const char* BStringView::Text() const
{
    // The pointer goes stale once SetText changes the text.
    return mText.c_str();
}

void BStringView::SetAlignment(alignment flag)
{
    if (flag != B_ALIGN_LEFT && flag != B_ALIGN_RIGHT && flag != B_ALIGN_CENTER)
        return;
    if (flag == mAlignment)
        return;
    mAlignment = flag;
    Invalidate();
}

alignment BStringView::Alignment() const
{
    return mAlignment;
}

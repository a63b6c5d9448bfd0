/*
 * Turns a handful of system colours into the shades, bevels and text baseline that controls draw
 * with. The frames take their shades from PanelColor through Tint, so they follow a change of the
 * panel colour. The drawing functions leave the view's high colour changed, so a caller sets its
 * own before it draws on.
 */
#include "platform/interface/detail/ControlLook.h"

#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/View.h"

#include <algorithm>
#include <cmath>

namespace zevrin::look {

rgb_color Tint(rgb_color color, float factor)
{
    // Factors below 1 darken towards black, above 1 lighten towards white.
    auto channel = [factor](uint8 value) {
        // A channel of 216 becomes 108 at factor 0.5 and 216 + 39 * 0.6 = 239 at factor 1.6. Above
        // factor 2 the sum can pass 255, which the clamp catches.
        float result = factor <= 1 ? value * factor : value + (255 - value) * (factor - 1);
        return uint8(std::clamp(std::lround(result), 0L, 255L));
    };
    return rgb_color { channel(color.red), channel(color.green), channel(color.blue), color.alpha };
}

rgb_color PanelColor()
{
    return ui_color(B_PANEL_BACKGROUND_COLOR);
}

rgb_color TextColor()
{
    return ui_color(B_CONTROL_TEXT_COLOR);
}

rgb_color DisabledTextColor()
{
    return Tint(PanelColor(), 0.6f);
}

rgb_color DocumentColor()
{
    return ui_color(B_DOCUMENT_BACKGROUND_COLOR);
}

rgb_color FocusColor()
{
    return ui_color(B_NAVIGATION_BASE_COLOR);
}

rgb_color SelectionColor()
{
    return ui_color(B_CONTROL_HIGHLIGHT_COLOR);
}

rgb_color SelectionTextColor()
{
    return rgb_color { 255, 255, 255, 255 };
}

namespace {

    // The first two lines own the bottom-left and top-right corners; the other two start one pixel
    // in so that they do not paint over them.
    void DrawBevel(BView* view, BRect frame, rgb_color topLeft, rgb_color bottomRight)
    {
        view->SetHighColor(topLeft);
        view->StrokeLine(frame.LeftBottom(), frame.LeftTop());
        view->StrokeLine(frame.LeftTop(), frame.RightTop());
        view->SetHighColor(bottomRight);
        view->StrokeLine(BPoint(frame.left + 1, frame.bottom), frame.RightBottom());
        view->StrokeLine(frame.RightBottom(), BPoint(frame.right, frame.top + 1));
    }

} // namespace

void DrawSunkenFrame(BView* view, BRect frame)
{
    rgb_color panel = PanelColor();
    DrawBevel(view, frame, Tint(panel, 0.75f), Tint(panel, 1.6f));
    frame.InsetBy(1, 1);
    DrawBevel(view, frame, Tint(panel, 0.5f), Tint(panel, 0.9f));
}

void DrawRaisedFrame(BView* view, BRect frame, bool pressed)
{
    rgb_color panel = PanelColor();
    view->SetHighColor(Tint(panel, 0.45f));
    view->StrokeRect(frame);
    frame.InsetBy(1, 1);
    if (pressed)
        DrawBevel(view, frame, Tint(panel, 0.7f), Tint(panel, 0.85f));
    else
        DrawBevel(view, frame, Tint(panel, 1.8f), Tint(panel, 0.75f));
}

void DrawFocusOutline(BView* view, BRect frame)
{
    view->SetHighColor(FocusColor());
    view->StrokeRect(frame);
}

float CenteredBaseline(BView* view, BRect frame)
{
    font_height height;
    view->GetFontHeight(&height);
    float textHeight = height.ascent + height.descent;
    // Height() is one less than the rows covered, hence the + 1: 20 rows from 0 with ascent 9 and
    // descent 3 give 0 + 8 / 2 + 9 = 13.
    return std::floor(frame.top + (frame.Height() + 1 - textHeight) / 2 + height.ascent);
}

} // namespace zevrin::look

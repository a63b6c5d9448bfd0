/*
 * Measures and paints menu items, bar titles and scroll arrows from the font and the system menu
 * colours. A background is filled only behind a highlighted item or title and in a scroll strip,
 * so the caller paints the plain menu background first. An item looks enabled only when both it
 * and its menu are, and a disabled one shows no highlight. The view's high and low colours are
 * left changed.
 */
#include "platform/interface/detail/MenuLook.h"

#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Menu.h"
#include "platform/interface/MenuItem.h"
#include "platform/interface/View.h"
#include "platform/interface/detail/ControlLook.h"
#include "platform/interface/detail/MenuShortcuts.h"

#include <algorithm>
#include <cmath>

namespace zevrin::menu_look {

Metrics MetricsOf(const BFont& font)
{
    font_height height;
    font.GetHeight(&height);
    // Rounded up so that item heights are whole pixels: ascent 9.3 and descent 2.5 make 12, and an
    // item 20.
    float text = std::ceil(height.ascent + height.descent);
    return Metrics { text + 8, text + 8 };
}

float MaxScroll(float contentHeight, float popupHeight)
{
    // The arrows take a strip at each end of the popup.
    float visible = popupHeight + 1 - 2 * kScrollArrowHeight;
    // A column of 300 rows (299) in a popup of 200 (199) leaves 200 - 32 = 168 rows visible and
    // scrolls by up to 132. The strips are taken off even when the column would fit, so the result
    // is meaningful only for a scrolling popup.
    return std::max(0.0f, contentHeight + 1 - visible);
}

namespace {

    void DrawCheckMark(BView* view, BRect frame)
    {
        float x = frame.left + 8;
        float y = std::floor((frame.top + frame.bottom) / 2);
        // The second pass, one pixel lower, makes the strokes two pixels thick.
        for (float thickness = 0; thickness < 2; ++thickness) {
            view->StrokeLine(BPoint(x, y + thickness), BPoint(x + 3, y + 3 + thickness));
            view->StrokeLine(BPoint(x + 3, y + 3 + thickness), BPoint(x + 9, y - 3 + thickness));
        }
    }

    void DrawSubmenuArrow(BView* view, BRect frame)
    {
        float x = frame.right - kArrowColumn + 5;
        float y = std::floor((frame.top + frame.bottom) / 2);
        // Columns of 7, 5, 3 and 1 pixels form a triangle that points right.
        for (float i = 0; i < 4; ++i)
            view->StrokeLine(BPoint(x + i, y - 3 + i), BPoint(x + i, y + 3 - i));
    }

}

void DrawItem(BView* view, BMenuItem* item, BRect frame, bool highlighted, bool menuEnabled)
{
    rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
    if (item->IsSeparator()) {
        float y = std::floor((frame.top + frame.bottom) / 2);
        // A dark line directly above a light one reads as a groove.
        view->SetHighColor(zevrin::look::Tint(background, 0.75f));
        view->StrokeLine(BPoint(frame.left + 6, y), BPoint(frame.right - 6, y));
        view->SetHighColor(zevrin::look::Tint(background, 1.5f));
        view->StrokeLine(BPoint(frame.left + 6, y + 1), BPoint(frame.right - 6, y + 1));
        return;
    }
    bool enabled = menuEnabled && item->IsEnabled();
    rgb_color text = ui_color(B_MENU_ITEM_TEXT_COLOR);
    if (highlighted && enabled) {
        view->SetHighColor(ui_color(B_MENU_SELECTED_BACKGROUND_COLOR));
        view->FillRect(frame);
        view->SetLowColor(ui_color(B_MENU_SELECTED_BACKGROUND_COLOR));
        text = ui_color(B_MENU_SELECTED_ITEM_TEXT_COLOR);
    } else {
        view->SetLowColor(background);
    }
    if (!enabled)
        text = zevrin::look::DisabledTextColor();
    view->SetHighColor(text);
    if (item->IsMarked())
        DrawCheckMark(view, frame);
    float baseline = zevrin::look::CenteredBaseline(view, frame);
    view->DrawString(item->Label(), BPoint(frame.left + kMarkColumn, baseline));
    uint32 modifiers = 0;
    char key = item->Shortcut(&modifiers);
    if (key != 0) {
        std::string label = zevrin::ShortcutLabel(key, modifiers);
        float right = frame.right - kRightPadding - (item->Menu() != nullptr && item->Submenu() == nullptr ? 0 : 0);
        // The label ends at right whatever its length: a width of 40.2 counts as 41 and starts at
        // right - 40.
        view->DrawString(label.c_str(), BPoint(right - std::ceil(view->StringWidth(label.c_str())) + 1, baseline));
    }
    if (item->Submenu() != nullptr)
        DrawSubmenuArrow(view, frame);
}

void DrawTitle(BView* view, BMenuItem* item, BRect frame, bool highlighted, bool barEnabled)
{
    bool enabled = barEnabled && item->IsEnabled();
    rgb_color text = ui_color(B_MENU_ITEM_TEXT_COLOR);
    if (highlighted && enabled) {
        view->SetHighColor(ui_color(B_MENU_SELECTED_BACKGROUND_COLOR));
        // The top and bottom rows of the title's frame stay free of the highlight.
        view->FillRect(frame.InsetByCopy(0, 1));
        view->SetLowColor(ui_color(B_MENU_SELECTED_BACKGROUND_COLOR));
        text = ui_color(B_MENU_SELECTED_ITEM_TEXT_COLOR);
    } else {
        view->SetLowColor(ui_color(B_MENU_BACKGROUND_COLOR));
    }
    if (!enabled)
        text = zevrin::look::DisabledTextColor();
    view->SetHighColor(text);
    view->DrawString(item->Label(), BPoint(frame.left + kTitlePadding, zevrin::look::CenteredBaseline(view, frame)));
}

void DrawScrollArrow(BView* view, BRect strip, bool up, bool active)
{
    rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
    view->SetHighColor(background);
    view->FillRect(strip);
    view->SetHighColor(active ? ui_color(B_MENU_ITEM_TEXT_COLOR) : zevrin::look::DisabledTextColor());
    float x = std::floor((strip.left + strip.right) / 2);
    // The arrow is five rows high, from its tip at y to a base nine pixels wide; the shift of 2
    // centres it in the strip.
    float y = std::floor((strip.top + strip.bottom) / 2) + (up ? -2 : 2);
    for (float i = 0; i < 5; ++i) {
        float row = up ? y + i : y - i;
        view->StrokeLine(BPoint(x - i, row), BPoint(x + i, row));
    }
}

}

/*
 * Answers three questions for drawing and input code: which colour the theme gives a role, what a
 * colour looks like lighter or darker, and which modifier keys the display reports. The colours
 * come from a constant table and plain arithmetic, so only modifiers() depends on the display
 * running.
 */
#include "platform/interface/InterfaceDefs.h"

#include "platform/display/Display.h"

#include <algorithm>
#include <cmath>

namespace {

// One light theme: a soft grey panel, white documents and fields, black
// text, and one blue for selections and highlights so that menus, lists and
// controls agree.
struct ThemeColor {
    // The key that ui_color compares; the order of the rows is free, but for a repeated key the
    // first row would win.
    color_which which;
    rgb_color color;
};

// clang-format off
constexpr ThemeColor kTheme[] = {
    { B_PANEL_BACKGROUND_COLOR,          { 216, 216, 216, 255 } },
    { B_PANEL_TEXT_COLOR,                {   0,   0,   0, 255 } },
    { B_MENU_BACKGROUND_COLOR,           { 232, 232, 232, 255 } },
    { B_MENU_SELECTED_BACKGROUND_COLOR,  {  86, 132, 196, 255 } },
    { B_MENU_ITEM_TEXT_COLOR,            {   0,   0,   0, 255 } },
    { B_MENU_SELECTED_ITEM_TEXT_COLOR,   { 255, 255, 255, 255 } },
    { B_MENU_SELECTED_BORDER_COLOR,      {  58,  96, 150, 255 } },
    { B_DOCUMENT_BACKGROUND_COLOR,       { 255, 255, 255, 255 } },
    { B_DOCUMENT_TEXT_COLOR,             {   0,   0,   0, 255 } },
    { B_CONTROL_BACKGROUND_COLOR,        { 245, 245, 245, 255 } },
    { B_CONTROL_TEXT_COLOR,              {   0,   0,   0, 255 } },
    { B_CONTROL_BORDER_COLOR,            { 128, 128, 128, 255 } },
    { B_CONTROL_HIGHLIGHT_COLOR,         {  86, 132, 196, 255 } },
    { B_NAVIGATION_BASE_COLOR,           {  40,  90, 220, 255 } },
    { B_NAVIGATION_PULSE_COLOR,          {   0,   0,   0, 255 } },
    { B_SHINE_COLOR,                     { 255, 255, 255, 255 } },
    { B_SHADOW_COLOR,                    { 120, 120, 120, 255 } },
    { B_TOOL_TIP_BACKGROUND_COLOR,       { 255, 255, 214, 255 } },
    { B_TOOL_TIP_TEXT_COLOR,             {   0,   0,   0, 255 } },
    { B_WINDOW_TAB_COLOR,                { 200, 200, 200, 255 } },
    { B_WINDOW_TEXT_COLOR,               {   0,   0,   0, 255 } },
    { B_WINDOW_INACTIVE_TAB_COLOR,       { 232, 232, 232, 255 } },
    { B_WINDOW_INACTIVE_TEXT_COLOR,      {  96,  96,  96, 255 } },
    { B_LIST_BACKGROUND_COLOR,           { 255, 255, 255, 255 } },
    { B_LIST_SELECTED_BACKGROUND_COLOR,  {  86, 132, 196, 255 } },
    { B_LIST_ITEM_TEXT_COLOR,            {   0,   0,   0, 255 } },
    { B_LIST_SELECTED_ITEM_TEXT_COLOR,   { 255, 255, 255, 255 } },
    { B_SUCCESS_COLOR,                   {   0, 140,   0, 255 } },
    { B_FAILURE_COLOR,                   { 210,   0,   0, 255 } },
};
// clang-format on

uint8 Channel(float value)
{
    // Written as a negation so that NaN gives 0 as well. Both limits are tested before the
    // conversion, since a value outside 0 to 255 would wrap in a uint8.
    if (!(value > 0))
        return 0;
    if (value >= 255)
        return 255;
    return uint8(std::lround(value));
}

}

rgb_color ui_color(color_which which)
{
    for (const ThemeColor& entry : kTheme) {
        if (entry.which == which)
            return entry.color;
    }
    // A role missing from the table gets opaque black.
    return rgb_color { 0, 0, 0, 255 };
}

rgb_color tint_color(rgb_color color, float tint)
{
    // NaN has no place on the scale, so the colour comes back unchanged.
    if (std::isnan(tint))
        return color;
    // Below 1 the colour moves toward white (0 reaches it); above 1 toward
    // black (2 reaches it).
    auto shade = [&](uint8 value) {
        // Scales the distance to white: 216 at tint 0.5 gives 255 - 39 * 0.5 = 235.5, rounded to
        // 236. Tints below 0 count as 0.
        if (tint <= 1)
            return Channel(255 - (255 - float(value)) * std::max(tint, 0.0f));
        // Scales the value itself: 216 at tint 1.25 gives 216 * 0.75 = 162. Both formulas leave
        // the value alone at tint 1, so the two halves meet without a jump.
        return Channel(float(value) * (2 - std::min(tint, 2.0f)));
    };
    // Alpha is passed through, so tinting never changes opacity.
    return rgb_color { shade(color.red), shade(color.green), shade(color.blue), color.alpha };
}

uint32 modifiers()
{
    // Without a running display no keys count as held, and Get() is not called.
    if (!zevrin::display::Display::IsRunning())
        return 0;
    return zevrin::display::Display::Get().Modifiers();
}

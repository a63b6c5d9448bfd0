// The one look that every control of the interface kit shares: a light
// panel theme with one-pixel bevelled frames, a blue focus and selection
// colour, and 12-pixel text. Keeping the measurements and colours here
// keeps buttons, lists, scroll bars and alerts consistent with each other.
// Internal to the interface kit; called from a view's Draw, with its
// window locked.

#pragma once

#include "platform/interface/GraphicsDefs.h"
#include "platform/interface/Rect.h"

class BView;

namespace zevrin::look {

// Scroll bars are this wide (vertical) or high (horizontal), border
// included.
inline constexpr float kScrollBarSize = 14;

rgb_color Tint(rgb_color color, float factor);

rgb_color PanelColor();
rgb_color TextColor();
rgb_color DisabledTextColor();
rgb_color DocumentColor();
rgb_color FocusColor();
rgb_color SelectionColor();
rgb_color SelectionTextColor();

// A frame that looks sunken (lists, text) or raised (buttons): two pixels
// on each side, light above and left for raised.
void DrawSunkenFrame(BView* view, BRect frame);
void DrawRaisedFrame(BView* view, BRect frame, bool pressed);
// A one-pixel outline in the focus colour.
void DrawFocusOutline(BView* view, BRect frame);

// The baseline that centres the view's font vertically in frame.
float CenteredBaseline(BView* view, BRect frame);

} // namespace zevrin::look

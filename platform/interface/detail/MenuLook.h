// How menus look: the measurements of bars and columns of items and the
// drawing of one item, shared by the menu bar, the popups and the tests.
// Internal to the interface kit; drawing calls run with the view's owner
// locked.

#pragma once

#include "platform/interface/Font.h"
#include "platform/interface/Rect.h"

class BMenuItem;
class BView;

namespace zevrin::menu_look {

inline constexpr float kBorder = 1; // the popup's frame
inline constexpr float kColumnPadding = 3; // above the first item and below the last
inline constexpr float kMarkColumn = 24; // left of the labels: the check mark
inline constexpr float kShortcutGap = 24; // between the longest label and the shortcuts
inline constexpr float kArrowColumn = 16; // the submenu arrow
inline constexpr float kRightPadding = 12;
inline constexpr float kMinimumWidth = 100;
inline constexpr float kSeparatorHeight = 9;
inline constexpr float kScrollArrowHeight = 16;
inline constexpr float kBarInset = 2; // left of the first title
inline constexpr float kTitlePadding = 10; // each side of a title

struct Metrics {
    float itemHeight; // one item of a column
    float barHeight; // the bar
};

Metrics MetricsOf(const BFont& font);

// How far a column of that height scrolls in a popup of that height (both
// as Bounds() reports them).
float MaxScroll(float contentHeight, float popupHeight);

// One item of a column in its frame (view coordinates).
void DrawItem(BView* view, BMenuItem* item, BRect frame, bool highlighted, bool menuEnabled);
// A title of a bar.
void DrawTitle(BView* view, BMenuItem* item, BRect frame, bool highlighted, bool barEnabled);
// The strip at the top (up) or bottom of a scrolling popup; dimmed when it
// cannot scroll further that way.
void DrawScrollArrow(BView* view, BRect strip, bool up, bool active);

}

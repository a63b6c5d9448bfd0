#include "studio/ColorSwatch.h"

ColorSwatch::ColorSwatch(BRect frame, const char* name)
    : BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW)
{
    // Draw paints every pixel.
    SetViewColor(B_TRANSPARENT_32_BIT);
}

ColorSwatch::~ColorSwatch() = default;

void ColorSwatch::SetColor(rgb_color color)
{
    color.alpha = 255;
    if (color.red == mColor.red && color.green == mColor.green && color.blue == mColor.blue)
        return;
    mColor = color;
    Invalidate();
}

void ColorSwatch::Draw(BRect)
{
    BRect bounds = Bounds();
    SetHighColor(mColor);
    FillRect(bounds.InsetByCopy(1, 1));
    SetHighColor(128, 128, 128);
    StrokeRect(bounds);
}

// ColorSwatch: a small square that shows one colour of the recipe beside its
// fields, framed in grey. Use it with its window locked, like every view.

#pragma once

#include "platform/interface/View.h"

class ColorSwatch : public BView {
public:
    ColorSwatch(BRect frame, const char* name);
    ~ColorSwatch() override;

    void SetColor(rgb_color color);
    rgb_color Color() const { return mColor; }

    void Draw(BRect updateRect) override;

private:
    rgb_color mColor = { 0, 0, 0, 255 };
};

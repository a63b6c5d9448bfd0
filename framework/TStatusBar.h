// TStatusBar: a strip along the bottom of a window that shows one line of
// text over the panel colour, with a grey and a white line along its top so
// that it looks raised from the content above it. It keeps its height,
// stays at the window's bottom and follows the window's width.
//
// The bar is a child view of its window and belongs to it. Every call runs
// on the window's thread or with the window locked: SetLabel draws at once.

#pragma once

#include "foundation/MString.h"
#include "platform/interface/View.h"

class TStatusBar : public BView {
public:
    explicit TStatusBar(BRect frame);
    ~TStatusBar() override;

    // Sets the text (empty for a null pointer) and draws the bar at once.
    void SetLabel(const char* text);
    // The text shown.
    const char* Label() const { return mLabel.GetBuffer(); }

    // Paints every pixel of the bar; the update rectangle is not looked at.
    void Draw(BRect updateRect) override;
    // Asks for the strips that the resize uncovered to be drawn.
    void FrameResized(float width, float height) override;

private:
    BRect mPreviousBounds;
    MString mLabel;
};

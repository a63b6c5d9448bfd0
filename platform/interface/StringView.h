// A label: one line of text drawn in the view's high colour on its view
// colour (the panel's, unless changed), aligned left, right or centred and
// centred vertically. It takes no input. Use it with its window locked.

#pragma once

#include "platform/interface/View.h"

#include <string>

class BStringView : public BView {
public:
    BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = B_WILL_DRAW);
    ~BStringView() override;

    void Draw(BRect updateRect) override;

    // Null is the empty text.
    void SetText(const char* text);
    const char* Text() const;
    void SetAlignment(alignment flag);
    alignment Alignment() const;

private:
    std::string mText;
    alignment mAlignment;
};

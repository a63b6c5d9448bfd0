// A frame around a target view, with scroll bars beside it that scroll
// the target. The scroll view takes the target as its child (it moves the
// target inside its border) and owns the scroll bars. Use it with its
// window locked.

#pragma once

#include "platform/interface/ScrollBar.h"
#include "platform/interface/View.h"

enum border_style : uint32 {
    B_PLAIN_BORDER = 0,
    B_FANCY_BORDER = 1,
    B_NO_BORDER = 2,
};

class BScrollView : public BView {
public:
    BScrollView(const char* name, BView* target, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
        uint32 flags = 0, bool horizontal = false, bool vertical = false, border_style border = B_FANCY_BORDER);
    ~BScrollView() override;

    void Draw(BRect updateRect) override;

    BScrollBar* ScrollBar(orientation direction) const;
    BView* Target() const;
    border_style Border() const;

    // The border's width for a style: 2 fancy, 1 plain, 0 none.
    static float BorderSize(border_style border);

private:
    BView* mTarget;
    BScrollBar* mHorizontal;
    BScrollBar* mVertical;
    border_style mBorder;
};

// A push button: drawn pressed while the mouse is held down on it, it
// sends its message when the mouse is released over it, or when it has
// the focus and Space or Enter is pressed. A window's default button is
// pressed by Enter whichever view has the focus, and is drawn with a
// heavier outline. Use it with its window locked.

#pragma once

#include "platform/interface/Control.h"

class BButton : public BControl {
public:
    BButton(BRect frame, const char* name, const char* label, BMessage* message,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BButton() override;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void AttachedToWindow() override;
    void DetachedFromWindow() override;

    // Makes this the window's default button, or stops it being one.
    virtual void MakeDefault(bool flag);
    bool IsDefault() const;

    // The size the label needs, for callers that lay buttons out.
    void GetPreferredSize(float* width, float* height);

private:
    bool mTracking;
    bool mPressed;
    bool mWantsDefault;
};

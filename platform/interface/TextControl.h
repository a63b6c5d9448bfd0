// A labelled one-line text field: the label at the left, up to the
// divider, and an editable text view in a sunken frame after it. The text
// view is the control's child 0 (TextView()); it takes the focus and the
// keyboard navigation in the control's place.
//
// The control's message is sent (Invoke) when Enter is pressed in the
// field and when the field loses the focus after the user changed its
// text; the modification message, when there is one, each time the user
// changes the text. Use it with its window locked, like every view.

#pragma once

#include "platform/interface/Control.h"

class BTextView;

class BTextControl : public BControl {
public:
    BTextControl(BRect frame, const char* name, const char* label, const char* text, BMessage* message,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BTextControl() override;

    void Draw(BRect updateRect) override;
    void AttachedToWindow() override;
    void MakeFocus(bool focus = true) override;
    void SetEnabled(bool enabled) override;
    void SetLabel(const char* label) override;
    void FrameResized(float width, float height) override;

    // The field's text; SetText sends no message.
    const char* Text() const;
    virtual void SetText(const char* text);
    BTextView* TextView() const;

    // Where the label ends and the field begins, from the left edge.
    virtual void SetDivider(float position);
    float Divider() const;

    // Takes the message (null: none); the control owns it.
    virtual void SetModificationMessage(BMessage* message);
    BMessage* ModificationMessage() const;

private:
    class Field;
    friend class Field;

    BRect FieldFrame() const;
    void LayOut();
    void TextChanged();
    void FieldLostFocus();

    Field* mField;
    float mDivider;
    BMessage* mModificationMessage;
    bool mSettingText;
    bool mChangedSinceFocus;
};

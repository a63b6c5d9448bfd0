/*
 * Puts a label and an editable one-line text view side by side and turns edits of the text into
 * messages. The nested view reports insertions and deletions to TextChanged, Enter through Invoke
 * and the loss of the focus to FieldLostFocus. mSettingText keeps text set through the control
 * from counting as an edit, and mChangedSinceFocus keeps a change already sent by Enter from being
 * sent again when the focus leaves. FieldFrame derives the field's place from the bounds and the
 * divider; LayOut and Draw both start from it, so field and frame stay together.
 */
#include "platform/interface/TextControl.h"

#include "platform/app/Message.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/TextView.h"
#include "platform/interface/detail/ControlLook.h"
#include "platform/kernel/OS.h"

#include <cmath>

namespace look = zevrin::look;

namespace {

// The sunken frame around the field and the room inside it.
constexpr float kFrameInset = 2;
constexpr float kTextInset = 2;
// Between the label's end and the field, when the control places the
// divider itself.
constexpr float kLabelGap = 6;

} // namespace

// The control's text view: one line, telling the control of changes, of
// Enter and of the focus leaving.
class BTextControl::Field : public BTextView {
public:
    Field(BTextControl* control, BRect frame)
        : BTextView(frame, "_input_", TextRectFor(frame), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
            B_WILL_DRAW | B_NAVIGABLE)
        , mControl(control)
    {
        SetSingleLine(true);
        SetWordWrap(false);
    }

    // Static, because the constructor needs it before the base class exists. The result is in the
    // field's own coordinates: a frame 100 wide gives 2 to 98, and one without width gives 2 to 2,
    // so right does not fall below left.
    static BRect TextRectFor(BRect frame)
    {
        return BRect(kTextInset, 0, std::max(kTextInset, frame.Width() - kTextInset), frame.Height());
    }

    void KeyDown(const char* bytes, int32 numBytes) override
    {
        // Enter is consumed even while the control is disabled. The flag is cleared before Invoke,
        // so that a focus loss coming after it finds nothing left to send.
        if (numBytes == 1 && bytes[0] == B_ENTER) {
            if (mControl->IsEnabled()) {
                mControl->mChangedSinceFocus = false;
                mControl->Invoke();
            }
            return;
        }
        BTextView::KeyDown(bytes, numBytes);
    }

    void MakeFocus(bool focus) override
    {
        // Without this test a repeated MakeFocus(true) would clear mChangedSinceFocus in the
        // middle of an edit, and the change would go unsent when the focus leaves.
        if (focus == IsFocus())
            return;
        BTextView::MakeFocus(focus);
        if (focus)
            mControl->mChangedSinceFocus = false;
        else
            mControl->FieldLostFocus();
        mControl->Invalidate();
    }

protected:
    void InsertText(const char* text, int32 length, int32 offset, const text_run_array* runs) override
    {
        BTextView::InsertText(text, length, offset, runs);
        mControl->TextChanged();
    }

    void DeleteText(int32 fromOffset, int32 toOffset) override
    {
        BTextView::DeleteText(fromOffset, toOffset);
        mControl->TextChanged();
    }

private:
    BTextControl* mControl;
};

BTextControl::BTextControl(BRect frame, const char* name, const char* label, const char* text, BMessage* message,
    uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags & ~uint32(B_NAVIGABLE))
    , mField(nullptr)
    , mDivider(0)
    , mModificationMessage(nullptr)
    , mSettingText(false)
    , mChangedSinceFocus(false)
{
    const char* shown = Label();
    // Rounded up to a whole position: a label 41.3 wide gives 48. This must be set before the
    // field is created, as FieldFrame reads it.
    mDivider = shown[0] != '\0' ? std::ceil(StringWidth(shown) + kLabelGap) : 0;
    mField = new Field(this, FieldFrame());
    // Keyboard navigation reaches the field, not the control around it.
    uint32 fieldFlags = mField->Flags() & ~uint32(B_NAVIGABLE);
    if (flags & B_NAVIGABLE)
        fieldFlags |= B_NAVIGABLE;
    mField->SetFlags(fieldFlags);
    mSettingText = true;
    mField->SetText(text);
    mSettingText = false;
    AddChild(mField);
}

BTextControl::~BTextControl()
{
    delete mModificationMessage;
}

BRect BTextControl::FieldFrame() const
{
    BRect bounds = Bounds();
    // Bounds of 0, 0 to 199, 23 and a divider at 48 give 50, 2 to 197, 21. A control too small for
    // its divider gets an empty field rather than an inverted one.
    BRect field(mDivider + kFrameInset, kFrameInset, bounds.right - kFrameInset, bounds.bottom - kFrameInset);
    if (field.right < field.left)
        field.right = field.left;
    if (field.bottom < field.top)
        field.bottom = field.top;
    return field;
}

void BTextControl::LayOut()
{
    BRect frame = FieldFrame();
    mField->MoveTo(frame.LeftTop());
    mField->ResizeTo(frame.Width(), frame.Height());
    mField->SetTextRect(Field::TextRectFor(frame));
    Invalidate();
}

void BTextControl::Draw(BRect)
{
    BRect bounds = Bounds();
    const char* label = Label();
    if (label[0] != '\0') {
        SetHighColor(IsEnabled() ? look::TextColor() : look::DisabledTextColor());
        SetLowColor(ViewColor());
        DrawString(label, BPoint(bounds.left, look::CenteredBaseline(this, bounds)));
    }
    // The negative inset grows the field's rectangle back over the room left for the frame: 50, 2
    // to 197, 21 becomes 48, 0 to 199, 23.
    BRect frame = FieldFrame().InsetByCopy(-kFrameInset, -kFrameInset);
    look::DrawSunkenFrame(this, frame);
    if (mField->IsFocus())
        look::DrawFocusOutline(this, frame.InsetByCopy(1, 1));
}

void BTextControl::AttachedToWindow()
{
    BControl::AttachedToWindow();
    mField->SetViewColor(IsEnabled() ? look::DocumentColor() : look::PanelColor());
    mField->SetLowColor(mField->ViewColor());
}

void BTextControl::MakeFocus(bool focus)
{
    mField->MakeFocus(focus);
}

void BTextControl::SetEnabled(bool enabled)
{
    if (enabled == IsEnabled())
        return;
    // The control is disabled before the field gives up the focus, so that FieldLostFocus sees it
    // disabled and drops the pending change instead of sending it.
    BControl::SetEnabled(enabled);
    if (!enabled && mField->IsFocus())
        mField->MakeFocus(false);
    mField->MakeEditable(enabled);
    mField->MakeSelectable(enabled);
    mField->SetViewColor(enabled ? look::DocumentColor() : look::PanelColor());
    mField->SetLowColor(mField->ViewColor());
    uint32 flags = mField->Flags();
    mField->SetFlags(enabled ? (flags | B_NAVIGABLE) : (flags & ~uint32(B_NAVIGABLE)));
    mField->Invalidate();
}

void BTextControl::SetLabel(const char* label)
{
    BControl::SetLabel(label);
    Invalidate();
}

void BTextControl::FrameResized(float width, float height)
{
    BControl::FrameResized(width, height);
    LayOut();
}

const char* BTextControl::Text() const
{
    return mField->Text();
}

void BTextControl::SetText(const char* text)
{
    mSettingText = true;
    mField->SetText(text);
    mSettingText = false;
}

BTextView* BTextControl::TextView() const
{
    return mField;
}

void BTextControl::SetDivider(float position)
{
    // Written as a negation so that NaN, for which each comparison is false, also becomes 0.
    if (!(position >= 0))
        position = 0;
    mDivider = std::floor(position);
    LayOut();
}

float BTextControl::Divider() const
{
    return mDivider;
}

void BTextControl::SetModificationMessage(BMessage* message)
{
    // Setting the message already held must not delete it, or the control would keep a dangling
    // pointer.
    if (message == mModificationMessage)
        return;
    delete mModificationMessage;
    mModificationMessage = message;
}

BMessage* BTextControl::ModificationMessage() const
{
    return mModificationMessage;
}

void BTextControl::TextChanged()
{
    if (mSettingText)
        return;
    mChangedSinceFocus = true;
    if (mModificationMessage != nullptr)
        Invoke(mModificationMessage);
}

void BTextControl::FieldLostFocus()
{
    if (!mChangedSinceFocus)
        return;
    // Cleared before the enabled test, so that a change dropped while disabled is not sent by a
    // later focus loss.
    mChangedSinceFocus = false;
    if (IsEnabled())
        Invoke();
}

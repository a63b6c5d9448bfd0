/*
 * Keeps the label, value and enabled state that controls share, requesting a redraw when they
 * change, and sends the control's message on Invoke. Attaching to a window supplies the background
 * colour and, where needed, a target.
 */
#include "platform/interface/Control.h"

#include "platform/app/Message.h"
#include "platform/interface/Window.h"
#include "platform/interface/detail/Invocation.h"
#include "platform/kernel/Errors.h"
#include "platform/kernel/OS.h"

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
    uint32 flags)
    : BView(frame, name, resizingMode, flags)
    , BInvoker(message, nullptr, nullptr)
    , mLabel(label != nullptr ? label : "")
    , mValue(B_CONTROL_OFF)
    , mEnabled(true)
{
}

BControl::~BControl() = default;

void BControl::AttachedToWindow()
{
    if (Parent() != nullptr)
        SetViewColor(Parent()->ViewColor());
    // Follows the view colour set just above, so text blends against the background the control
    // really has.
    SetLowColor(ViewColor());
    if (!IsTargetLocal())
        SetTarget(Window());
    BView::AttachedToWindow();
}

void BControl::MakeFocus(bool focus)
{
    if (focus == IsFocus())
        return;
    BView::MakeFocus(focus);
    Invalidate();
}

void BControl::SetLabel(const char* label)
{
    mLabel = label != nullptr ? label : "";
    Invalidate();
}

const char* BControl::Label() const
{
    // The pointer is good only until the next SetLabel or the control's destruction.
    return mLabel.c_str();
}

void BControl::SetValue(int32 value)
{
    if (value == mValue)
        return;
    mValue = value;
    Invalidate();
}

int32 BControl::Value() const
{
    return mValue;
}

void BControl::SetEnabled(bool enabled)
{
    if (enabled == mEnabled)
        return;
    mEnabled = enabled;
    // A disabled control must not keep the focus.
    if (!enabled && IsFocus())
        MakeFocus(false);
    Invalidate();
}

bool BControl::IsEnabled() const
{
    return mEnabled;
}

status_t BControl::Invoke(BMessage* message)
{
    BMessage copy;
    if (!zevrin::StampedCopy(message, Message(), this, &copy))
        return B_BAD_VALUE;
    // The value goes into the copy, so the stored message does not gather another "be:value" with
    // each call.
    copy.AddInt32("be:value", mValue);
    return BInvoker::Invoke(&copy);
}

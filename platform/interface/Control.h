// A view that the user works with: a label, an integer value, an enabled
// state and an invoker that sends its message when the control is used.
// A control without a target of its own sends to its window. Use it with
// its window locked, like every view.

#pragma once

#include "platform/interface/Invoker.h"
#include "platform/interface/View.h"

#include <string>

enum : int32 {
    B_CONTROL_OFF = 0,
    B_CONTROL_ON = 1,
};

class BControl : public BView, public BInvoker {
public:
    BControl(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
        uint32 flags);
    ~BControl() override;

    void AttachedToWindow() override;
    void MakeFocus(bool focus = true) override;

    virtual void SetLabel(const char* label);
    const char* Label() const;

    virtual void SetValue(int32 value);
    int32 Value() const;

    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;

    // Adds "when", "source" (this control) and "be:value" to the copy it
    // sends.
    status_t Invoke(BMessage* message = nullptr) override;

private:
    std::string mLabel;
    int32 mValue;
    bool mEnabled;
};

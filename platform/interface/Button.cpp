/*
 * Turns mouse and key input into Invoke calls and draws the matching state. A click runs from
 * MouseDown through MouseMoved to MouseUp: mTracking spans the whole gesture, while mPressed says
 * whether the pointer is over the button at the moment. Which button is the default is recorded
 * with the window, not here, so Draw asks through IsDefault; mWantsDefault only carries the wish
 * until there is a window.
 */
#include "platform/interface/Button.h"

#include "platform/app/Message.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Window.h"
#include "platform/interface/detail/ControlLook.h"

#include <cmath>

namespace look = zevrin::look;

BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
    uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
    , mTracking(false)
    , mPressed(false)
    , mWantsDefault(false)
{
}

BButton::~BButton() = default;

void BButton::Draw(BRect)
{
    BRect bounds = Bounds();
    rgb_color panel = look::PanelColor();
    SetHighColor(ViewColor());
    FillRect(bounds);

    // The default button wears an extra dark outline; the face sits
    // inside it.
    BRect face = bounds;
    if (IsDefault()) {
        SetHighColor(look::Tint(panel, 0.35f));
        StrokeRect(face);
        face.InsetBy(1, 1);
    }
    SetHighColor(mPressed ? look::Tint(panel, 0.8f) : look::Tint(panel, 1.15f));
    // InsetByCopy leaves face itself unchanged, so the raised frame below still follows its outer
    // edge.
    FillRect(face.InsetByCopy(2, 2));
    look::DrawRaisedFrame(this, face, mPressed);
    if (IsFocus())
        look::DrawFocusOutline(this, face.InsetByCopy(3, 3));

    const char* label = Label();
    float width = StringWidth(label);
    // Width() is one less than the pixel count, hence the + 1. Bounds from 0 to 79 and a 30-pixel
    // label give (80 - 30) / 2 = 25; floor keeps the text on a whole pixel.
    float x = std::floor(bounds.left + (bounds.Width() + 1 - width) / 2);
    float y = look::CenteredBaseline(this, bounds);
    if (mPressed) {
        x += 1;
        y += 1;
    }
    SetHighColor(IsEnabled() ? look::TextColor() : look::DisabledTextColor());
    SetLowColor(panel);
    DrawString(label, BPoint(x, y));
}

void BButton::MouseDown(BPoint where)
{
    if (!IsEnabled())
        return;
    mTracking = true;
    mPressed = Bounds().Contains(where);
    Invalidate();
}

void BButton::MouseMoved(BPoint where, uint32, const BMessage*)
{
    if (!mTracking)
        return;
    // Dragging off the button releases it visually and dragging back presses it again; a redraw is
    // requested only when the edge is crossed.
    bool inside = Bounds().Contains(where);
    if (inside != mPressed) {
        mPressed = inside;
        Invalidate();
    }
}

void BButton::MouseUp(BPoint where)
{
    if (!mTracking)
        return;
    // Tracking ends and the released look is requested before Invoke runs. A release outside the
    // button cancels the click.
    mTracking = false;
    bool inside = Bounds().Contains(where);
    if (mPressed) {
        mPressed = false;
        Invalidate();
    }
    if (inside)
        Invoke();
}

void BButton::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER) && IsEnabled()) {
        Invoke();
        return;
    }
    // Other keys, and Space or Enter on a disabled button, go to the base class.
    BControl::KeyDown(bytes, numBytes);
}

void BButton::DetachedFromWindow()
{
    // The window's entry must be cleared while Window() still answers, or it would keep pointing
    // at a button that has left. mWantsDefault stays set, so a button that asked to be the default
    // asks again on its next attachment.
    if (IsDefault())
        Window()->SetDefaultButton(nullptr);
    mTracking = false;
    mPressed = false;
    BControl::DetachedFromWindow();
}

void BButton::AttachedToWindow()
{
    BControl::AttachedToWindow();
    if (mWantsDefault)
        MakeDefault(true);
}

void BButton::MakeDefault(bool flag)
{
    // A button made default before it is in a window becomes the default
    // when it is attached.
    mWantsDefault = flag;
    BWindow* window = Window();
    if (window == nullptr)
        return;
    BButton* current = window->DefaultButton();
    if (flag) {
        if (current == this)
            return;
        // The window is updated before either redraw, because Draw reads the default from it. The
        // former default must be redrawn too, to lose its outline.
        window->SetDefaultButton(this);
        if (current != nullptr)
            current->Invalidate();
        Invalidate();
    } else if (current == this) {
        // Clearing happens only for the current default, so MakeDefault(false) on one button never
        // displaces another.
        window->SetDefaultButton(nullptr);
        Invalidate();
    }
}

bool BButton::IsDefault() const
{
    BWindow* window = Window();
    return window != nullptr && window->DefaultButton() == this;
}

void BButton::GetPreferredSize(float* width, float* height)
{
    font_height fontHeight;
    GetFontHeight(&fontHeight);
    // Either pointer may be null. The 24 spare pixels are split by the centring in Draw, about 12
    // a side; a label 40.3 wide gives 64.3, rounded up to 65.
    if (width != nullptr)
        *width = std::ceil(StringWidth(Label()) + 24);
    if (height != nullptr)
        *height = std::ceil(fontHeight.ascent + fontHeight.descent + 12);
}

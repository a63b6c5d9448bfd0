#include "studio/ChoiceField.h"

#include "platform/app/Message.h"
#include "platform/interface/MenuItem.h"
#include "platform/interface/PopUpMenu.h"
#include "platform/interface/Window.h"

namespace {

// The button's own message: open the menu.
constexpr uint32 kOpenChoices = four_char_code("chop");

// The label of the button: the choice with a sign that a menu opens.
MString ButtonLabel(const MString& choice)
{
    MString label(choice.GetBuffer());
    label += " \xE2\x96\xBE";
    return label;
}

}

ChoiceField::ChoiceField(BRect frame, const char* name, uint32 pickedCode, int32 field, std::vector<MString> labels,
    uint32 resizingMode)
    : BButton(frame, name, "", new BMessage(kOpenChoices), resizingMode)
    , mPickedCode(pickedCode)
    , mField(field)
    , mLabels(std::move(labels))
    , mMenu(new BPopUpMenu(name, false, false))
{
    for (size_t index = 0; index < mLabels.size(); index++) {
        auto* picked = new BMessage(mPickedCode);
        picked->AddInt32("field", mField);
        picked->AddInt32("value", int32(index));
        mMenu->AddItem(new BMenuItem(mLabels[index].GetBuffer(), picked));
    }
    SetChoice(0);
}

ChoiceField::~ChoiceField()
{
    delete mMenu;
}

void ChoiceField::SetChoice(int32 index)
{
    if (index < 0 || index >= CountChoices())
        return;
    mChoice = index;
    // The menu is marked when it opens: while it is open it belongs to its
    // session's thread.
    SetLabel(ButtonLabel(mLabels[size_t(index)]).GetBuffer());
}

void ChoiceField::AttachedToWindow()
{
    BButton::AttachedToWindow();
    // The press comes here, to open the menu; the items go to the window.
    SetTarget(this);
}

void ChoiceField::MessageReceived(BMessage* message)
{
    if (message->what == kOpenChoices) {
        OpenMenu();
        return;
    }
    BButton::MessageReceived(message);
}

void ChoiceField::OpenMenu()
{
    for (int32 item = 0; item < mMenu->CountItems(); item++)
        mMenu->ItemAt(item)->SetMarked(item == mChoice);
    BRect bounds = Bounds();
    BPoint where = ConvertToScreen(BPoint(bounds.left, bounds.bottom + 1));
    // Asynchronous: the window's thread goes on while the menu is open (its
    // session's thread then owns it), and the chosen item's message comes
    // back to the window. Go opens nothing while the menu is still open.
    mMenu->Go(where, true, false, true);
}

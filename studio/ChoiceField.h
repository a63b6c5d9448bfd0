// ChoiceField: a button that shows one of a few named choices and, when
// pressed, opens a pop-up menu of them with the current one marked. Picking
// an item sends the window a message of the field's code with the int32
// "field" (the id given at construction) and the int32 "value" (the index
// of the item); the window then calls SetChoice.
//
// The pop-up menu is the field's and outlives every opening; while it is
// open its session's thread owns it, so the field marks its items only as it
// opens it. Use the field with its window locked, like every view.

#pragma once

#include "foundation/MString.h"
#include "platform/interface/Button.h"

#include <vector>

class BPopUpMenu;

class ChoiceField : public BButton {
public:
    ChoiceField(BRect frame, const char* name, uint32 pickedCode, int32 field, std::vector<MString> labels,
        uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP);
    ~ChoiceField() override;

    // Shows the choice at index (ignored outside the list).
    void SetChoice(int32 index);
    int32 Choice() const { return mChoice; }
    int32 CountChoices() const { return int32(mLabels.size()); }
    // The pop-up menu (made with the field, so that it may be asked for
    // from any thread).
    BPopUpMenu* Menu() const { return mMenu; }

    void AttachedToWindow() override;
    void MessageReceived(BMessage* message) override;

private:
    void OpenMenu();

    uint32 mPickedCode;
    int32 mField;
    std::vector<MString> mLabels;
    int32 mChoice = 0;
    BPopUpMenu* mMenu;
};

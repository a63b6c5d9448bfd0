#include "framework/TLangDlg.h"

#include "framework/detail/StringsFileReader.h"
#include "platform/app/Message.h"
#include "platform/interface/Button.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/ListItem.h"
#include "platform/interface/ListView.h"
#include "platform/interface/ScrollView.h"

#include <cstring>

namespace {

// Reads the language headers of a strings file: each header whose name
// could be read adds an item, in file order.
void AddLanguages(TLangDlg* dialog, const char* path)
{
    StringsFileReader file;
    if (!file.Open(path)) {
        dialog->AddLanguage("English");
        return;
    }
    StringsFileReader::Record record;
    while ((record = file.Next()) != StringsFileReader::Record::End) {
        if (record == StringsFileReader::Record::Header)
            dialog->AddLanguage(file.Name());
        else
            file.SkipEntry();
    }
}

} // namespace

TLangDlg::TLangDlg(const char* path)
    : TSimpleDialog(200, 128, "Language", B_TITLED_WINDOW_LOOK)
    , mLanguageList(nullptr)
{
    mChosenLanguage[0] = '\0';

    BRect bounds = Bounds();
    BView* background = new BView(bounds, nullptr, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));

    BRect listFrame = bounds;
    listFrame.InsetBy(8, 8);
    listFrame.right -= 15;
    listFrame.bottom -= 40;
    mLanguageList = new BListView(listFrame, "Languages", B_SINGLE_SELECTION_LIST, B_FOLLOW_LEFT | B_FOLLOW_TOP,
        B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
    BScrollView* scroller
        = new BScrollView("ScrollLanguages", mLanguageList, B_FOLLOW_ALL_SIDES, 0, false, true, B_FANCY_BORDER);
    background->AddChild(scroller);

    AddLanguages(this, path);
    if (mLanguageList->CountItems() < 1)
        AddLanguage("English");
    mLanguageList->SetInvocationMessage(new BMessage(kDialogOk));
    mLanguageList->SetSelectionMessage(new BMessage(kLanguageTick));
    mLanguageList->Select(0, false);

    BRect buttonFrame;
    buttonFrame.right = bounds.right - 8;
    buttonFrame.bottom = bounds.bottom - 8;
    buttonFrame.left = buttonFrame.right - 72;
    buttonFrame.top = buttonFrame.bottom - 24;
    BButton* ok = new BButton(buttonFrame, nullptr, "OK", new BMessage(kDialogOk), B_FOLLOW_LEFT | B_FOLLOW_TOP,
        B_WILL_DRAW | B_NAVIGABLE);
    background->AddChild(ok);
    ok->MakeDefault(true);

    AddChild(background);
    // The list takes the keyboard, so the arrows move the selection.
    mLanguageList->MakeFocus(true);
    PostMessage(kLanguageTick);
}

TLangDlg::~TLangDlg()
{
    // The list, a view of the window, may already be gone: the items are
    // freed without it.
    for (BStringItem* item : mItems)
        delete item;
}

void TLangDlg::AddLanguage(const char* name)
{
    BStringItem* item = new BStringItem(name, 0, true);
    mItems.push_back(item);
    mLanguageList->AddItem(item);
}

void TLangDlg::MessageReceived(BMessage* message)
{
    if (message->what == kLanguageTick) {
        bool anySelected = false;
        for (int32 i = 0; i < mLanguageList->CountItems(); i++) {
            if (mLanguageList->ItemAt(i)->IsSelected()) {
                anySelected = true;
                break;
            }
        }
        if (!anySelected)
            mLanguageList->Select(0, false);
        return;
    }
    TSimpleDialog::MessageReceived(message);
}

void TLangDlg::UpdateData(bool save)
{
    if (!save)
        return;
    for (int32 i = 0; i < mLanguageList->CountItems(); i++) {
        BStringItem* item = dynamic_cast<BStringItem*>(mLanguageList->ItemAt(i));
        if (item != nullptr && item->IsSelected()) {
            std::strncpy(mChosenLanguage, item->Text(), sizeof(mChosenLanguage) - 1);
            mChosenLanguage[sizeof(mChosenLanguage) - 1] = '\0';
            return;
        }
    }
    std::strcpy(mChosenLanguage, "English");
}

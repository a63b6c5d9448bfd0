// The file-panel program of the end-to-end tests (tests/e2e): a window
// titled "ZevrinPanels" whose keys open the window's panels ("o" the open
// panel, "s" the save panel) and quit ("q", which writes the settings).
// It prints "ready" once shown, "refs: PATH" for each chosen entry, "save:
// DIRECTORY/NAME" for a save request and "closed" when a panel closes.

#include "framework/TApplication.h"
#include "framework/TWindow.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/interface/View.h"
#include "platform/storage/EntryRef.h"
#include "tests/framework/DemoApplication.h"

#include <cstdio>
#include <string>

namespace {

void SayWith(const char* what, const char* text)
{
    std::string line = std::string(what) + ": " + text;
    Say(line.c_str());
}

class KeyView : public BView {
public:
    explicit KeyView(BRect frame)
        : BView(frame, "keys", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE)
    {
    }

    void KeyDown(const char* bytes, int32 numBytes) override
    {
        auto* window = static_cast<TWindow*>(Window());
        if (numBytes == 1 && bytes[0] == 'o')
            window->OpenPanel(nullptr, false);
        else if (numBytes == 1 && bytes[0] == 's')
            window->SavePanel(nullptr, false);
        else if (numBytes == 1 && bytes[0] == 'q')
            be_app->PostMessage(B_QUIT_REQUESTED);
    }
};

class PanelWindow : public DemoWindow {
public:
    PanelWindow()
        : DemoWindow(BRect(40, 40, 439, 239), "ZevrinPanels", 0)
    {
        KeyView* view = new KeyView(Bounds());
        AddChild(view);
        view->MakeFocus(true);
    }

    void MessageReceived(BMessage* message) override
    {
        switch (message->what) {
        case B_REFS_RECEIVED: {
            entry_ref ref;
            for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++)
                SayWith("refs", ref.path());
            return;
        }
        case B_SAVE_REQUESTED: {
            entry_ref directory;
            const char* name = nullptr;
            if (message->FindRef("directory", &directory) == B_OK && message->FindString("name", &name) == B_OK) {
                std::string path = std::string(directory.path()) + "/" + name;
                SayWith("save", path.c_str());
            }
            return;
        }
        case B_CANCEL:
            DemoWindow::MessageReceived(message);
            Say("closed");
            return;
        default:
            DemoWindow::MessageReceived(message);
        }
    }
};

} // namespace

int main()
{
    DemoApplication app("application/x-vnd.zevrin-panel-demo", "ZevrinPanelDemo_settings",
        [] { return new PanelWindow; });
    app.Run();
    return 0;
}

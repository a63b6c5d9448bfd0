// A small program for the end-to-end tests of menus: one window with a
// menu bar (File: New Ctrl+N, Open..., a separator, Quit Ctrl+Q) over a
// coloured view. It prints "shown" once the window has drawn itself and
// "chose <label> <index>" for every item chosen; Quit ends it with status 0.

#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Menu.h"
#include "platform/interface/MenuBar.h"
#include "platform/interface/MenuItem.h"
#include "platform/interface/View.h"
#include "platform/interface/Window.h"

#include <cstdio>

namespace {

constexpr uint32 kNew = four_char_code("new!");
constexpr uint32 kOpen = four_char_code("opn!");
constexpr uint32 kQuit = four_char_code("qut!");
constexpr rgb_color kFill = { 40, 120, 200, 255 };

class FillView : public BView {
public:
    explicit FillView(BRect frame)
        : BView(frame, "fill", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
    {
        SetViewColor(kFill);
    }

    void Draw(BRect) override
    {
        // Draw runs again whenever the window needs repainting, and the flag keeps "shown" to a
        // single line. The flush matters when the output is a pipe, where the line would otherwise
        // sit in the buffer while the reader waits.
        if (mAnnounced)
            return;
        mAnnounced = true;
        std::printf("shown\n");
        std::fflush(stdout);
    }

private:
    bool mAnnounced = false;
};

class MenuWindow : public BWindow {
public:
    MenuWindow()
        : BWindow(BRect(60, 50, 459, 349), "ZevrinMenuDemo", B_TITLED_WINDOW, 0)
    {
        auto* bar = new BMenuBar(Bounds(), "bar");
        auto* file = new BMenu("File");
        file->AddItem(new BMenuItem("New", new BMessage(kNew), 'N'));
        file->AddItem(new BMenuItem("Open...", new BMessage(kOpen)));
        file->AddSeparatorItem();
        file->AddItem(new BMenuItem("Quit", new BMessage(kQuit), 'Q'));
        bar->AddItem(file);
        AddChild(bar);
        BRect rest = Bounds();
        // Rectangle edges are inclusive, so the view starts one pixel below the bar's last row.
        // The frame is read once the bar has its menu and is in the window.
        rest.top = bar->Frame().bottom + 1;
        AddChild(new FillView(rest));
    }

    void MessageReceived(BMessage* message) override
    {
        void* source = nullptr;
        int32 index = -1;
        // Both fields must be present for a line to be printed, so a message that carries no menu
        // source passes silently. Quit is reported here too, before the request below ends the
        // program.
        if (message->FindPointer("source", &source) == B_OK && message->FindInt32("index", &index) == B_OK) {
            std::printf("chose %s %d\n", static_cast<BMenuItem*>(source)->Label(), int(index));
            std::fflush(stdout);
        }
        if (message->what == kQuit) {
            // The request goes to the application, not just this window, so that Run returns and
            // main can exit with 0.
            be_app->PostMessage(B_QUIT_REQUESTED);
            return;
        }
        // New and Open... need no action beyond the printed line, and the base class receives
        // whatever this window does not know.
        if (message->what != kNew && message->what != kOpen)
            BWindow::MessageReceived(message);
    }
};

class MenuApp : public BApplication {
public:
    MenuApp()
        : BApplication("application/x-vnd.zevrin-menu-demo")
    {
    }

    void ReadyToRun() override { (new MenuWindow())->Show(); }
};

}

int main()
{
    MenuApp app;
    app.Run();
    return 0;
}

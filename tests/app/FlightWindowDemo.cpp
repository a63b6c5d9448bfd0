// A small program that opens the flight window as another program would:
// an ordinary window titled "Flight window demo", and over it a
// FlightWindow flying over the texture beside the executable, read in full
// colour and handed over as an image in memory. When the flight window has
// closed it prints "flight window closed" and goes on running, its own
// window still shown, until it is asked to quit (SIGTERM, or closing its
// window). For the end-to-end test of the flight window; not a test itself.
//
// The build copies a texture next to the executable as "texture".

#include "app/FlightWindow.h"
#include "app/ZevrinView.h"

#include "imaging/MImage.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/interface/Window.h"

#include <cstdio>

namespace {

class DemoWindow : public BWindow {
public:
    DemoWindow()
        : BWindow(BRect(40, 40, 359, 239), "Flight window demo", B_TITLED_WINDOW, 0)
    {
    }

    void Quit() override
    {
        be_app->PostMessage(B_QUIT_REQUESTED);
        BWindow::Quit();
    }
};

class DemoApp : public BApplication {
public:
    DemoApp()
        : BApplication("application/x-vnd.zevrin-flight-window-demo")
    {
    }

    void ReadyToRun() override
    {
        (new DemoWindow())->Show();
        MImage texture;
        texture.Initialize(ZevrinView::DefaultTexturePath().GetBuffer(), 4);
        new FlightWindow(&texture, BMessenger(this));
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what != kFlightWindowClosed) {
            BApplication::MessageReceived(message);
            return;
        }
        std::printf("flight window closed\n");
        std::fflush(stdout);
    }
};

} // namespace

int main(int, char**)
{
    DemoApp app;
    if (app.InitCheck() != B_OK)
        return 1;
    app.Run();
    return 0;
}

#include "studio/StudioWindow.h"

#include "framework/TApplication.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "studio/StudioDefs.h"

namespace {

// The first frame, before one is remembered.
const BRect kDefaultFrame(80, 60, 80 + 799, 60 + 559);

}

StudioWindow::StudioWindow()
    : TWindow(kStudioWindowName, true, kDefaultFrame, kStudioName, B_TITLED_WINDOW, 0, true, B_CURRENT_WORKSPACE)
{
    SetSizeLimits(480, 100000, 360, 100000);
    SetStatusBar(gApp->GetString(kStatusReady).GetBuffer());
    Show();
}

StudioWindow::~StudioWindow() = default;

bool StudioWindow::QuitRequested()
{
    SavePrefs();
    be_app->PostMessage(B_QUIT_REQUESTED);
    return true;
}

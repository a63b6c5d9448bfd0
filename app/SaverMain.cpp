// zevrin-saver: the texture flight as a screensaver module. It draws into
// the window the screensaver daemon gives it (or the root window, or a
// window of its own for trying it out) until it is told to stop: SIGTERM
// or SIGINT, the window's destruction, a lost X connection, or in its own
// window a click or Escape. No language dialog, no settings file and no
// single-launch lock: the daemon runs one per monitor and one for the
// settings preview.

#include "app/SaverOptions.h"
#include "app/SaverView.h"
#include "foundation/MString.h"
#include "imaging/MPalette.h"
#include "platform/app/Application.h"
#include "platform/display/X11Presenter.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr char kSaverSignature[] = "application/x-vnd.qd_zevrin-saver";

zevrin::display::PresenterTarget TargetFor(const SaverOptions& options)
{
    zevrin::display::PresenterTarget target;
    target.title = "zevrin-saver";
    switch (options.target) {
    case SaverOptions::Target::GivenWindow:
        target.kind = zevrin::display::PresenterTarget::Kind::GivenWindow;
        target.window = options.window;
        break;
    case SaverOptions::Target::Root:
        target.kind = zevrin::display::PresenterTarget::Kind::Root;
        break;
    case SaverOptions::Target::OwnWindow:
        target.kind = zevrin::display::PresenterTarget::Kind::OwnWindow;
        break;
    }
    return target;
}

} // namespace

int main(int argc, char** argv)
{
    SaverOptions options;
    std::string error;
    if (!ParseSaverOptions(argc, argv, std::getenv("XSCREENSAVER_WINDOW"), &options, &error)) {
        std::fprintf(stderr, "zevrin-saver: %s; usage: %s\n", error.c_str(), kSaverUsage);
        return 1;
    }
    if (options.help) {
        std::printf("usage: %s\n", kSaverUsage);
        return 0;
    }
    if (options.version) {
        std::printf("zevrin-saver %s\n", ZEVRIN_VERSION);
        return 0;
    }

    // The application object turns SIGTERM and SIGINT into its quit
    // request and lets the view find the program directory.
    BApplication application(kSaverSignature);
    if (application.InitCheck() != B_OK) {
        std::fprintf(stderr, "zevrin-saver: cannot start the application\n");
        return 1;
    }
    MPalette::GetSystemPalette();

    std::unique_ptr<zevrin::display::X11Presenter> presenter;
    if (zevrin::display::X11Presenter::Create(TargetFor(options), &application, &presenter, &error) != B_OK) {
        std::fprintf(stderr, "zevrin-saver: %s\n", error.c_str());
        return 1;
    }
    MString texture = options.texture.empty() ? ZevrinView::DefaultTexturePath() : MString(options.texture.c_str());
    {
        SaverView view(presenter.get(), texture.GetBuffer(), options.frameRate, options.showRate);
        view.Start();
        application.Run();
    }
    presenter.reset();
    return 0;
}

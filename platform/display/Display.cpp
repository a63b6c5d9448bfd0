#include "platform/display/Display.h"

#include "platform/display/SdlDisplay.h"

#include <atomic>

namespace zevrin::display {

namespace {

    std::atomic<bool> sRunning { false };

}

Display& Display::Get()
{
    // SDL is the one backend; the choice among its drivers (X11, Wayland,
    // the headless ones) is SDL's, made once from SDL_VIDEODRIVER and what
    // the session offers.
    static Display* display = [] {
        Display* started = StartSdlDisplay();
        sRunning.store(true);
        return started;
    }();
    return *display;
}

bool Display::IsRunning()
{
    return sRunning.load();
}

}

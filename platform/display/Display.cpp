#include "platform/display/Display.h"

#include "platform/display/SdlDisplay.h"

#include <atomic>
#include <mutex>

namespace zevrin::display {

namespace {

    std::atomic<bool> sRunning { false };
    std::once_flag sBegun;

}

void Display::StartEarly()
{
    // SDL is the one backend; the choice among its drivers (X11, Wayland,
    // the headless ones) is SDL's, made once from SDL_VIDEODRIVER and what
    // the session offers.
    std::call_once(sBegun, [] { BeginSdlDisplay(); });
}

Display& Display::Get()
{
    static Display* display = [] {
        StartEarly();
        Display* started = WaitForSdlDisplay();
        sRunning.store(true);
        return started;
    }();
    return *display;
}

bool Display::IsRunning()
{
    // Up early (StartEarly) counts too: Get() then waits for nothing.
    return sRunning.load() || SdlDisplayIsUp();
}

}

// Opening a menu of 20 items, from the click on its title to the popup
// drawn on the screen:
//
// - BM_SdlWindowShown, the anchor: SDL makes and shows one popup window of
//   the menu's size and shows the same drawing in it (the menu painted into
//   a bitmap by our painter, copied into the window's surface, the surface
//   updated), on the calling thread, through the same shared-memory
//   framebuffer as the display server.
// - BM_MenuOpened: a click on a bar title given to the window through the
//   display server, the window opening the menu in a popup of its own, and
//   the display thread showing it. The bar keeps a menu's popup window,
//   hidden, once it has been open; BM_MenuOpenedFirstTime makes it anew
//   each time.
//
// The anchor runs first, while no display server runs: SDL's video belongs
// to one thread at a time. Closing a menu or destroying the anchor's window
// is outside the timing. Run it under an X server (bench.sh starts Xvfb);
// SDL's headless driver polls its queue every millisecond, which would
// measure that instead.
//
// Prints the median time ratio at the end.

#include "platform/app/Message.h"
#include "platform/display/Display.h"
#include "platform/display/DisplayTesting.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/Menu.h"
#include "platform/interface/MenuBar.h"
#include "platform/interface/MenuItem.h"
#include "platform/interface/Window.h"
#include "platform/interface/detail/MenuLook.h"
#include "platform/interface/detail/MenuSession.h"
#include "platform/kernel/OS.h"

#include "bench/MedianReporter.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int32 kItems = 20;

BMenu* MakeMenu()
{
    auto* menu = new BMenu("File");
    for (int32 i = 0; i < kItems; ++i) {
        std::string label = "Menu item number " + std::to_string(i);
        menu->AddItem(new BMenuItem(label.c_str(), new BMessage(uint32(i)), char('A' + i)));
    }
    return menu;
}

void BM_SdlWindowShown(benchmark::State& state)
{
    // The surface path the display server takes on X11 (its shared-memory
    // framebuffer rather than a renderer behind it).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    BMenu* menu = MakeMenu();
    float width = 0;
    float height = 0;
    menu->GetPreferredSize(&width, &height);
    menu->ResizeTo(width, height);
    BBitmap bitmap(BRect(0, 0, width, height), B_RGB32, true);
    bitmap.AddChild(menu);
    int w = int(width) + 1;
    int h = int(height) + 1;
    for (auto _ : state) {
        SDL_Window* window = SDL_CreateWindow(
            "File", 100, 120, w, h, SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_BORDERLESS);
        SDL_ShowWindow(window);
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        bitmap.Lock();
        menu->Draw(menu->Bounds());
        bitmap.Unlock();
        if (surface != nullptr) {
            SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, bitmap.Bits(), bitmap.BytesPerRow(),
                surface->format->format, surface->pixels, surface->pitch);
            SDL_UpdateWindowSurface(window);
        }
        state.PauseTiming();
        SDL_DestroyWindow(window);
        SDL_PumpEvents();
        state.ResumeTiming();
    }
    bitmap.RemoveChild(menu);
    delete menu;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_SdlWindowShown)->Unit(benchmark::kMillisecond);

void Inject(BWindow* window, zevrin::display::InputEvent::Kind kind, BPoint where)
{
    zevrin::display::InputEvent event;
    event.kind = kind;
    event.where = where;
    event.key = zevrin::display::InputEvent::Key::Escape;
    zevrin::display::InjectInput(window, event);
}

// Until the window has handled what was given to it and the display has
// shown what the window handed over.
bool Settle(BWindow* window)
{
    bool synced = zevrin::display::SyncWindow(window) == B_OK;
    zevrin::display::Display::Get().Synchronize();
    return synced;
}

// With kept false, each opening is a first one: the popup window kept from
// the previous opening is destroyed, outside the timing.
template<bool kKept>
void BM_MenuOpened(benchmark::State& state)
{
    auto* window = new BWindow(BRect(100, 100, 499, 399), "bench", B_TITLED_WINDOW, B_NOT_RESIZABLE);
    auto* bar = new BMenuBar(window->Bounds(), "bar");
    BMenu* menu = MakeMenu();
    bar->AddItem(menu);
    window->AddChild(bar);
    window->Show();
    Settle(window);
    BPoint title(zevrin::menu_look::kBarInset + 8, 5);
    for (auto _ : state) {
        Inject(window, zevrin::display::InputEvent::Kind::MouseDown, title);
        Inject(window, zevrin::display::InputEvent::Kind::MouseUp, title);
        // The popup counts as open once it is on the screen.
        while (zevrin::MenuSession::PopupOf(menu) == 0)
            snooze(20);
        state.PauseTiming();
        Inject(window, zevrin::display::InputEvent::Kind::KeyDown, title);
        while (Settle(window) && zevrin::MenuSession::PopupOf(menu) != 0) {
        }
        if (!kKept && window->Lock()) {
            zevrin::MenuSession::DropKeptPopups(menu, false);
            window->Unlock();
            Settle(window);
        }
        state.ResumeTiming();
    }
    if (window->Lock())
        window->Quit();
}
BENCHMARK(BM_MenuOpened<true>)->Name("BM_MenuOpened")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuOpened<false>)->Name("BM_MenuOpenedFirstTime")->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && (display == nullptr || *display == '\0'))
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    std::printf("On the %s video driver:\n", driver != nullptr ? driver : "x11");
    PrintTimeRatio(reporter,
        "  a 20-item menu, click to popup shown, against one SDL window of that size and drawing (goal <= 1.50)",
        "BM_MenuOpened", "BM_SdlWindowShown");
    PrintTimeRatio(reporter, "  the same menu opened for the first time, its popup window made anew", "BM_MenuOpenedFirstTime",
        "BM_SdlWindowShown");
    benchmark::Shutdown();
    return 0;
}

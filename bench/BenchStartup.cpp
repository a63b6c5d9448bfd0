// bench_startup: the start-up figure's two tools, in one program.
//
//   bench_startup --anchor
//       The anchor: a minimal SDL2 program that covers the main screen
//       with one borderless window and shows one frame (four coloured
//       quarters), then waits for a click, SIGTERM or 30 s.
//   bench_startup --anchor-threaded
//       The same with one more thread, started first and idle throughout.
//       Not the goal's anchor: it shows what a second thread alone costs
//       SDL's start (in a process of more than one thread the C library
//       locks every getc, and Xlib reads its compose table with getc).
//   bench_startup --measure PROGRAM [ARGS...]
//       Launches PROGRAM and watches the X screen from outside: it prints
//       the milliseconds from the launch until five points of the screen
//       show at least two different colours other than the black screen
//       behind (a flat fill, such as a window's background before its
//       first frame, does not count), then the program's peak resident
//       memory a second later (VmHWM, in KiB), and ends it with SIGTERM.
//
// Both programs are detected the same way, from the same X client, so the
// figures compare like with like. Run by bench/startup.sh under Xvfb.

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

volatile sig_atomic_t sTerminated = 0;

void OnTerminate(int)
{
    sTerminated = 1;
}

int RunAnchor(bool threaded)
{
    std::signal(SIGTERM, OnTerminate);
    // Idle until the process ends.
    if (threaded) {
        std::thread([] {
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        }).detach();
    }
    // The quickest way SDL shows a software frame on X11, as the program's
    // display server does: the window's own shared-memory framebuffer
    // rather than an accelerated renderer behind the surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Rect screen;
    if (SDL_GetDisplayBounds(0, &screen) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("anchor", screen.x, screen.y, screen.w, screen.h, SDL_WINDOW_BORDERLESS);
    if (window == nullptr)
        return 1;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr)
        return 1;
    const Uint32 colours[4] = {
        SDL_MapRGB(surface->format, 200, 60, 40),
        SDL_MapRGB(surface->format, 40, 160, 60),
        SDL_MapRGB(surface->format, 40, 80, 200),
        SDL_MapRGB(surface->format, 220, 200, 40),
    };
    for (int i = 0; i < 4; i++) {
        SDL_Rect quarter = { (i % 2) * surface->w / 2, (i / 2) * surface->h / 2, surface->w / 2 + 1, surface->h / 2 + 1 };
        SDL_FillRect(surface, &quarter, colours[i]);
    }
    SDL_UpdateWindowSurface(window);
    Uint32 end = SDL_GetTicks() + 30000;
    while (!sTerminated && SDL_GetTicks() < end) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 50)) {
            if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_QUIT)
                break;
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
                SDL_UpdateWindowSurface(window);
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

long PeakResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

int Measure(char** argv)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 1;
    }
    Window root = DefaultRootWindow(display);
    int width = DisplayWidth(display, DefaultScreen(display));
    int height = DisplayHeight(display, DefaultScreen(display));
    // Off the multiples of small tile sizes, one point in each quarter and
    // one in the middle.
    const int points[5][2] = {
        { width / 4 + 13, height / 4 + 7 },
        { 3 * width / 4 - 11, height / 4 + 19 },
        { width / 4 + 29, 3 * height / 4 - 5 },
        { 3 * width / 4 - 3, 3 * height / 4 - 23 },
        { width / 2 + 5, height / 2 + 3 },
    };
    auto sample = [&](unsigned long* out) {
        for (int i = 0; i < 5; i++) {
            XImage* image = XGetImage(display, root, points[i][0], points[i][1], 1, 1, AllPlanes, ZPixmap);
            out[i] = image != nullptr ? XGetPixel(image, 0, 0) & 0xffffff : 0;
            if (image != nullptr)
                XDestroyImage(image);
        }
    };
    unsigned long before[5];
    sample(before);

    auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return 1;
    }
    double shownMs = -1;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        unsigned long now[5];
        sample(now);
        std::set<unsigned long> colours;
        for (int i = 0; i < 5; i++) {
            if (now[i] != before[i] && now[i] != 0)
                colours.insert(now[i]);
        }
        if (colours.size() >= 2) {
            shownMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            break;
        }
    }
    long peak = -1;
    if (pid > 0) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        peak = PeakResidentKiB(pid);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    XCloseDisplay(display);
    if (shownMs < 0) {
        std::fprintf(stderr, "no frame seen\n");
        return 1;
    }
    std::printf("%.1f %ld\n", shownMs, peak);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--anchor") == 0)
        return RunAnchor(false);
    if (argc == 2 && std::strcmp(argv[1], "--anchor-threaded") == 0)
        return RunAnchor(true);
    if (argc >= 3 && std::strcmp(argv[1], "--measure") == 0)
        return Measure(argv + 2);
    std::fprintf(stderr, "usage: %s --anchor | --anchor-threaded | --measure PROGRAM [ARGS...]\n", argv[0]);
    return 2;
}

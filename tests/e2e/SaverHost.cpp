// A stand-in for the screensaver daemon in the end-to-end tests: it makes
// the windows a module is given and reports what the module must leave
// alone. On start it makes
//   override  - an override-redirect window at (0, 0), 400 x 300, carrying
//               _NET_WM_STATE_FULLSCREEN as the daemon's window does;
//   parent    - a normal window at (420, 0), 300 x 250, that holds the
//               button presses (no other client may select them);
//   child     - a window at (20, 20) inside the parent, 200 x 150;
//   direct    - a DirectColor window (0 when the screen has none);
// and prints "override ID parent ID child ID direct ID". Then it reads
// commands from standard input, one a line, and answers each with one line
// once the server has done it:
//   resize NAME W H | unmap NAME | map NAME | destroy NAME  ->  "ok"
//   saver  ->  "saver off", "saver on" or "saver disabled": the state of
//              the server's own screensaver
//   activate SECONDS  ->  "saver on" once the server's screensaver has come
//              on after a time-out of one second without input, or
//              "saver off" when it has not within SECONDS (a client
//              suspends it); then the time-out is reset and the screensaver
//              turned off again
//   suspend | resume  ->  "ok": suspends the server's screensaver itself,
//              to show that the probe sees it
// It ends at the end of its input.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Background pixels of the 24-bit TrueColor screen: 0xRRGGBB.
constexpr unsigned long kOverrideBackground = 0x203040;
constexpr unsigned long kParentBackground = 0xFF00FF;
constexpr unsigned long kChildBackground = 0x00FF00;

struct Windows {
    Window override = 0;
    Window parent = 0;
    Window child = 0;
    Window direct = 0;

    Window Named(const char* name) const
    {
        if (std::strcmp(name, "override") == 0)
            return override;
        if (std::strcmp(name, "parent") == 0)
            return parent;
        if (std::strcmp(name, "child") == 0)
            return child;
        if (std::strcmp(name, "direct") == 0)
            return direct;
        return 0;
    }
};

Window MakeDirectColorWindow(Display* display, int screen)
{
    XVisualInfo wanted = {};
    wanted.screen = screen;
    wanted.c_class = DirectColor;
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(display, VisualScreenMask | VisualClassMask, &wanted, &count);
    if (found == nullptr || count == 0)
        return 0;
    XSetWindowAttributes attributes = {};
    attributes.colormap = XCreateColormap(display, RootWindow(display, screen), found[0].visual, AllocNone);
    attributes.border_pixel = 0;
    attributes.background_pixel = 0;
    Window window = XCreateWindow(display, RootWindow(display, screen), 0, 320, 100, 100, 0, found[0].depth, InputOutput,
        found[0].visual, CWColormap | CWBorderPixel | CWBackPixel, &attributes);
    XFree(found);
    XMapWindow(display, window);
    return window;
}

const char* SaverState(Display* display)
{
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    const char* state = "unknown";
    if (info != nullptr && XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) {
        switch (info->state) {
        case ScreenSaverOff:
            state = "off";
            break;
        case ScreenSaverOn:
            state = "on";
            break;
        case ScreenSaverDisabled:
            state = "disabled";
            break;
        default:
            break;
        }
    }
    XFree(info);
    return state;
}

// Lets the server's screensaver come on after one idle second and waits for
// it, until the deadline; the settings are put back afterwards.
const char* Activate(Display* display, int seconds)
{
    int timeout = 0;
    int interval = 0;
    int blanking = 0;
    int exposures = 0;
    XGetScreenSaver(display, &timeout, &interval, &blanking, &exposures);
    XSetScreenSaver(display, 1, interval, blanking, exposures);
    XSync(display, False);
    timespec start = {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const char* state = "off";
    for (;;) {
        if (std::strcmp(SaverState(display), "on") == 0) {
            state = "on";
            break;
        }
        timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= seconds)
            break;
        // Polls the server's state: there is no event for it without
        // selecting the extension's notify events, which a suspended
        // screensaver would not send either.
        timespec step = { 0, 50 * 1000 * 1000 };
        nanosleep(&step, nullptr);
    }
    XSetScreenSaver(display, timeout, interval, blanking, exposures);
    XForceScreenSaver(display, ScreenSaverReset);
    XSync(display, False);
    return state;
}

} // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    int screen = DefaultScreen(display);
    Window root = RootWindow(display, screen);
    Windows windows;

    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixel = kOverrideBackground;
    windows.override = XCreateWindow(display, root, 0, 0, 400, 300, 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixel, &attributes);
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(display, windows.override, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&fullscreen), 1);
    XMapWindow(display, windows.override);

    windows.parent = XCreateSimpleWindow(display, root, 420, 0, 300, 250, 0, 0, kParentBackground);
    XSelectInput(display, windows.parent, ButtonPressMask);
    windows.child = XCreateSimpleWindow(display, windows.parent, 20, 20, 200, 150, 0, 0, kChildBackground);
    XMapWindow(display, windows.child);
    XMapWindow(display, windows.parent);
    windows.direct = MakeDirectColorWindow(display, screen);
    XSync(display, False);

    std::printf("override 0x%lx parent 0x%lx child 0x%lx direct 0x%lx\n", windows.override, windows.parent, windows.child,
        windows.direct);
    std::fflush(stdout);

    char line[256];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        char command[32] = {};
        char name[32] = {};
        unsigned int width = 0;
        unsigned int height = 0;
        int fields = std::sscanf(line, "%31s %31s %u %u", command, name, &width, &height);
        std::string answer = "ok";
        Window window = fields >= 2 ? windows.Named(name) : 0;
        if (fields >= 1 && std::strcmp(command, "saver") == 0) {
            answer = std::string("saver ") + SaverState(display);
        } else if (fields >= 2 && std::strcmp(command, "activate") == 0) {
            answer = std::string("saver ") + Activate(display, std::atoi(name));
        } else if (fields >= 1 && (std::strcmp(command, "suspend") == 0 || std::strcmp(command, "resume") == 0)) {
            XScreenSaverSuspend(display, std::strcmp(command, "suspend") == 0 ? True : False);
        } else if (window == 0) {
            answer = "error: no such window";
        } else if (std::strcmp(command, "resize") == 0 && fields == 4 && width > 0 && height > 0) {
            XResizeWindow(display, window, width, height);
        } else if (std::strcmp(command, "unmap") == 0) {
            XUnmapWindow(display, window);
        } else if (std::strcmp(command, "map") == 0) {
            XMapWindow(display, window);
        } else if (std::strcmp(command, "destroy") == 0) {
            XDestroyWindow(display, window);
        } else {
            answer = "error: bad command";
        }
        XSync(display, False);
        std::printf("%s\n", answer.c_str());
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}

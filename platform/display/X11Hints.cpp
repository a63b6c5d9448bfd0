#include "platform/display/X11Hints.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(ZEVRIN_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdio>
#include <vector>

namespace zevrin::display {

namespace {

    // The _MOTIF_WM_HINTS property: five longs. Window managers read it for
    // the functions they offer (with kMwmFunctionAll, the bits listed are the
    // ones taken away) and for the decorations they draw.
    struct MotifHints {
        unsigned long flags;
        unsigned long functions;
        unsigned long decorations;
        long inputMode;
        unsigned long status;
    };

    constexpr unsigned long kMwmHintsFunctions = 1 << 0;
    constexpr unsigned long kMwmHintsDecorations = 1 << 1;
    constexpr unsigned long kMwmFunctionAll = 1 << 0;
    constexpr unsigned long kMwmFunctionResize = 1 << 1;
    constexpr unsigned long kMwmFunctionMove = 1 << 2;
    constexpr unsigned long kMwmFunctionMinimize = 1 << 3;
    constexpr unsigned long kMwmFunctionMaximize = 1 << 4;
    constexpr unsigned long kMwmFunctionClose = 1 << 5;
    constexpr unsigned long kMwmDecorationAll = 1 << 0;

    // EWMH's _NET_WM_STATE client-message actions.
    constexpr long kNetWmStateRemove = 0;
    constexpr long kNetWmStateAdd = 1;

    // The focus goes to a window that may be gone, or not viewable yet, by
    // the time the server reads the request: such errors are expected and
    // ignored, where Xlib's default handler would end the process.
    int IgnoreError(::Display*, XErrorEvent*)
    {
        return 0;
    }

    // The handler for the rest of the process. A request about a window that
    // is already gone is an expected race: SDL wakes its event wait by
    // sending an event to one of our windows from whichever thread posts,
    // on a connection of its own, so the server may read it after the
    // display thread's XDestroyWindow. Any other error of a request is a
    // failed request, not a reason to end the program (Xlib's default, and
    // SDL's safety net that calls it, would exit): it is reported once per
    // kind.
    int ReportError(::Display* display, XErrorEvent* error)
    {
        if (error->error_code == BadWindow || error->error_code == BadDrawable)
            return 0;
        // Errors of SDL's wake-up connection arrive on the posting threads.
        static std::atomic<bool> sReported[256] = {};
        if (!sReported[error->error_code].exchange(true)) {
            char text[128] = {};
            XGetErrorText(display, error->error_code, text, sizeof(text) - 1);
            std::fprintf(stderr, "X11: %s (request %d), ignored\n", text, error->request_code);
        }
        return 0;
    }

    // Xlib keeps the atoms it has learnt; the first call learns all of
    // these with one reply.
    void InternAtoms(::Display* display)
    {
        char* names[] = {
            const_cast<char*>("_NET_WM_STATE"),
            const_cast<char*>("_NET_WM_STATE_BELOW"),
            const_cast<char*>("_NET_WM_DESKTOP"),
            const_cast<char*>("_NET_WM_USER_TIME"),
            const_cast<char*>("_MOTIF_WM_HINTS"),
            const_cast<char*>("UTF8_STRING"),
            const_cast<char*>("_NET_WM_NAME"),
        };
        Atom atoms[sizeof names / sizeof names[0]];
        XInternAtoms(display, names, int(sizeof names / sizeof names[0]), False, atoms);
    }

    bool Borderless(window_look look)
    {
        return look == B_NO_BORDER_WINDOW_LOOK || look == B_BORDERED_WINDOW_LOOK;
    }

    void SetState(::Display* display, ::Window window, Atom state, bool on, bool mapped)
    {
        Atom netWmState = XInternAtom(display, "_NET_WM_STATE", False);
        if (mapped) {
            XEvent event = {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = netWmState;
            event.xclient.format = 32;
            event.xclient.data.l[0] = on ? kNetWmStateAdd : kNetWmStateRemove;
            event.xclient.data.l[1] = long(state);
            event.xclient.data.l[3] = 1; // a normal application
            XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                &event);
            return;
        }
        // Read, edit and write back the list, keeping the states SDL set.
        std::vector<Atom> states;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, netWmState, 0, 1024, False, XA_ATOM, &type, &format, &count, &after,
                &data)
                == Success
            && data != nullptr) {
            if (type == XA_ATOM && format == 32) {
                const Atom* atoms = reinterpret_cast<const Atom*>(data);
                for (unsigned long i = 0; i < count; ++i) {
                    if (atoms[i] != state)
                        states.push_back(atoms[i]);
                }
            }
            XFree(data);
        }
        if (on)
            states.push_back(state);
        if (states.empty())
            XDeleteProperty(display, window, netWmState);
        else
            XChangeProperty(display, window, netWmState, XA_ATOM, 32, PropModeReplace,
                reinterpret_cast<const unsigned char*>(states.data()), int(states.size()));
    }

    // The title in UTF-8 whatever the process's locale, as EWMH's
    // _NET_WM_NAME and as WM_NAME of type UTF8_STRING: SDL converts it
    // through the C library's locale, and in the C locale (a program that
    // never calls setlocale) a title with any character beyond ASCII left
    // _NET_WM_NAME as it was and WM_NAME garbled.
    void SetUtf8Title(::Display* display, ::Window window, const std::string& title)
    {
        Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
        for (Atom name : { XInternAtom(display, "_NET_WM_NAME", False), XA_WM_NAME }) {
            XChangeProperty(display, window, name, utf8String, 8, PropModeReplace,
                reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
        }
    }

    void SetDesktop(::Display* display, ::Window window, uint32 workspaces, bool mapped)
    {
        Atom netWmDesktop = XInternAtom(display, "_NET_WM_DESKTOP", False);
        if (workspaces == B_CURRENT_WORKSPACE) {
            // The window manager puts the window on the current workspace.
            if (!mapped)
                XDeleteProperty(display, window, netWmDesktop);
            return;
        }
        // EWMH gives a window one desktop or all of them: a set of several
        // becomes its first member.
        long desktop = 0xffffffffL;
        if (workspaces != B_ALL_WORKSPACES) {
            desktop = 0;
            while ((workspaces & (uint32(1) << desktop)) == 0)
                ++desktop;
        }
        if (mapped) {
            XEvent event = {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = netWmDesktop;
            event.xclient.format = 32;
            event.xclient.data.l[0] = desktop;
            event.xclient.data.l[1] = 1;
            XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                &event);
            return;
        }
        unsigned long value = static_cast<unsigned long>(desktop) & 0xffffffffUL;
        XChangeProperty(display, window, netWmDesktop, XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(&value), 1);
    }

    void SetFocusHint(::Display* display, ::Window window, bool acceptsFocus)
    {
        XWMHints* hints = XGetWMHints(display, window);
        XWMHints fresh = {};
        XWMHints* target = hints != nullptr ? hints : &fresh;
        target->flags |= InputHint;
        target->input = acceptsFocus ? True : False;
        XSetWMHints(display, window, target);
        if (hints != nullptr)
            XFree(hints);
        if (!acceptsFocus) {
            // A user time of 0 asks the window manager not to focus the window
            // when it is mapped.
            Atom userTime = XInternAtom(display, "_NET_WM_USER_TIME", False);
            unsigned long zero = 0;
            XChangeProperty(display, window, userTime, XA_CARDINAL, 32, PropModeReplace,
                reinterpret_cast<const unsigned char*>(&zero), 1);
        }
    }

    void SetFunctions(::Display* display, ::Window window, const WindowSettings& settings)
    {
        unsigned long removed = 0;
        if (settings.flags & B_NOT_MOVABLE)
            removed |= kMwmFunctionMove;
        if ((settings.flags & B_NOT_RESIZABLE)
            || ((settings.flags & B_NOT_H_RESIZABLE) && (settings.flags & B_NOT_V_RESIZABLE)))
            removed |= kMwmFunctionResize;
        if (settings.flags & B_NOT_CLOSABLE)
            removed |= kMwmFunctionClose;
        if (settings.flags & (B_NOT_ZOOMABLE | B_NOT_RESIZABLE))
            removed |= kMwmFunctionMaximize;
        if (settings.flags & B_NOT_MINIMIZABLE)
            removed |= kMwmFunctionMinimize;
        MotifHints hints = {};
        hints.flags = kMwmHintsDecorations;
        hints.decorations = Borderless(settings.look) ? 0 : kMwmDecorationAll;
        if (removed != 0) {
            hints.flags |= kMwmHintsFunctions;
            hints.functions = kMwmFunctionAll | removed;
        }
        Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
        XChangeProperty(display, window, motif, motif, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&hints),
            5);
    }

}

void ApplyX11Hints(SDL_Window* window, const WindowSettings& settings, bool mapped)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    ::Display* display = info.info.x11.display;
    ::Window xWindow = info.info.x11.window;
    // The names are asked for at once, in one round trip (none once Xlib
    // knows them).
    InternAtoms(display);
    // No XSync: the server handles the requests of one connection in order,
    // so a window manager that reads these properties when the window is
    // mapped finds them set, and nothing here waits for the server. An
    // error about a window that is gone meanwhile reaches the process's
    // handler (InstallX11ErrorHandler), which ignores it.
    SetState(display, xWindow, XInternAtom(display, "_NET_WM_STATE_BELOW", False),
        (settings.flags & B_AVOID_FRONT) != 0, mapped);
    SetFocusHint(display, xWindow, (settings.flags & B_AVOID_FOCUS) == 0);
    SetFunctions(display, xWindow, settings);
    SetDesktop(display, xWindow, settings.workspaces, mapped);
    SetUtf8Title(display, xWindow, settings.title);
}

void InstallX11ErrorHandler()
{
    XSetErrorHandler(ReportError);
}

void FocusX11Window(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    // Errors of requests made before this one are ignored with it; none of
    // SDL's own is worth ending the program for.
    ::Display* display = info.info.x11.display;
    XErrorHandler previous = XSetErrorHandler(IgnoreError);
    XSetInputFocus(display, info.info.x11.window, RevertToParent, CurrentTime);
    XSync(display, False);
    XSetErrorHandler(previous);
}

}

#else

namespace zevrin::display {

void ApplyX11Hints(SDL_Window*, const WindowSettings&, bool)
{
}

void InstallX11ErrorHandler()
{
}

void FocusX11Window(SDL_Window*)
{
}

}

#endif

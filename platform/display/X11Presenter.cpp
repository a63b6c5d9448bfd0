#include "platform/display/X11Presenter.h"

#include "platform/app/AppDefs.h"
#include "platform/app/Looper.h"
#include "platform/interface/GraphicsDefs.h"
#include "platform/interface/detail/Blit.h"
#include "platform/kernel/Errors.h"
#include "platform/kernel/detail/System.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <bit>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace zevrin::display {

namespace {

    // Protocol errors are expected here (the window may be destroyed at any
    // moment by its owner), so they are counted and remembered instead of
    // ending the process as Xlib's default handler does. The presenter's
    // thread looks at them after each round of requests.
    std::atomic<uint32> sErrorCount { 0 };
    std::atomic<unsigned long> sErrorResource { 0 };
    std::atomic<int> sErrorCode { 0 };

    int RecordError(::Display*, XErrorEvent* event)
    {
        sErrorResource.store(event->resourceid);
        sErrorCode.store(event->error_code);
        sErrorCount.fetch_add(1);
        return 0;
    }

    // Xlib cannot go on once the connection is gone and ends the process
    // when this returns; ending it here says it is a normal end.
    int ConnectionLost(::Display*)
    {
        std::_Exit(0);
    }

    // Pixel value of one 8-bit channel in a visual's channel mask.
    unsigned long ScaleChannel(uint8 value, unsigned long mask)
    {
        if (mask == 0)
            return 0;
        int shift = std::countr_zero(mask);
        int bits = std::popcount(mask);
        unsigned long scaled = bits <= 8 ? value >> (8 - bits) : static_cast<unsigned long>(value) << (bits - 8);
        return (scaled << shift) & mask;
    }

    // The virtual root a desktop or the screensaver daemon may put over the
    // real one: a child of the root carrying __SWM_VROOT.
    ::Window VirtualRoot(::Display* display, int screen)
    {
        ::Window root = RootWindow(display, screen);
        Atom vroot = XInternAtom(display, "__SWM_VROOT", False);
        ::Window rootReturn = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        ::Window found = root;
        if (XQueryTree(display, root, &rootReturn, &parent, &children, &count) == 0)
            return root;
        for (unsigned int i = 0; i < count; i++) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], vroot, 0, 1, False, XA_WINDOW, &type, &format, &items, &after, &data) == Success
                && type == XA_WINDOW && format == 32 && items == 1 && data != nullptr) {
                found = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
            }
            if (data != nullptr)
                XFree(data);
            if (found != root)
                break;
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }

    std::string WindowName(::Window window)
    {
        char text[32];
        std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(window));
        return text;
    }

} // namespace

struct X11Presenter::Private {
    ::Display* display = nullptr;
    ::Window window = 0;
    bool ownWindow = false;
    Atom deleteWindow = None;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    BLooper* quitTarget = nullptr;
    bool quitPosted = false;
    // Cleared for good when the server turns shared memory down.
    bool useShm = false;
    // Wakes the thread: 1 for a frame to show, 0 to stop.
    int wake[2] = { -1, -1 };
    std::thread thread;

    // Everything below is shared with Present and guarded by the mutex.
    mutable std::mutex lock;
    XImage* image = nullptr;
    XShmSegmentInfo segment = {};
    bool shared = false;
    int32 width = 0;
    int32 height = 0;
    bool mapped = false;
    // The image holds a frame (shown again on expose); one waits to be put.
    bool hasFrame = false;
    bool pending = false;
    // Palette index to the pixel's bytes in the image's order, and whether
    // the image's pixels are B_RGB32 words that the shared row kernel
    // writes directly.
    uint8 pixels[256][4] = {};
    int32 pixelBytes = 0;
    bool rgb32 = false;

    ~Private()
    {
        FreeImage();
        if (display != nullptr) {
            if (gc != nullptr)
                XFreeGC(display, gc);
            if (ownWindow && window != 0)
                XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
        detail::CloseDescriptor(wake[0]);
        detail::CloseDescriptor(wake[1]);
    }

    void PostQuit()
    {
        if (quitPosted || quitTarget == nullptr)
            return;
        quitPosted = true;
        quitTarget->PostMessage(B_QUIT_REQUESTED);
    }

    void FreeImage()
    {
        if (image == nullptr)
            return;
        if (shared) {
            XShmDetach(display, &segment);
            XSync(display, False);
            shmdt(segment.shmaddr);
            // Xlib would free() the segment's memory otherwise.
            image->data = nullptr;
        }
        XDestroyImage(image);
        image = nullptr;
        shared = false;
        width = height = 0;
        hasFrame = pending = false;
    }

    // A shared-memory image of the size, or null (the caller falls back to
    // a plain one). The segment is marked for removal as soon as both sides
    // have attached it, so that it never outlives the process.
    XImage* MakeSharedImage(int32 newWidth, int32 newHeight)
    {
        XImage* made = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment,
            static_cast<unsigned>(newWidth), static_cast<unsigned>(newHeight));
        if (made == nullptr)
            return nullptr;
        size_t size = static_cast<size_t>(made->bytes_per_line) * static_cast<size_t>(made->height);
        segment.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (segment.shmid < 0) {
            XDestroyImage(made);
            return nullptr;
        }
        void* address = shmat(segment.shmid, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(segment.shmid, IPC_RMID, nullptr);
            XDestroyImage(made);
            return nullptr;
        }
        segment.shmaddr = static_cast<char*>(address);
        segment.readOnly = False;
        made->data = segment.shmaddr;
        uint32 errors = sErrorCount.load();
        bool attached = XShmAttach(display, &segment) != 0;
        XSync(display, False);
        shmctl(segment.shmid, IPC_RMID, nullptr);
        if (!attached || sErrorCount.load() != errors) {
            // A server on another machine, or one that refuses us.
            shmdt(segment.shmaddr);
            made->data = nullptr;
            XDestroyImage(made);
            return nullptr;
        }
        return made;
    }

    // Re-makes the frame image at the size; false when none can be made.
    bool MakeImage(int32 newWidth, int32 newHeight)
    {
        FreeImage();
        if (newWidth < 1 || newHeight < 1)
            return false;
        if (useShm) {
            image = MakeSharedImage(newWidth, newHeight);
            shared = image != nullptr;
            useShm = shared;
        }
        if (image == nullptr) {
            image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                static_cast<unsigned>(newWidth), static_cast<unsigned>(newHeight), 32, 0);
            if (image == nullptr)
                return false;
            image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line), static_cast<size_t>(newHeight)));
            if (image->data == nullptr) {
                XDestroyImage(image);
                image = nullptr;
                return false;
            }
        }
        width = newWidth;
        height = newHeight;
        return true;
    }

    // The pixel of every palette index in the image's layout.
    void MakePixelTable()
    {
        const color_map* colors = system_colors();
        unsigned long channels = visual->red_mask | visual->green_mask | visual->blue_mask;
        // A 32-bit visual keeps alpha in the bits no colour uses: opaque.
        unsigned long alpha = depth == 32 ? ~channels & 0xFFFFFFFFul : 0;
        pixelBytes = image->bits_per_pixel / 8;
        for (int32 i = 0; i < 256; i++) {
            rgb_color color = colors->color_list[i];
            unsigned long value = ScaleChannel(color.red, visual->red_mask) | ScaleChannel(color.green, visual->green_mask)
                | ScaleChannel(color.blue, visual->blue_mask) | alpha;
            for (int32 b = 0; b < pixelBytes; b++) {
                int32 place = image->byte_order == LSBFirst ? b : pixelBytes - 1 - b;
                pixels[i][place] = static_cast<uint8>(value >> (8 * b));
            }
        }
        rgb32 = pixelBytes == 4 && image->byte_order == LSBFirst && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00
            && visual->blue_mask == 0xFF && depth == 24;
    }

    void ConvertRows(const uint8* source, int32 rowBytes)
    {
        for (int32 y = 0; y < height; y++) {
            const uint8* from = source + static_cast<size_t>(y) * static_cast<size_t>(rowBytes);
            uint8* to = reinterpret_cast<uint8*>(image->data) + static_cast<size_t>(y) * static_cast<size_t>(image->bytes_per_line);
            if (rgb32) {
                blit::CopyRow8To32(from, to, width);
            } else if (pixelBytes == 4) {
                for (int32 x = 0; x < width; x++)
                    std::memcpy(to + 4 * x, pixels[from[x]], 4);
            } else {
                for (int32 x = 0; x < width; x++)
                    std::memcpy(to + 2 * x, pixels[from[x]], 2);
            }
        }
    }

    // Puts the image into the window and waits until the server has read
    // it, so that the next frame may be written into it. With the lock held.
    void Put()
    {
        if (image == nullptr || !hasFrame)
            return;
        if (shared)
            XShmPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), False);
        else
            XPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XSync(display, False);
        pending = false;
    }

    void Handle(const XEvent& event)
    {
        switch (event.type) {
        case ConfigureNotify:
            if (event.xconfigure.window == window) {
                std::lock_guard<std::mutex> guard(lock);
                if (event.xconfigure.width != width || event.xconfigure.height != height)
                    MakeImage(event.xconfigure.width, event.xconfigure.height);
            }
            break;
        case MapNotify:
            if (event.xmap.window == window) {
                std::lock_guard<std::mutex> guard(lock);
                mapped = true;
            }
            break;
        case UnmapNotify:
            if (event.xunmap.window == window) {
                std::lock_guard<std::mutex> guard(lock);
                mapped = false;
            }
            break;
        case Expose:
            if (event.xexpose.window == window && event.xexpose.count == 0) {
                std::lock_guard<std::mutex> guard(lock);
                Put();
            }
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == window) {
                {
                    std::lock_guard<std::mutex> guard(lock);
                    mapped = false;
                }
                PostQuit();
            }
            break;
        case ButtonPress:
            if (ownWindow)
                PostQuit();
            break;
        case KeyPress:
            if (ownWindow) {
                XKeyEvent key = event.xkey;
                if (XLookupKeysym(&key, 0) == XK_Escape)
                    PostQuit();
            }
            break;
        case ClientMessage:
            if (ownWindow && event.xclient.format == 32 && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
                PostQuit();
            break;
        default:
            break;
        }
    }

    void Loop()
    {
        uint32 seenErrors = sErrorCount.load();
        int fds[2] = { ConnectionNumber(display), wake[0] };
        for (;;) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                Handle(event);
            }
            {
                std::lock_guard<std::mutex> guard(lock);
                if (pending && mapped)
                    Put();
            }
            // A window that went away between two requests shows up as an
            // error on it rather than as an event.
            uint32 errors = sErrorCount.load();
            if (errors != seenErrors) {
                seenErrors = errors;
                int code = sErrorCode.load();
                if ((code == BadWindow || code == BadDrawable) && sErrorResource.load() == window)
                    PostQuit();
            }
            // Putting may have read events into Xlib's queue, where waiting
            // on the socket would not see them.
            if (QLength(display) > 0)
                continue;
            XFlush(display);
            bool ready[2] = { false, false };
            if (detail::WaitForReadable(fds, ready, 2) != B_OK)
                return;
            if (ready[1]) {
                uint8 bytes[64];
                ssize_t count = detail::ReadDescriptor(wake[0], bytes, sizeof bytes);
                if (count <= 0 || std::memchr(bytes, 0, static_cast<size_t>(count)) != nullptr)
                    return;
            }
        }
    }
};

X11Presenter::X11Presenter(std::unique_ptr<Private> data)
    : mData(std::move(data))
{
}

X11Presenter::~X11Presenter()
{
    if (mData->thread.joinable()) {
        uint8 stop = 0;
        detail::WriteDescriptor(mData->wake[1], &stop, 1);
        mData->thread.join();
    }
}

status_t X11Presenter::Create(const PresenterTarget& target, BLooper* quitTarget, std::unique_ptr<X11Presenter>* presenter,
    std::string* error)
{
    presenter->reset();
    auto data = std::make_unique<Private>();
    data->quitTarget = quitTarget;
    data->display = XOpenDisplay(nullptr);
    if (data->display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        *error = std::string("cannot open the X display \"") + (name != nullptr ? name : "") + "\"";
        return B_ERROR;
    }
    XSetErrorHandler(RecordError);
    XSetIOErrorHandler(ConnectionLost);
    // A write to a server that is gone raises SIGPIPE, which would end the
    // process before Xlib sees the lost connection; a program that handles
    // SIGPIPE itself keeps its handler.
    struct sigaction pipeAction = {};
    if (sigaction(SIGPIPE, nullptr, &pipeAction) == 0 && pipeAction.sa_handler == SIG_DFL) {
        pipeAction.sa_handler = SIG_IGN;
        sigemptyset(&pipeAction.sa_mask);
        pipeAction.sa_flags = 0;
        sigaction(SIGPIPE, &pipeAction, nullptr);
    }
    ::Display* display = data->display;
    int screen = DefaultScreen(display);

    int32 width = 0;
    int32 height = 0;
    if (target.kind == PresenterTarget::Kind::OwnWindow) {
        data->visual = DefaultVisual(display, screen);
        data->depth = DefaultDepth(display, screen);
        width = target.width;
        height = target.height;
    } else {
        data->window = target.kind == PresenterTarget::Kind::Root ? VirtualRoot(display, screen) : static_cast<::Window>(target.window);
        XWindowAttributes attributes = {};
        uint32 errors = sErrorCount.load();
        if (data->window == 0 || XGetWindowAttributes(display, data->window, &attributes) == 0 || sErrorCount.load() != errors) {
            *error = "no window " + WindowName(data->window);
            return B_BAD_VALUE;
        }
        data->visual = attributes.visual;
        data->depth = attributes.depth;
        data->mapped = attributes.map_state != IsUnmapped;
        width = attributes.width;
        height = attributes.height;
        // Added to what this connection selects; the button and key events
        // that the window's owner may hold are never asked for.
        XSelectInput(display, data->window, attributes.your_event_mask | StructureNotifyMask | ExposureMask);
        XSync(display, False);
        if (sErrorCount.load() != errors) {
            *error = "no window " + WindowName(data->window);
            return B_BAD_VALUE;
        }
    }
    if (data->visual == nullptr || data->visual->c_class != TrueColor) {
        *error = "cannot draw to window " + WindowName(data->window) + ": its visual is not TrueColor";
        return B_BAD_VALUE;
    }

    if (target.kind == PresenterTarget::Kind::OwnWindow) {
        XSetWindowAttributes attributes = {};
        attributes.background_pixel = BlackPixel(display, screen);
        attributes.event_mask = StructureNotifyMask | ExposureMask | ButtonPressMask | KeyPressMask;
        data->window = XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
            static_cast<unsigned>(height), 0, data->depth, InputOutput, data->visual, CWBackPixel | CWEventMask, &attributes);
        if (data->window == 0) {
            *error = "cannot make a window";
            return B_ERROR;
        }
        data->ownWindow = true;
        XStoreName(display, data->window, target.title.c_str());
        XClassHint hint = {};
        std::string className = target.title;
        hint.res_name = className.data();
        hint.res_class = className.data();
        XSetClassHint(display, data->window, &hint);
        data->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display, data->window, &data->deleteWindow, 1);
        XMapWindow(display, data->window);
    }

    data->gc = XCreateGC(display, data->window, 0, nullptr);
    data->useShm = XShmQueryExtension(display) != 0 && std::getenv("ZEVRIN_NO_SHM") == nullptr;
    if (!data->MakeImage(width, height)) {
        *error = "cannot make a frame image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        return B_NO_MEMORY;
    }
    if (data->image->bits_per_pixel != 32 && data->image->bits_per_pixel != 16) {
        *error = "cannot draw to window " + WindowName(data->window) + ": " + std::to_string(data->image->bits_per_pixel)
            + " bits per pixel";
        return B_BAD_VALUE;
    }
    data->MakePixelTable();
    if (status_t status = detail::OpenPipe(data->wake); status != B_OK) {
        *error = "cannot make a pipe";
        return status;
    }
    XSync(display, False);
    Private* raw = data.get();
    try {
        data->thread = std::thread([raw] { raw->Loop(); });
    } catch (const std::system_error&) {
        *error = "cannot start a thread";
        return B_NO_MORE_THREADS;
    }
    presenter->reset(new X11Presenter(std::move(data)));
    return B_OK;
}

bool X11Presenter::FrameSize(int32* width, int32* height) const
{
    std::lock_guard<std::mutex> guard(mData->lock);
    if (!mData->mapped || mData->image == nullptr)
        return false;
    *width = mData->width;
    *height = mData->height;
    return true;
}

bool X11Presenter::Present(const uint8* pixels, int32 width, int32 height, int32 rowBytes)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(mData->lock);
        if (!mData->mapped || mData->image == nullptr || width != mData->width || height != mData->height || rowBytes < width)
            return false;
        mData->ConvertRows(pixels, rowBytes);
        mData->hasFrame = true;
        wake = !mData->pending;
        mData->pending = true;
    }
    if (wake) {
        uint8 show = 1;
        detail::WriteDescriptor(mData->wake[1], &show, 1);
    }
    return true;
}

uint64 X11Presenter::WindowId() const
{
    return mData->window;
}

}

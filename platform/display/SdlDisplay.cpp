#include "platform/display/SdlDisplay.h"

#include "platform/app/AppDefs.h"
#include "platform/app/Looper.h"
#include "platform/app/Message.h"
#include "platform/app/detail/LaunchRules.h"
#include "platform/display/X11Hints.h"
#include "platform/kernel/OS.h"
#include "platform/kernel/detail/SdlSetupLock.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>
#if defined(__GLIBC__) && __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif

namespace zevrin::display {

namespace {

    // The size of the screen under SDL's headless drivers, which have no real
    // one: ZEVRIN_SCREEN_SIZE ("1280x1024"), or 1024 x 768.
    constexpr int32 kDefaultScreenWidth = 1024;
    constexpr int32 kDefaultScreenHeight = 768;
    constexpr int32 kMaxScreenSide = 32767;

    void HeadlessScreenSize(int32* width, int32* height)
    {
        *width = kDefaultScreenWidth;
        *height = kDefaultScreenHeight;
        const char* value = std::getenv("ZEVRIN_SCREEN_SIZE");
        if (value == nullptr)
            return;
        char* end = nullptr;
        long w = std::strtol(value, &end, 10);
        if (end == value || (*end != 'x' && *end != 'X'))
            return;
        const char* rest = end + 1;
        long h = std::strtol(rest, &end, 10);
        if (end == rest || *end != '\0' || w < 1 || h < 1 || w > kMaxScreenSide || h > kMaxScreenSide)
            return;
        *width = int32(w);
        *height = int32(h);
    }

    bool IsHeadlessDriver(const char* name)
    {
        return name != nullptr && (std::strcmp(name, "dummy") == 0 || std::strcmp(name, "offscreen") == 0);
    }

    bool IsModal(window_feel feel)
    {
        return feel == B_MODAL_APP_WINDOW_FEEL || feel == B_MODAL_SUBSET_WINDOW_FEEL || feel == B_MODAL_ALL_WINDOW_FEEL;
    }

    bool IsFloating(window_feel feel)
    {
        return feel == B_FLOATING_APP_WINDOW_FEEL || feel == B_FLOATING_SUBSET_WINDOW_FEEL
            || feel == B_FLOATING_ALL_WINDOW_FEEL;
    }

    bool IsTooltip(const WindowSettings& settings)
    {
        return settings.kind == WindowKind::Normal && settings.look == B_NO_BORDER_WINDOW_LOOK
            && settings.feel == B_FLOATING_ALL_WINDOW_FEEL && (settings.flags & B_AVOID_FOCUS) != 0;
    }

    bool IsResizable(uint32 flags)
    {
        return (flags & B_NOT_RESIZABLE) == 0 && (flags & (B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE)) != (B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE);
    }

    // Whole pixels of a Frame() measure (right - left), at least 1.
    int32 PixelsOf(float span)
    {
        if (!(span >= 0))
            return 1;
        if (span >= float(kMaxScreenSide))
            return kMaxScreenSide;
        return int32(span) + 1;
    }

    int32 CoordinateOf(float value)
    {
        if (!(value > -float(kMaxScreenSide * 4)))
            return -kMaxScreenSide * 4;
        if (value > float(kMaxScreenSide * 4))
            return kMaxScreenSide * 4;
        return int32(std::floor(value));
    }

    uint32 ModifiersFromSdl(uint16 mod)
    {
        uint32 result = 0;
        if (mod & KMOD_LSHIFT)
            result |= B_SHIFT_KEY | B_LEFT_SHIFT_KEY;
        if (mod & KMOD_RSHIFT)
            result |= B_SHIFT_KEY | B_RIGHT_SHIFT_KEY;
        // Control is the shortcut key on this desktop, so it is the command key
        // as well.
        if (mod & KMOD_LCTRL)
            result |= B_CONTROL_KEY | B_LEFT_CONTROL_KEY | B_COMMAND_KEY | B_LEFT_COMMAND_KEY;
        if (mod & KMOD_RCTRL)
            result |= B_CONTROL_KEY | B_RIGHT_CONTROL_KEY | B_COMMAND_KEY | B_RIGHT_COMMAND_KEY;
        if (mod & KMOD_LALT)
            result |= B_OPTION_KEY | B_LEFT_OPTION_KEY;
        if (mod & KMOD_RALT)
            result |= B_OPTION_KEY | B_RIGHT_OPTION_KEY;
        if (mod & KMOD_GUI)
            result |= B_MENU_KEY;
        if (mod & KMOD_CAPS)
            result |= B_CAPS_LOCK;
        if (mod & KMOD_NUM)
            result |= B_NUM_LOCK;
        if (mod & KMOD_SCROLL)
            result |= B_SCROLL_LOCK;
        return result;
    }

    uint16 SdlModifiers(uint32 modifiers)
    {
        uint16 mod = 0;
        if (modifiers & B_SHIFT_KEY)
            mod |= KMOD_LSHIFT;
        if (modifiers & (B_CONTROL_KEY | B_COMMAND_KEY))
            mod |= KMOD_LCTRL;
        if (modifiers & B_OPTION_KEY)
            mod |= KMOD_LALT;
        if (modifiers & B_CAPS_LOCK)
            mod |= KMOD_CAPS;
        return mod;
    }

    uint32 ButtonsFromSdl(uint32 state)
    {
        uint32 buttons = 0;
        if (state & SDL_BUTTON_LMASK)
            buttons |= B_PRIMARY_MOUSE_BUTTON;
        if (state & SDL_BUTTON_RMASK)
            buttons |= B_SECONDARY_MOUSE_BUTTON;
        if (state & SDL_BUTTON_MMASK)
            buttons |= B_TERTIARY_MOUSE_BUTTON;
        return buttons;
    }

    // The character a key gives when it has no text of its own (the keys that
    // edit and move, and shortcuts), or 0 for a key that waits for its text.
    uint8 ByteOfKey(SDL_Keycode sym)
    {
        switch (sym) {
        case SDLK_ESCAPE:
            return B_ESCAPE;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            return B_ENTER;
        case SDLK_TAB:
            return B_TAB;
        case SDLK_BACKSPACE:
            return B_BACKSPACE;
        case SDLK_DELETE:
            return B_DELETE;
        case SDLK_LEFT:
            return B_LEFT_ARROW;
        case SDLK_RIGHT:
            return B_RIGHT_ARROW;
        case SDLK_UP:
            return B_UP_ARROW;
        case SDLK_DOWN:
            return B_DOWN_ARROW;
        case SDLK_HOME:
            return B_HOME;
        case SDLK_END:
            return B_END;
        case SDLK_PAGEUP:
            return B_PAGE_UP;
        case SDLK_PAGEDOWN:
            return B_PAGE_DOWN;
        case SDLK_INSERT:
            return B_INSERT;
        default:
            break;
        }
        if ((sym >= SDLK_F1 && sym <= SDLK_F12) || (sym >= SDLK_F13 && sym <= SDLK_F24))
            return B_FUNCTION_KEY;
        return 0;
    }

    // The "key" of a key message: B_F1_KEY to B_F12_KEY for those keys,
    // the scancode for the others.
    int32 KeyCodeOf(const SDL_Keysym& keysym)
    {
        if (keysym.sym >= SDLK_F1 && keysym.sym <= SDLK_F12)
            return int32(B_F1_KEY + uint32(keysym.sym - SDLK_F1));
        return int32(keysym.scancode);
    }

    SDL_Keycode SymOfKey(InputEvent::Key key, const std::string& text)
    {
        switch (key) {
        case InputEvent::Key::Character:
            return text.empty() ? SDLK_UNKNOWN : SDL_Keycode(uint8(text[0]) < 0x80 ? uint8(text[0]) : 0);
        case InputEvent::Key::Escape:
            return SDLK_ESCAPE;
        case InputEvent::Key::Enter:
            return SDLK_RETURN;
        case InputEvent::Key::Tab:
            return SDLK_TAB;
        case InputEvent::Key::Backspace:
            return SDLK_BACKSPACE;
        case InputEvent::Key::Delete:
            return SDLK_DELETE;
        case InputEvent::Key::Insert:
            return SDLK_INSERT;
        case InputEvent::Key::Left:
            return SDLK_LEFT;
        case InputEvent::Key::Right:
            return SDLK_RIGHT;
        case InputEvent::Key::Up:
            return SDLK_UP;
        case InputEvent::Key::Down:
            return SDLK_DOWN;
        case InputEvent::Key::Home:
            return SDLK_HOME;
        case InputEvent::Key::End:
            return SDLK_END;
        case InputEvent::Key::PageUp:
            return SDLK_PAGEUP;
        case InputEvent::Key::PageDown:
            return SDLK_PAGEDOWN;
        case InputEvent::Key::F1:
            return SDLK_F1;
        case InputEvent::Key::F10:
            return SDLK_F10;
        }
        return SDLK_UNKNOWN;
    }

    // How long the destruction of a window waits for a frame that is being
    // drawn into its surface. Only a drawing thread that waits for the
    // display thread itself (which never happens while it draws) keeps a
    // frame open that long.
    constexpr auto kOpenFramePatience = std::chrono::seconds(2);

    // How often the display thread looks for the system's events while it
    // has no window (see SdlDisplay::WaitWithoutWindows).
    constexpr auto kWindowlessEventPeriod = std::chrono::milliseconds(10);

    bool IsDirectFormat(const SDL_Surface* surface)
    {
        return surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    }

    // The surface of one window and the frames drawn into it: one state
    // machine, guarded by its own mutex. The window's threads call Open, Hand
    // and WaitShown; the display thread calls everything else.
    //
    // The surface: none until Attach gives one, none again after Close.
    // Attach makes it Direct when its pixels are 32-bit words of the
    // window's size, which the window then draws into; otherwise Copied, and
    // Hand copies the window's own pixels into it.
    //
    // The frame, that is what the surface's pixels are doing:
    //   Between  they hold the last whole frame. Open leaves it for Open
    //            (Direct only); BeginShow for Reading; Attach stays here.
    //   Open     the window is drawing into them: nothing shows or copies
    //            them (BeginShow, the expose handler and CopyContents skip
    //            the window; its Hand queues the update again). Hand goes
    //            back to Between.
    //   Reading  the display thread has SDL read them without the mutex:
    //            Open and Hand wait. EndShow goes back to Between.
    // Closed, beside the frame and for ever: Close sets it, waits while a
    // frame is Open and drops the surface. Open then fails, so nothing draws
    // into a surface that is freed; Hand does nothing; every wait ends.
    //
    // Hand-over numbers: each Hand numbers what it handed (handed); EndShow
    // and Drop mark numbers shown (shown); WaitShown waits for a number.
    class SurfaceFrames {
    public:
        enum class Frame { Between,
            Open,
            Reading };

        // Gives the window a new surface (or none); true, with its pixels,
        // when it is Direct.
        bool Attach(SDL_Surface* surface, int32 width, int32 height, uint8** pixels, int32* rowBytes)
        {
            std::lock_guard<std::mutex> guard(mMutex);
            mPending.clear();
            mFrame = Frame::Between;
            mChanged.notify_all();
            if (mClosed)
                return false;
            mSurface = surface;
            mDirect = surface != nullptr && surface->w == width && surface->h == height && IsDirectFormat(surface)
                && surface->pitch >= width * 4;
            if (!mDirect)
                return false;
            *pixels = static_cast<uint8*>(surface->pixels);
            *rowBytes = surface->pitch;
            return true;
        }

        // Before the window draws into Direct pixels. False once closed:
        // nothing may be drawn into them then.
        bool Open()
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mChanged.wait(lock, [&] { return mFrame != Frame::Reading || mClosed; });
            if (mClosed)
                return false;
            if (mDirect)
                mFrame = Frame::Open;
            return true;
        }

        // The window's changed rectangles wait to be shown (copied from its
        // pixels first when the surface is Copied) and an open frame ends.
        // Gives the hand-over's number (0 once closed) and whether the
        // display thread has to be woken for it.
        uint64 Hand(const uint8* pixels, int32 width, int32 height, int32 rowBytes, const DirtyRect* rects, int32 count,
            bool* wake)
        {
            std::unique_lock<std::mutex> lock(mMutex);
            // Never write pixels that SDL is reading.
            mChanged.wait(lock, [&] { return mFrame != Frame::Reading || mClosed; });
            if (mFrame == Frame::Open) {
                mFrame = Frame::Between;
                // Close may be waiting for this frame.
                mChanged.notify_all();
            }
            *wake = false;
            if (mClosed)
                return 0;
            if (mSurface != nullptr) {
                int32 clipWidth = std::min(width, mSurface->w);
                int32 clipHeight = std::min(height, mSurface->h);
                for (int32 i = 0; i < count; ++i) {
                    int32 left = std::max(rects[i].left, 0);
                    int32 top = std::max(rects[i].top, 0);
                    int32 right = std::min(rects[i].right, clipWidth - 1);
                    int32 bottom = std::min(rects[i].bottom, clipHeight - 1);
                    if (left > right || top > bottom)
                        continue;
                    SDL_Rect rect { left, top, right - left + 1, bottom - top + 1 };
                    // Direct pixels are in the surface already: only the
                    // rectangles travel.
                    if (!mDirect)
                        CopyIn(pixels, width, rowBytes, rect);
                    mPending.push_back(rect);
                }
            }
            *wake = !mUpdateQueued;
            mUpdateQueued = true;
            return ++mHanded;
        }

        // Returns once the hand-over of that number is shown (or dropped, or
        // the window closed).
        void WaitShown(uint64 serial)
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mChanged.wait(lock, [&] { return mShown >= serial || mClosed; });
        }

        // Takes what waits to be shown, when there is something and no frame
        // is open: the frame is Reading until EndShow. False otherwise (what
        // a hidden window or one without a surface was handed counts as
        // shown).
        bool BeginShow(bool shown, std::vector<SDL_Rect>* rects, uint64* serial)
        {
            std::lock_guard<std::mutex> guard(mMutex);
            if (!mUpdateQueued)
                return false;
            mUpdateQueued = false;
            // A frame being drawn is shown when its Hand comes, which wakes
            // the display thread again.
            if (mFrame == Frame::Open)
                return false;
            if (!shown || mSurface == nullptr || mPending.empty()) {
                mPending.clear();
                mShown = mHanded;
                mChanged.notify_all();
                return false;
            }
            // Many small rectangles cost SDL more than their union.
            if (mPending.size() > 32) {
                SDL_Rect all = mPending[0];
                for (const SDL_Rect& rect : mPending)
                    SDL_UnionRect(&all, &rect, &all);
                mPending.assign(1, all);
            }
            rects->clear();
            rects->swap(mPending);
            *serial = mHanded;
            mFrame = Frame::Reading;
            return true;
        }

        void EndShow(uint64 serial)
        {
            std::lock_guard<std::mutex> guard(mMutex);
            mFrame = Frame::Between;
            mShown = std::max(mShown, serial);
            mChanged.notify_all();
        }

        // Runs use(surface) with the mutex held when the surface holds a
        // whole frame (there is one and no frame is being drawn into it);
        // false otherwise.
        template<typename Use>
        bool WithWholeFrame(Use use)
        {
            std::lock_guard<std::mutex> guard(mMutex);
            if (mSurface == nullptr || mFrame == Frame::Open)
                return false;
            use(mSurface);
            return true;
        }

        // Forgets what waits to be shown: the window was hidden (nothing will
        // show it, so it counts as shown) or its surface was lost (everything
        // comes again, and the waits go on until then).
        void Drop(bool countAsShown)
        {
            std::lock_guard<std::mutex> guard(mMutex);
            mPending.clear();
            if (countAsShown) {
                mShown = mHanded;
                mChanged.notify_all();
            }
        }

        // The window is being destroyed. False when a frame was still open
        // after the patience: its thread may still write into the pixels,
        // which must then not be freed.
        bool Close()
        {
            std::unique_lock<std::mutex> lock(mMutex);
            mClosed = true;
            bool ended = mChanged.wait_for(lock, kOpenFramePatience, [&] { return mFrame != Frame::Open; });
            mSurface = nullptr;
            mDirect = false;
            mPending.clear();
            mShown = mHanded;
            mChanged.notify_all();
            return ended;
        }

    private:
        // With the mutex held, into a Copied surface.
        void CopyIn(const uint8* pixels, int32 width, int32 rowBytes, const SDL_Rect& rect)
        {
            const uint8* from = pixels + size_t(rect.y) * size_t(rowBytes) + size_t(rect.x) * 4;
            uint8* to = static_cast<uint8*>(mSurface->pixels) + size_t(rect.y) * size_t(mSurface->pitch)
                + size_t(rect.x) * mSurface->format->BytesPerPixel;
            if (!IsDirectFormat(mSurface)) {
                SDL_ConvertPixels(rect.w, rect.h, SDL_PIXELFORMAT_ARGB8888, from, rowBytes, mSurface->format->format, to,
                    mSurface->pitch);
            } else if (rect.w == width && rowBytes == mSurface->pitch) {
                // Whole rows of equal pitch: one copy.
                std::memcpy(to, from, size_t(rowBytes) * size_t(rect.h - 1) + size_t(rect.w) * 4);
            } else {
                for (int32 y = 0; y < rect.h; ++y)
                    std::memcpy(to + size_t(y) * size_t(mSurface->pitch), from + size_t(y) * size_t(rowBytes),
                        size_t(rect.w) * 4);
            }
        }

        std::mutex mMutex;
        std::condition_variable mChanged;
        SDL_Surface* mSurface = nullptr;
        bool mDirect = false;
        Frame mFrame = Frame::Between;
        bool mClosed = false;
        std::vector<SDL_Rect> mPending;
        bool mUpdateQueued = false;
        uint64 mHanded = 0;
        uint64 mShown = 0;
    };

    // One window as the display knows it.
    struct SdlWindow {
        window_id id = 0;

        // Display thread only.
        SDL_Window* window = nullptr;
        uint32 sdlId = 0;
        WindowSettings settings;
        bool shown = false;
        bool mappedOnce = false;
        uint64 showSequence = 0;
        int32 appliedX = 0;
        int32 appliedY = 0;
        int32 appliedWidth = 0;
        int32 appliedHeight = 0;

        // The surface and its frames (see SurfaceFrames).
        SurfaceFrames frames;

        // Where input goes; null once the window is being destroyed.
        std::mutex targetMutex;
        BLooper* target = nullptr;

        void Post(BMessage* message)
        {
            std::lock_guard<std::mutex> guard(targetMutex);
            if (target != nullptr)
                target->PostMessage(message);
        }
    };

    // A key press whose text SDL sends in a separate event.
    struct PendingKey {
        std::shared_ptr<SdlWindow> window;
        int32 scancode;
        uint32 modifiers;
        bool repeat;
        SDL_Keycode sym;
    };

    class SdlDisplay final : public Display {
    public:
        // Brings SDL's video up, on the calling thread when the process
        // has no other thread yet and on the display thread otherwise, and
        // starts the display thread (see BeginSdlDisplay).
        void Begin();
        // Waits until the video is up: true, or false with why it could
        // not start (the thread has ended then).
        bool WaitUntilUp(std::string* failure);
        // Whether the video is up, without waiting.
        bool IsUp();

        window_id CreateWindow(const WindowSettings& settings, BLooper* target) override;
        void DestroyWindow(window_id window) override;
        void ShowWindow(window_id window) override;
        void HideWindow(window_id window) override;
        void ActivateWindow(window_id window) override;
        void SetFrame(window_id window, BRect frame) override;
        void SetSettings(window_id window, const WindowSettings& settings) override;
        void Present(window_id window, const uint8* pixels, int32 width, int32 height, int32 rowBytes,
            const DirtyRect* rects, int32 count, bool wait) override;
        bool GetScreen(int32 index, ScreenInfo* info) override;
        void GetMouse(BPoint* where, uint32* buttons) override;
        uint32 Modifiers() override;
        std::string DriverName() override;
        void SetSelectionText(Selection which, const std::string& text) override;
        std::string GetSelectionText(Selection which) override;
        bool CopyContents(window_id window, std::vector<uint32>* pixels, int32* width, int32* height) override;
        void Inject(window_id window, const InputEvent& event) override;
        void Synchronize() override;
        bool AttachSurface(window_id window, int32 width, int32 height, uint8** pixels, int32* rowBytes) override;
        bool OpenFrame(window_id window) override;

        void Stop();

    private:
        // Joins the display thread once it has ended (the video did not
        // start), from whichever thread learns it first.
        void JoinEnded();
        // Runs fn on the display thread, after the requests queued before it.
        // False when the display has stopped and fn was not run.
        void Queue(std::function<void()> fn);
        bool RunAndWait(std::function<void()> fn);
        void Wake();

        std::shared_ptr<SdlWindow> Find(window_id id);

        // SDL's video and this display's use of it; false, with why, when
        // there is no video.
        bool SetUp(std::string* failure);
        // SetUp, then tells the waiting threads how it went; true when the
        // video is up.
        bool StartVideo();
        // The display thread's work once the video is up, until Stop.
        void Serve();
        // The display thread's wait while it has no window. SDL's own wait
        // then looks for events every millisecond, so that a request (the
        // first window's, say) waited up to that long: requests are waited
        // for here instead, and the system's events (few without a window)
        // are looked at every kWindowlessEventPeriod.
        void WaitWithoutWindows();
        void RunRequests();
        void ShowQueuedUpdates();
        void Handle(const SDL_Event& event);
        void HandleWindowEvent(const SDL_WindowEvent& event);
        void HandleKeyDown(const SDL_KeyboardEvent& event);
        void HandleText(const SDL_TextInputEvent& event);
        void FlushPendingKey();
        void PostKeyDown(SdlWindow& window, const char* bytes, int32 length, uint8 byte, int32 scancode,
            uint32 modifiers, bool repeat);
        // Mouse input in window, posted to receiver.
        void PostMouse(SdlWindow& window, SdlWindow& receiver, uint32 what, int32 x, int32 y, uint32 buttons,
            int32 clicks);
        std::shared_ptr<SdlWindow> FromSdl(uint32 sdlId);
        // Where the input of a window goes: to the popup menu shown last,
        // or to the window itself.
        std::shared_ptr<SdlWindow> InputTarget(std::shared_ptr<SdlWindow> window);
        // The modal window that takes the input away from the others, or null.
        SdlWindow* Blocker();
        bool IsBlocked(SdlWindow& window);
        void RefreshSurface(SdlWindow& window);
        // Reads the screens SDL knows of into mScreens (display thread).
        void RefreshScreens();
        void ApplySettings(SdlWindow& window);
        // False when the window's surface had to be kept (see
        // SurfaceFrames::Close).
        bool DestroyOnThread(SdlWindow& window);

        std::thread mThread;
        std::mutex mJoinMutex;
        std::mutex mRequestMutex;
        std::condition_variable mStarted;
        // Told of every request queued (and of the stop), for
        // WaitWithoutWindows.
        std::condition_variable mRequestsQueued;
        std::deque<std::function<void()>> mRequests;
        bool mRunning = false;
        bool mStopping = false;
        // The video could not start; the thread has ended.
        bool mFailed = false;
        std::string mFailure;
        std::atomic<bool> mWakePending { false };
        uint32 mWakeEvent = 0;
        uint32 mMarkerEvent = 0;
        bool mHeadless = false;
        std::string mDriver;

        std::mutex mWindowsMutex;
        std::map<window_id, std::shared_ptr<SdlWindow>> mWindows;
        window_id mNextId = 1;

        // Display thread only.
        std::map<uint32, std::shared_ptr<SdlWindow>> mBySdlId;
        uint64 mShowCounter = 0;
        std::optional<PendingKey> mPendingKey;
        // The primary selection where the desktop has none (SDL would keep
        // it for such drivers, and never free it).
        std::string mPrimary;

        bool HasSystemPrimary() const { return mDriver == "x11" || mDriver == "wayland"; }

        // The screens as SDL described them after the events handled last,
        // so that GetScreen needs no trip to the display thread. SDL learns
        // of changes to the screens only on that thread, as it handles the
        // system's events, and answers from what it learnt: the copy is
        // made anew after every round of events, and so says what a call
        // on the display thread would.
        std::mutex mScreensMutex;
        std::vector<ScreenInfo> mScreens;

        std::atomic<int32> mMouseX { 0 };
        std::atomic<int32> mMouseY { 0 };
        std::atomic<uint32> mButtons { 0 };
        std::atomic<uint32> mModifiers { 0 };
    };

    // Whether the process has no thread but the caller's. Xlib reads the
    // session's compose table (half a megabyte on a UTF-8 desktop) one
    // character at a time while SDL's video starts, and from a process's
    // second thread on, the C library locks the stream at every character:
    // the same start takes several milliseconds more. A process still alone
    // brings the video up before it has any other thread.
    bool ProcessHasOneThread()
    {
#if defined(__GLIBC__) && __has_include(<sys/single_threaded.h>)
        return __libc_single_threaded != 0;
#else
        return false;
#endif
    }

    void SdlDisplay::Begin()
    {
        if (ProcessHasOneThread()) {
            if (StartVideo())
                mThread = std::thread([this] { Serve(); });
            return;
        }
        mThread = std::thread([this] {
            if (StartVideo())
                Serve();
        });
    }

    bool SdlDisplay::WaitUntilUp(std::string* failure)
    {
        {
            std::unique_lock<std::mutex> lock(mRequestMutex);
            mStarted.wait(lock, [this] { return mRunning || mFailed; });
            if (!mFailed)
                return true;
            *failure = mFailure;
        }
        JoinEnded();
        return false;
    }

    bool SdlDisplay::IsUp()
    {
        std::lock_guard<std::mutex> guard(mRequestMutex);
        return mRunning;
    }

    void SdlDisplay::JoinEnded()
    {
        std::lock_guard<std::mutex> guard(mJoinMutex);
        if (mThread.joinable())
            mThread.join();
    }

    // The backend, chosen once. SDL_VIDEODRIVER, when set, names it (the
    // headless "dummy" and "offscreen" among them) and SDL honours it.
    // Without it only a real desktop will do: X11 when DISPLAY is set, then
    // Wayland when WAYLAND_DISPLAY is. SDL's own fallback to its offscreen
    // driver is not taken: a program that nobody can see must not run on
    // unnoticed.
    bool InitVideo(std::string* failure)
    {
        const char* requested = std::getenv("SDL_VIDEODRIVER");
        if (requested != nullptr && *requested != '\0') {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
                return true;
            *failure = SDL_GetError();
            return false;
        }
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const struct {
            const char* driver;
            bool offered;
        } candidates[] = {
            { "x11", x11 != nullptr && *x11 != '\0' },
            { "wayland", wayland != nullptr && *wayland != '\0' },
        };
        *failure = "neither DISPLAY, WAYLAND_DISPLAY nor SDL_VIDEODRIVER is set";
        for (const auto& candidate : candidates) {
            if (!candidate.offered)
                continue;
            SDL_SetHint(SDL_HINT_VIDEODRIVER, candidate.driver);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
                return true;
            *failure = std::string(candidate.driver) + ": " + SDL_GetError();
        }
        return false;
    }

    bool SdlDisplay::SetUp(std::string* failure)
    {
        // Not while the audio thread starts or ends its part of SDL.
        std::lock_guard<std::mutex> setup(detail::SdlSetupLock());
        // Signals belong to the application kit, which turns them into quit
        // requests; the application, not SDL, decides when the last window
        // ends anything.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        InstallX11ErrorHandler();
        if (!InitVideo(failure))
            return false;
        mWakeEvent = SDL_RegisterEvents(2);
        mMarkerEvent = mWakeEvent + 1;
        const char* driver = SDL_GetCurrentVideoDriver();
        mDriver = driver != nullptr ? driver : "";
        mHeadless = IsHeadlessDriver(driver);
        // X11 windows keep their own shared-memory framebuffer. SDL would
        // otherwise put an accelerated renderer behind each window surface,
        // which re-creates the X window (dropping the hints set on it) and
        // costs a texture upload and a draw call per frame. Wayland has no
        // framebuffer of its own and keeps SDL's choice.
        if (mDriver == "x11")
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        RefreshScreens();
        return true;
    }

    bool SdlDisplay::StartVideo()
    {
        std::string failure;
        bool up = SetUp(&failure);
        {
            // Without video the program learns it when it first needs the
            // display, which it may never do.
            std::lock_guard<std::mutex> guard(mRequestMutex);
            mRunning = up;
            mFailed = !up;
            mFailure = failure;
        }
        mStarted.notify_all();
        return up;
    }

    void SdlDisplay::Serve()
    {
        SDL_Event event;
        for (;;) {
            if (mBySdlId.empty()) {
                WaitWithoutWindows();
            } else if (SDL_WaitEvent(&event)) {
                Handle(event);
            }
            while (SDL_PollEvent(&event))
                Handle(event);
            RefreshScreens();
            FlushPendingKey();
            RunRequests();
            ShowQueuedUpdates();
            std::lock_guard<std::mutex> guard(mRequestMutex);
            if (mStopping && mRequests.empty())
                break;
        }
        // Whatever is still queued is handled, so that nobody waits for it.
        while (SDL_PollEvent(&event))
            Handle(event);

        std::vector<std::shared_ptr<SdlWindow>> windows;
        {
            std::lock_guard<std::mutex> guard(mWindowsMutex);
            for (auto& entry : mWindows)
                windows.push_back(entry.second);
        }
        bool allClosed = true;
        for (auto& window : windows)
            allClosed = DestroyOnThread(*window) && allClosed;
        mBySdlId.clear();
        mPendingKey.reset();
        // SDL would free a surface that a thread is still drawing into; the
        // process is ending, so it is left as it is.
        if (!allClosed)
            return;
        std::lock_guard<std::mutex> setup(detail::SdlSetupLock());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }

    void SdlDisplay::Stop()
    {
        // Xlib ends the process from the display thread when the X server
        // goes away: the exit handlers then run here, and there is nothing
        // left to stop or wait for.
        if (std::this_thread::get_id() == mThread.get_id())
            return;
        {
            // A display still starting (the program ends before it needed
            // it) is stopped once it is up: SDL is never left half started
            // under the exit handlers.
            std::unique_lock<std::mutex> lock(mRequestMutex);
            if (mStopping)
                return;
            mStarted.wait(lock, [this] { return mRunning || mFailed; });
            mStopping = true;
            if (mFailed) {
                lock.unlock();
                JoinEnded();
                return;
            }
        }
        mWakePending.store(false);
        Wake();
        if (mThread.joinable())
            mThread.join();
        std::lock_guard<std::mutex> guard(mRequestMutex);
        mRunning = false;
    }

    void SdlDisplay::Wake()
    {
        if (mWakePending.exchange(true))
            return;
        SDL_Event event = {};
        event.type = mWakeEvent;
        SDL_PushEvent(&event);
        mRequestsQueued.notify_all();
    }

    void SdlDisplay::WaitWithoutWindows()
    {
        // Events already queued (pushed by a request just run) are handled
        // at once.
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
            return;
        std::unique_lock<std::mutex> lock(mRequestMutex);
        mRequestsQueued.wait_for(lock, kWindowlessEventPeriod, [this] { return !mRequests.empty() || mStopping; });
    }

    void SdlDisplay::Queue(std::function<void()> fn)
    {
        {
            std::lock_guard<std::mutex> guard(mRequestMutex);
            if (!mRunning || mStopping)
                return;
            mRequests.push_back(std::move(fn));
        }
        Wake();
    }

    bool SdlDisplay::RunAndWait(std::function<void()> fn)
    {
        std::mutex doneMutex;
        std::condition_variable doneChanged;
        bool done = false;
        bool ran = false;
        {
            std::lock_guard<std::mutex> guard(mRequestMutex);
            if (!mRunning || mStopping)
                return false;
            mRequests.push_back([&] {
                fn();
                std::lock_guard<std::mutex> doneGuard(doneMutex);
                ran = true;
                done = true;
                doneChanged.notify_all();
            });
        }
        Wake();
        std::unique_lock<std::mutex> lock(doneMutex);
        doneChanged.wait(lock, [&] { return done; });
        return ran;
    }

    void SdlDisplay::RunRequests()
    {
        mWakePending.store(false);
        std::deque<std::function<void()>> requests;
        {
            std::lock_guard<std::mutex> guard(mRequestMutex);
            requests.swap(mRequests);
        }
        for (auto& request : requests)
            request();
    }

    std::shared_ptr<SdlWindow> SdlDisplay::Find(window_id id)
    {
        std::lock_guard<std::mutex> guard(mWindowsMutex);
        auto found = mWindows.find(id);
        return found == mWindows.end() ? nullptr : found->second;
    }

    std::shared_ptr<SdlWindow> SdlDisplay::FromSdl(uint32 sdlId)
    {
        auto found = mBySdlId.find(sdlId);
        return found == mBySdlId.end() ? nullptr : found->second;
    }

    bool IsPopup(const SdlWindow& window)
    {
        return window.settings.kind != WindowKind::Normal;
    }

    std::shared_ptr<SdlWindow> SdlDisplay::InputTarget(std::shared_ptr<SdlWindow> window)
    {
        std::shared_ptr<SdlWindow> popup;
        for (auto& entry : mBySdlId) {
            const std::shared_ptr<SdlWindow>& other = entry.second;
            if (other->shown && IsPopup(*other) && (popup == nullptr || other->showSequence > popup->showSequence))
                popup = other;
        }
        return popup != nullptr ? popup : window;
    }

    window_id SdlDisplay::CreateWindow(const WindowSettings& settings, BLooper* target)
    {
        auto window = std::make_shared<SdlWindow>();
        window->settings = settings;
        window->target = target;
        {
            std::lock_guard<std::mutex> guard(mWindowsMutex);
            window->id = mNextId++;
        }
        bool made = false;
        RunAndWait([&] {
            uint32 flags = SDL_WINDOW_HIDDEN;
            if (settings.kind == WindowKind::PopupMenu)
                flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_BORDERLESS;
            else if (settings.look == B_NO_BORDER_WINDOW_LOOK || settings.look == B_BORDERED_WINDOW_LOOK)
                flags |= SDL_WINDOW_BORDERLESS;
            if (IsResizable(settings.flags))
                flags |= SDL_WINDOW_RESIZABLE;
            if (IsFloating(settings.feel))
                flags |= SDL_WINDOW_ALWAYS_ON_TOP;
            if (settings.look == B_FLOATING_WINDOW_LOOK)
                flags |= SDL_WINDOW_UTILITY;
            // A borderless window above every other that never takes the
            // focus is a tooltip: override-redirect on X11, never managed,
            // decorated or focused, and in no task list.
            if (IsTooltip(settings))
                flags |= SDL_WINDOW_TOOLTIP | SDL_WINDOW_SKIP_TASKBAR;
            // A background application keeps its windows out of the
            // desktop's task lists (the skip-taskbar hint on X11).
            if (zevrin::launch::IsBackgroundApp())
                flags |= SDL_WINDOW_SKIP_TASKBAR;
            window->appliedX = CoordinateOf(settings.frame.left);
            window->appliedY = CoordinateOf(settings.frame.top);
            window->appliedWidth = PixelsOf(settings.frame.Width());
            window->appliedHeight = PixelsOf(settings.frame.Height());
            window->window = SDL_CreateWindow(settings.title.c_str(), window->appliedX, window->appliedY,
                window->appliedWidth, window->appliedHeight, flags);
            if (window->window == nullptr)
                return;
            window->sdlId = SDL_GetWindowID(window->window);
            mBySdlId[window->sdlId] = window;
            // A popup's flags say all there is to say about it.
            if (!IsPopup(*window))
                ApplySettings(*window);
            made = true;
        });
        if (!made)
            return 0;
        std::lock_guard<std::mutex> guard(mWindowsMutex);
        mWindows[window->id] = window;
        return window->id;
    }

    bool SdlDisplay::DestroyOnThread(SdlWindow& window)
    {
        if (mPendingKey && mPendingKey->window.get() == &window)
            mPendingKey.reset();
        mBySdlId.erase(window.sdlId);
        // The surface goes with the SDL window: a frame being drawn into it
        // ends first. One that never ends leaves the SDL window as it is.
        bool closed = window.frames.Close();
        if (closed && window.window != nullptr)
            SDL_DestroyWindow(window.window);
        window.window = nullptr;
        {
            std::lock_guard<std::mutex> guard(mWindowsMutex);
            auto found = mWindows.find(window.id);
            if (found != mWindows.end() && found->second.get() == &window)
                mWindows.erase(found);
        }
        return closed;
    }

    void SdlDisplay::DestroyWindow(window_id id)
    {
        std::shared_ptr<SdlWindow> window;
        {
            std::lock_guard<std::mutex> guard(mWindowsMutex);
            auto found = mWindows.find(id);
            if (found == mWindows.end())
                return;
            window = found->second;
        }
        {
            std::lock_guard<std::mutex> guard(window->targetMutex);
            window->target = nullptr;
        }
        // The window stays findable until the display thread has destroyed
        // it, so that a frame being drawn can still end (see SurfaceFrames).
        Queue([this, window] { DestroyOnThread(*window); });
    }

    void SdlDisplay::RefreshSurface(SdlWindow& window)
    {
        // The window may be drawing into the surface it has: it makes the
        // new one itself, with its lock held (AttachSurface), and hands its
        // pixels over again.
        window.frames.Drop(false);
        BMessage expose(kExposeMessage);
        window.Post(&expose);
    }

    bool SdlDisplay::AttachSurface(window_id id, int32 width, int32 height, uint8** pixels, int32* rowBytes)
    {
        std::shared_ptr<SdlWindow> window = Find(id);
        if (window == nullptr)
            return false;
        bool attached = false;
        RunAndWait([&] {
            if (window->window == nullptr)
                return;
            if (window->appliedWidth != width || window->appliedHeight != height) {
                SDL_SetWindowSize(window->window, width, height);
                window->appliedWidth = width;
                window->appliedHeight = height;
            }
            attached = window->frames.Attach(SDL_GetWindowSurface(window->window), width, height, pixels, rowBytes);
        });
        return attached;
    }

    bool SdlDisplay::OpenFrame(window_id id)
    {
        std::shared_ptr<SdlWindow> window = Find(id);
        return window != nullptr && window->frames.Open();
    }

    void SdlDisplay::ShowWindow(window_id id)
    {
        std::shared_ptr<SdlWindow> window = Find(id);
        if (window == nullptr)
            return;
        Queue([this, window] {
            if (window->window == nullptr || window->shown)
                return;
            // The window that has the focus keeps it when a popup, or a
            // window that never takes the focus (a tooltip), shows: SDL
            // focuses every window it maps when no window manager runs.
            bool avoidFocus = (window->settings.flags & B_AVOID_FOCUS) != 0;
            SDL_Window* focused = IsPopup(*window) || avoidFocus ? SDL_GetKeyboardFocus() : nullptr;
            // Before the first map the hints are in place already, written
            // when the window was made and whenever its settings changed
            // since; a window shown again is given them anew.
            if (!IsPopup(*window) && window->mappedOnce)
                ApplyX11Hints(window->window, window->settings, true);
            {
                // The hint is SDL's state as much as the subsystems are.
                std::lock_guard<std::mutex> setup(detail::SdlSetupLock());
                SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, avoidFocus ? "1" : "0");
                SDL_ShowWindow(window->window);
                SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "0");
            }
            window->shown = true;
            window->mappedOnce = true;
            window->showSequence = ++mShowCounter;
            if (focused != nullptr && focused != window->window)
                FocusX11Window(focused);
            if (IsModal(window->settings.feel)) {
                // Keep the dialog over the window it interrupts.
                SdlWindow* parent = nullptr;
                for (auto& entry : mBySdlId) {
                    SdlWindow* other = entry.second.get();
                    if (other != window.get() && other->shown && !IsModal(other->settings.feel)
                        && (parent == nullptr || other->showSequence > parent->showSequence))
                        parent = other;
                }
                if (parent != nullptr)
                    SDL_SetWindowModalFor(window->window, parent->window);
                SDL_RaiseWindow(window->window);
            }
        });
    }

    void SdlDisplay::HideWindow(window_id id)
    {
        std::shared_ptr<SdlWindow> window = Find(id);
        if (window == nullptr)
            return;
        Queue([window] {
            if (window->window == nullptr || !window->shown)
                return;
            SDL_HideWindow(window->window);
            window->shown = false;
            window->frames.Drop(true);
        });
    }

    void SdlDisplay::ActivateWindow(window_id id)
    {
        std::shared_ptr<SdlWindow> window = Find(id);
        if (window == nullptr)
            return;
        Queue([window] {
            if (window->window == nullptr || !window->shown)
                return;
            if (window->settings.flags & (B_AVOID_FOCUS | B_AVOID_FRONT))
                return;
            SDL_RaiseWindow(window->window);
        });
    }

    void SdlDisplay::SetFrame(window_id id, BRect frame)
    {
        std::shared_ptr<SdlWindow> window = Find(id);
        if (window == nullptr)
            return;
        Queue([window, frame] {
            window->settings.frame = frame;
            if (window->window == nullptr)
                return;
            int32 x = CoordinateOf(frame.left);
            int32 y = CoordinateOf(frame.top);
            int32 width = PixelsOf(frame.Width());
            int32 height = PixelsOf(frame.Height());
            if (x != window->appliedX || y != window->appliedY) {
                SDL_SetWindowPosition(window->window, x, y);
                window->appliedX = x;
                window->appliedY = y;
            }
            if (width != window->appliedWidth || height != window->appliedHeight) {
                SDL_SetWindowSize(window->window, width, height);
                window->appliedWidth = width;
                window->appliedHeight = height;
            }
        });
    }

    void SdlDisplay::ApplySettings(SdlWindow& window)
    {
        const WindowSettings& settings = window.settings;
        SDL_SetWindowTitle(window.window, settings.title.c_str());
        SDL_SetWindowBordered(window.window,
            settings.look == B_NO_BORDER_WINDOW_LOOK || settings.look == B_BORDERED_WINDOW_LOOK ? SDL_FALSE : SDL_TRUE);
        SDL_SetWindowAlwaysOnTop(window.window, IsFloating(settings.feel) ? SDL_TRUE : SDL_FALSE);
        int32 width = PixelsOf(settings.frame.Width());
        int32 height = PixelsOf(settings.frame.Height());
        bool resizable = IsResizable(settings.flags);
        SDL_SetWindowResizable(window.window, resizable ? SDL_TRUE : SDL_FALSE);
        int32 minWidth = PixelsOf(settings.minWidth);
        int32 minHeight = PixelsOf(settings.minHeight);
        int32 maxWidth = PixelsOf(settings.maxWidth);
        int32 maxHeight = PixelsOf(settings.maxHeight);
        // One fixed direction: its limits pin it at the present size.
        if (settings.flags & B_NOT_H_RESIZABLE)
            minWidth = maxWidth = width;
        if (settings.flags & B_NOT_V_RESIZABLE)
            minHeight = maxHeight = height;
        // SDL holds a window that is not resizable at its size itself (on
        // X11 the window manager is told that its least and greatest sizes
        // are its size, and told again at every resize), and SDL's limits
        // cost a round trip to the X server each: a window that was never
        // resizable is given none.
        int32 sdlMaxWidth = 0;
        int32 sdlMaxHeight = 0;
        SDL_GetWindowMaximumSize(window.window, &sdlMaxWidth, &sdlMaxHeight);
        if (resizable || sdlMaxWidth != 0 || sdlMaxHeight != 0) {
            SDL_SetWindowMinimumSize(window.window, std::max(minWidth, 1), std::max(minHeight, 1));
            SDL_SetWindowMaximumSize(window.window, std::max(maxWidth, minWidth), std::max(maxHeight, minHeight));
        }
        if ((window.mappedOnce || !window.shown) && !IsPopup(window))
            ApplyX11Hints(window.window, settings, window.shown);
    }

    void SdlDisplay::SetSettings(window_id id, const WindowSettings& settings)
    {
        std::shared_ptr<SdlWindow> window = Find(id);
        if (window == nullptr)
            return;
        Queue([this, window, settings] {
            BRect frame = window->settings.frame;
            window->settings = settings;
            window->settings.frame = frame;
            if (window->window != nullptr)
                ApplySettings(*window);
        });
    }

    void SdlDisplay::Present(window_id id, const uint8* pixels, int32 width, int32 height, int32 rowBytes,
        const DirtyRect* rects, int32 count, bool wait)
    {
        std::shared_ptr<SdlWindow> window = Find(id);
        if (window == nullptr || pixels == nullptr || width < 1 || height < 1 || rowBytes < width * 4)
            return;
        bool wake = false;
        uint64 serial = window->frames.Hand(pixels, width, height, rowBytes, rects, count, &wake);
        if (wake) {
            bool queued = false;
            {
                std::lock_guard<std::mutex> guard(mRequestMutex);
                queued = mRunning && !mStopping;
            }
            if (queued)
                Wake();
            else
                wait = false;
        }
        if (wait && serial != 0)
            window->frames.WaitShown(serial);
    }

    void SdlDisplay::ShowQueuedUpdates()
    {
        std::vector<std::shared_ptr<SdlWindow>> windows;
        {
            std::lock_guard<std::mutex> guard(mWindowsMutex);
            for (auto& entry : mWindows)
                windows.push_back(entry.second);
        }
        std::vector<SDL_Rect> rects;
        for (auto& window : windows) {
            uint64 serial = 0;
            if (window->window == nullptr || !window->frames.BeginShow(window->shown, &rects, &serial))
                continue;
            // SDL reads the pixels without the frames' mutex, so that Present
            // and the copies of other frames do not wait for it; no frame
            // opens meanwhile.
            bool lost = SDL_UpdateWindowSurfaceRects(window->window, rects.data(), int(rects.size())) != 0;
            window->frames.EndShow(serial);
            // SDL dropped the surface (a size change it made itself): make a new
            // one and have the window hand everything over again.
            if (lost && window->window != nullptr)
                RefreshSurface(*window);
        }
    }

    void SdlDisplay::RefreshScreens()
    {
        std::vector<ScreenInfo> screens;
        int count = SDL_GetNumVideoDisplays();
        for (int index = 0; index < count; ++index) {
            SDL_Rect bounds;
            SDL_DisplayMode mode;
            if (SDL_GetDisplayBounds(index, &bounds) != 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0)
                break;
            ScreenInfo info;
            info.frame = BRect(float(bounds.x), float(bounds.y), float(bounds.x + bounds.w - 1),
                float(bounds.y + bounds.h - 1));
            switch (SDL_BITSPERPIXEL(mode.format)) {
            case 8:
                info.space = B_CMAP8;
                break;
            case 15:
                info.space = B_RGB15;
                break;
            case 16:
                info.space = B_RGB16;
                break;
            default:
                info.space = B_RGB32;
                break;
            }
            screens.push_back(info);
        }
        std::lock_guard<std::mutex> guard(mScreensMutex);
        mScreens.swap(screens);
    }

    bool SdlDisplay::GetScreen(int32 index, ScreenInfo* info)
    {
        {
            std::lock_guard<std::mutex> guard(mScreensMutex);
            if (index < 0 || size_t(index) >= mScreens.size())
                return false;
            *info = mScreens[size_t(index)];
        }
        if (mHeadless && index == 0) {
            int32 width = 0;
            int32 height = 0;
            HeadlessScreenSize(&width, &height);
            info->frame = BRect(0, 0, float(width - 1), float(height - 1));
        }
        return true;
    }

    void SdlDisplay::GetMouse(BPoint* where, uint32* buttons)
    {
        if (where != nullptr)
            *where = BPoint(float(mMouseX.load()), float(mMouseY.load()));
        if (buttons != nullptr)
            *buttons = mButtons.load();
    }

    uint32 SdlDisplay::Modifiers()
    {
        return mModifiers.load();
    }

    std::string SdlDisplay::DriverName()
    {
        return mDriver;
    }

    void SdlDisplay::SetSelectionText(Selection which, const std::string& text)
    {
        Queue([this, which, text] {
            if (which == Selection::Clipboard)
                SDL_SetClipboardText(text.c_str());
            else if (HasSystemPrimary())
                SDL_SetPrimarySelectionText(text.c_str());
            else
                mPrimary = text;
        });
    }

    std::string SdlDisplay::GetSelectionText(Selection which)
    {
        std::string text;
        RunAndWait([&] {
            if (which == Selection::Primary && !HasSystemPrimary()) {
                text = mPrimary;
                return;
            }
            char* got = which == Selection::Clipboard ? SDL_GetClipboardText() : SDL_GetPrimarySelectionText();
            if (got != nullptr) {
                text = got;
                SDL_free(got);
            }
        });
        return text;
    }

    bool SdlDisplay::CopyContents(window_id id, std::vector<uint32>* pixels, int32* width, int32* height)
    {
        std::shared_ptr<SdlWindow> window = Find(id);
        if (window == nullptr)
            return false;
        bool copied = false;
        RunAndWait([&] {
            ShowQueuedUpdates();
            // A frame being drawn is not on the screen yet.
            if (!window->shown)
                return;
            copied = window->frames.WithWholeFrame([&](SDL_Surface* surface) {
                *width = surface->w;
                *height = surface->h;
                pixels->assign(size_t(surface->w) * size_t(surface->h), 0);
                SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                    SDL_PIXELFORMAT_ARGB8888, pixels->data(), surface->w * 4);
            });
        });
        return copied;
    }

    void SdlDisplay::Inject(window_id id, const InputEvent& input)
    {
        std::shared_ptr<SdlWindow> window = Find(id);
        if (window == nullptr)
            return;
        Queue([window, input] {
            if (window->window == nullptr)
                return;
            SDL_Event event = {};
            uint32 timestamp = SDL_GetTicks();
            int32 x = CoordinateOf(input.where.x);
            int32 y = CoordinateOf(input.where.y);
            SDL_SetModState(SDL_Keymod(SdlModifiers(input.modifiers)));
            switch (input.kind) {
            case InputEvent::Kind::MouseDown:
            case InputEvent::Kind::MouseUp:
                event.type = input.kind == InputEvent::Kind::MouseDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
                event.button.timestamp = timestamp;
                event.button.windowID = window->sdlId;
                event.button.button = uint8(std::clamp(input.button, 1, 5));
                event.button.state = input.kind == InputEvent::Kind::MouseDown ? SDL_PRESSED : SDL_RELEASED;
                event.button.clicks = uint8(std::clamp(input.clicks, 1, 255));
                event.button.x = x;
                event.button.y = y;
                SDL_PushEvent(&event);
                break;
            case InputEvent::Kind::Wheel:
                // As SDL reports a wheel: positive y away from the user.
                event.type = SDL_MOUSEWHEEL;
                event.wheel.timestamp = timestamp;
                event.wheel.windowID = window->sdlId;
                event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
                event.wheel.preciseX = input.wheelX;
                event.wheel.preciseY = -input.wheelY;
                event.wheel.x = int32(input.wheelX);
                event.wheel.y = -int32(input.wheelY);
                event.wheel.mouseX = x;
                event.wheel.mouseY = y;
                SDL_PushEvent(&event);
                break;
            case InputEvent::Kind::MouseMoved:
                event.type = SDL_MOUSEMOTION;
                event.motion.timestamp = timestamp;
                event.motion.windowID = window->sdlId;
                event.motion.x = x;
                event.motion.y = y;
                SDL_PushEvent(&event);
                break;
            case InputEvent::Kind::KeyDown:
            case InputEvent::Kind::KeyUp: {
                SDL_Keycode sym = SymOfKey(input.key, input.text);
                event.type = input.kind == InputEvent::Kind::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
                event.key.timestamp = timestamp;
                event.key.windowID = window->sdlId;
                event.key.state = input.kind == InputEvent::Kind::KeyDown ? SDL_PRESSED : SDL_RELEASED;
                event.key.keysym.sym = sym;
                event.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
                event.key.keysym.mod = SdlModifiers(input.modifiers);
                SDL_PushEvent(&event);
                bool shortcut = (input.modifiers & (B_CONTROL_KEY | B_COMMAND_KEY | B_OPTION_KEY)) != 0;
                if (input.kind == InputEvent::Kind::KeyDown && input.key == InputEvent::Key::Character
                    && !input.text.empty() && !shortcut) {
                    SDL_Event text = {};
                    text.type = SDL_TEXTINPUT;
                    text.text.timestamp = timestamp;
                    text.text.windowID = window->sdlId;
                    SDL_strlcpy(text.text.text, input.text.c_str(), sizeof(text.text.text));
                    SDL_PushEvent(&text);
                }
                break;
            }
            case InputEvent::Kind::CloseRequested:
            case InputEvent::Kind::FocusGained:
            case InputEvent::Kind::FocusLost:
                event.type = SDL_WINDOWEVENT;
                event.window.timestamp = timestamp;
                event.window.windowID = window->sdlId;
                event.window.event = input.kind == InputEvent::Kind::CloseRequested
                    ? SDL_WINDOWEVENT_CLOSE
                    : (input.kind == InputEvent::Kind::FocusGained ? SDL_WINDOWEVENT_FOCUS_GAINED
                                                                   : SDL_WINDOWEVENT_FOCUS_LOST);
                SDL_PushEvent(&event);
                break;
            }
        });
    }

    SdlWindow* SdlDisplay::Blocker()
    {
        SdlWindow* blocker = nullptr;
        for (auto& entry : mBySdlId) {
            SdlWindow* window = entry.second.get();
            if (window->shown && IsModal(window->settings.feel)
                && (blocker == nullptr || window->showSequence > blocker->showSequence))
                blocker = window;
        }
        return blocker;
    }

    bool SdlDisplay::IsBlocked(SdlWindow& window)
    {
        if (IsPopup(window))
            return false;
        SdlWindow* blocker = Blocker();
        return blocker != nullptr && blocker != &window;
    }

    void SdlDisplay::PostMouse(SdlWindow& window, SdlWindow& receiver, uint32 what, int32 x, int32 y,
        uint32 buttons, int32 clicks)
    {
        int32 windowX = 0;
        int32 windowY = 0;
        SDL_GetWindowPosition(window.window, &windowX, &windowY);
        mMouseX.store(windowX + x);
        mMouseY.store(windowY + y);
        mButtons.store(buttons);
        uint32 modifiers = ModifiersFromSdl(uint16(SDL_GetModState()));
        mModifiers.store(modifiers);
        if (IsBlocked(receiver)) {
            if (what == B_MOUSE_DOWN)
                SDL_RaiseWindow(Blocker()->window);
            return;
        }
        BMessage message(what);
        message.AddInt64("when", system_time());
        message.AddPoint("where", BPoint(float(x), float(y)));
        message.AddPoint("screen_where", BPoint(float(windowX + x), float(windowY + y)));
        message.AddInt32("buttons", int32(buttons));
        message.AddInt32("modifiers", int32(modifiers));
        if (what == B_MOUSE_DOWN)
            message.AddInt32("clicks", clicks);
        receiver.Post(&message);
    }

    void SdlDisplay::PostKeyDown(SdlWindow& window, const char* bytes, int32 length, uint8 byte, int32 scancode,
        uint32 modifiers, bool repeat)
    {
        if (IsBlocked(window)) {
            SDL_RaiseWindow(Blocker()->window);
            return;
        }
        BMessage message(B_KEY_DOWN);
        message.AddInt64("when", system_time());
        message.AddInt8("byte", int8(byte));
        std::string text(bytes, size_t(length));
        message.AddString("bytes", text.c_str());
        message.AddInt32("key", scancode);
        message.AddInt32("modifiers", int32(modifiers));
        if (repeat)
            message.AddInt32("be:key_repeat", 1);
        window.Post(&message);
    }

    void SdlDisplay::HandleKeyDown(const SDL_KeyboardEvent& event)
    {
        FlushPendingKey();
        std::shared_ptr<SdlWindow> window = FromSdl(event.windowID);
        uint32 modifiers = ModifiersFromSdl(event.keysym.mod);
        mModifiers.store(modifiers);
        if (window == nullptr)
            return;
        window = InputTarget(window);
        SDL_Keycode sym = event.keysym.sym;
        uint8 byte = ByteOfKey(sym);
        if (byte != 0) {
            char text[2] = { char(byte), 0 };
            PostKeyDown(*window, text, 1, byte, KeyCodeOf(event.keysym), modifiers, event.repeat != 0);
            return;
        }
        bool shortcut = (event.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0;
        if (shortcut && sym > 0 && sym < 0x80) {
            // No text comes with a shortcut: the key's own character stands for
            // it, as menus expect.
            char text[2] = { char(sym), 0 };
            PostKeyDown(*window, text, 1, uint8(sym), int32(event.keysym.scancode), modifiers, event.repeat != 0);
            return;
        }
        mPendingKey = PendingKey { window, int32(event.keysym.scancode), modifiers, event.repeat != 0, sym };
    }

    void SdlDisplay::HandleText(const SDL_TextInputEvent& event)
    {
        std::shared_ptr<SdlWindow> window = FromSdl(event.windowID);
        std::optional<PendingKey> pending;
        pending.swap(mPendingKey);
        if (window == nullptr)
            return;
        window = InputTarget(window);
        int32 scancode = 0;
        uint32 modifiers = mModifiers.load();
        bool repeat = false;
        if (pending && pending->window == window) {
            scancode = pending->scancode;
            modifiers = pending->modifiers;
            repeat = pending->repeat;
        }
        // One message per character, the first carrying the key.
        const char* text = event.text;
        size_t length = std::strlen(text);
        size_t start = 0;
        while (start < length) {
            size_t end = start + 1;
            while (end < length && (uint8(text[end]) & 0xc0) == 0x80)
                ++end;
            PostKeyDown(*window, text + start, int32(end - start), uint8(text[start]), scancode, modifiers, repeat);
            scancode = 0;
            start = end;
        }
    }

    void SdlDisplay::FlushPendingKey()
    {
        if (!mPendingKey)
            return;
        PendingKey pending = *mPendingKey;
        mPendingKey.reset();
        // A printable key whose text never came (no text input on this driver):
        // its own character is the best guess.
        if (pending.sym <= 0 || pending.sym >= 0x80)
            return;
        char text[2] = { char(pending.sym), 0 };
        PostKeyDown(*pending.window, text, 1, uint8(pending.sym), pending.scancode, pending.modifiers, pending.repeat);
    }

    void SdlDisplay::HandleWindowEvent(const SDL_WindowEvent& event)
    {
        std::shared_ptr<SdlWindow> window = FromSdl(event.windowID);
        if (window == nullptr)
            return;
        switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            if (IsBlocked(*window)) {
                SDL_RaiseWindow(Blocker()->window);
                return;
            } else {
                BMessage message(B_QUIT_REQUESTED);
                window->Post(&message);
            }
            break;
        case SDL_WINDOWEVENT_MOVED: {
            window->appliedX = event.data1;
            window->appliedY = event.data2;
            BMessage message(B_WINDOW_MOVED);
            message.AddInt64("when", system_time());
            message.AddPoint("where", BPoint(float(event.data1), float(event.data2)));
            window->Post(&message);
            break;
        }
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            window->appliedWidth = event.data1;
            window->appliedHeight = event.data2;
            BMessage message(B_WINDOW_RESIZED);
            message.AddInt64("when", system_time());
            message.AddInt32("width", event.data1 - 1);
            message.AddInt32("height", event.data2 - 1);
            window->Post(&message);
            break;
        }
        case SDL_WINDOWEVENT_EXPOSED: {
            // The surface holds the last whole frame, unless one is being
            // drawn into it: then its Present shows it.
            if (window->shown)
                window->frames.WithWholeFrame([&](SDL_Surface*) { SDL_UpdateWindowSurface(window->window); });
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            // A popup never has the focus to give or lose, and the focus that
            // passes through one on its way back is not lost.
            if (IsPopup(*window))
                break;
            if (event.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                SDL_Window* focus = SDL_GetKeyboardFocus();
                std::shared_ptr<SdlWindow> now = focus != nullptr ? FromSdl(SDL_GetWindowID(focus)) : nullptr;
                if (now != nullptr && (now == window || IsPopup(*now)))
                    break;
            }
            BMessage message(B_WINDOW_ACTIVATED);
            message.AddInt64("when", system_time());
            message.AddBool("active", event.event == SDL_WINDOWEVENT_FOCUS_GAINED);
            window->Post(&message);
            break;
        }
        case SDL_WINDOWEVENT_LEAVE: {
            BMessage message(B_MOUSE_MOVED);
            message.AddInt64("when", system_time());
            message.AddPoint("where", BPoint(-1, -1));
            message.AddInt32("buttons", int32(mButtons.load()));
            message.AddInt32("modifiers", int32(mModifiers.load()));
            message.AddBool("be:window_exited", true);
            window->Post(&message);
            break;
        }
        default:
            break;
        }
    }

    // A marker travels through SDL's queue behind the events before it; the
    // waiter learns that those are handled when the marker is.
    struct Marker {
        std::mutex mutex;
        std::condition_variable reached;
        bool done = false;
    };

    void SdlDisplay::Synchronize()
    {
        auto marker = std::make_shared<Marker>();
        bool queued = RunAndWait([this, marker] {
            SDL_Event event = {};
            event.type = mMarkerEvent;
            event.user.data1 = new std::shared_ptr<Marker>(marker);
            if (SDL_PushEvent(&event) != 1) {
                delete static_cast<std::shared_ptr<Marker>*>(event.user.data1);
                std::lock_guard<std::mutex> guard(marker->mutex);
                marker->done = true;
            }
        });
        if (!queued)
            return;
        std::unique_lock<std::mutex> lock(marker->mutex);
        marker->reached.wait(lock, [&] { return marker->done; });
    }

    void SdlDisplay::Handle(const SDL_Event& event)
    {
        if (event.type == mWakeEvent)
            return;
        if (event.type == mMarkerEvent) {
            FlushPendingKey();
            auto* marker = static_cast<std::shared_ptr<Marker>*>(event.user.data1);
            {
                std::lock_guard<std::mutex> guard((*marker)->mutex);
                (*marker)->done = true;
                (*marker)->reached.notify_all();
            }
            delete marker;
            return;
        }
        switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            FlushPendingKey();
            std::shared_ptr<SdlWindow> window = FromSdl(event.button.windowID);
            if (window == nullptr)
                return;
            uint32 buttons = ButtonsFromSdl(SDL_GetMouseState(nullptr, nullptr));
            // SDL's own state lags behind injected events: take the button from
            // the event itself.
            uint32 button = event.button.button == SDL_BUTTON_LEFT
                ? B_PRIMARY_MOUSE_BUTTON
                : (event.button.button == SDL_BUTTON_RIGHT ? B_SECONDARY_MOUSE_BUTTON : B_TERTIARY_MOUSE_BUTTON);
            if (event.type == SDL_MOUSEBUTTONDOWN)
                buttons |= button;
            else
                buttons &= ~button;
            PostMouse(*window, *InputTarget(window), event.type == SDL_MOUSEBUTTONDOWN ? B_MOUSE_DOWN : B_MOUSE_UP,
                event.button.x,
                event.button.y, buttons, event.button.clicks);
            break;
        }
        case SDL_MOUSEWHEEL: {
            // To the window under the pointer, whose coordinates SDL gives;
            // a window behind a modal one does not scroll.
            std::shared_ptr<SdlWindow> window = FromSdl(event.wheel.windowID);
            if (window == nullptr || IsBlocked(*window))
                return;
            // SDL's y is positive away from the user (unless the system
            // turns the wheel around); ours scrolls down when positive.
            float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            BMessage message(B_MOUSE_WHEEL_CHANGED);
            message.AddInt64("when", system_time());
            message.AddFloat("be:wheel_delta_x", flip * event.wheel.preciseX);
            message.AddFloat("be:wheel_delta_y", -flip * event.wheel.preciseY);
            message.AddPoint("where", BPoint(float(event.wheel.mouseX), float(event.wheel.mouseY)));
            message.AddInt32("modifiers", int32(ModifiersFromSdl(uint16(SDL_GetModState()))));
            window->Post(&message);
            break;
        }
        case SDL_MOUSEMOTION: {
            std::shared_ptr<SdlWindow> window = FromSdl(event.motion.windowID);
            if (window == nullptr)
                return;
            PostMouse(*window, *InputTarget(window), B_MOUSE_MOVED, event.motion.x, event.motion.y, mButtons.load(), 0);
            break;
        }
        case SDL_KEYDOWN:
            HandleKeyDown(event.key);
            break;
        case SDL_KEYUP: {
            FlushPendingKey();
            std::shared_ptr<SdlWindow> window = FromSdl(event.key.windowID);
            uint32 modifiers = ModifiersFromSdl(event.key.keysym.mod);
            mModifiers.store(modifiers);
            if (window == nullptr)
                return;
            window = InputTarget(window);
            if (IsBlocked(*window))
                return;
            uint8 byte = ByteOfKey(event.key.keysym.sym);
            if (byte == 0 && event.key.keysym.sym > 0 && event.key.keysym.sym < 0x80)
                byte = uint8(event.key.keysym.sym);
            BMessage message(B_KEY_UP);
            message.AddInt64("when", system_time());
            message.AddInt8("byte", int8(byte));
            char text[2] = { char(byte), 0 };
            message.AddString("bytes", text);
            message.AddInt32("key", KeyCodeOf(event.key.keysym));
            message.AddInt32("modifiers", int32(modifiers));
            window->Post(&message);
            break;
        }
        case SDL_TEXTINPUT:
            HandleText(event.text);
            break;
        case SDL_WINDOWEVENT:
            FlushPendingKey();
            HandleWindowEvent(event.window);
            break;
        default:
            break;
        }
    }

    // Set once, by the thread that starts the display; read by any.
    std::atomic<SdlDisplay*> sDisplay { nullptr };

    void StopAtExit()
    {
        if (SdlDisplay* display = sDisplay.load())
            display->Stop();
    }

}

void BeginSdlDisplay()
{
    // The display outlives everything that may still call it at exit: it
    // is stopped, never deleted, and a stopped display ignores every call.
    // It is stopped at exit from the moment its thread runs.
    auto* display = new SdlDisplay;
    display->Begin();
    sDisplay.store(display);
    std::atexit(StopAtExit);
}

bool SdlDisplayIsUp()
{
    SdlDisplay* display = sDisplay.load();
    return display != nullptr && display->IsUp();
}

Display* WaitForSdlDisplay()
{
    SdlDisplay* display = sDisplay.load();
    std::string failure;
    if (!display->WaitUntilUp(&failure)) {
        // Nothing can be shown: say why once and end now rather than leave
        // the program waiting for windows that will never come.
        std::string line = "no display and no headless video driver (" + failure + ")\n";
        ssize_t written = write(STDERR_FILENO, line.data(), line.size());
        (void)written;
        _exit(1);
    }
    return display;
}

}

/*
 * Checks when, in what order and on which thread a BWindow calls its hooks, from Show to Quit, and
 * how it passes input on. Hooks in small view and window classes write lines to an EventLog, which
 * the test then compares. Input is fed in with InjectInput; SyncWindow or the log's WaitFor comes
 * before the checks, because a shown window handles its events on a thread of its own. Quit is
 * called with the window locked, and the window pointer must not be used after it. Logs and result
 * structs are borrowed by pointer, so they are declared before the window.
 */
#include "platform/interface/Window.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/display/DisplayTesting.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/View.h"
#include "tests/platform/interface/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using zevrin::display::InjectInput;
using zevrin::display::InputEvent;
using zevrin::display::SyncWindow;
using zevrin::test::EventLog;
using zevrin::test::QuitWindow;

namespace {

// Logs its hooks as "<hook> <name>", with the thread each ran on.
class HookView : public BView {
public:
    HookView(BRect frame, const char* name, EventLog* log, uint32 flags = B_WILL_DRAW)
        : BView(frame, name, B_FOLLOW_ALL_SIDES, flags)
        , mLog(log)
    {
    }

    void AttachedToWindow() override { Log("attached"); }
    void AllAttached() override { Log("allAttached"); }
    void DetachedFromWindow() override { Log("detached"); }
    void AllDetached() override { Log("allDetached"); }
    // The point arrives in the view's coordinates, while clicks and buttons have to be fetched
    // from the window's current message. They stay 0 if there is no such message. A click logs,
    // for example, "down 10,25 clicks 1 buttons 1 front".
    void MouseDown(BPoint where) override
    {
        int32 clicks = 0;
        int32 buttons = 0;
        BMessage* message = Window()->CurrentMessage();
        if (message != nullptr) {
            message->FindInt32("clicks", &clicks);
            message->FindInt32("buttons", &buttons);
        }
        Log("down " + Point(where) + " clicks " + std::to_string(clicks) + " buttons " + std::to_string(buttons));
    }
    void MouseUp(BPoint where) override { Log("up " + Point(where)); }
    // The text is built from the given length and does not rely on a terminating zero. The byte is
    // signed in the message, so it is turned into uint8 before printing: 0xc3 is logged as 195 and
    // not as -61.
    void KeyDown(const char* bytes, int32 numBytes) override
    {
        int8 byte = 0;
        BMessage* message = Window()->CurrentMessage();
        if (message != nullptr)
            message->FindInt8("byte", &byte);
        Log("key " + std::to_string(uint8(byte)) + " " + std::string(bytes, size_t(numBytes)));
    }

private:
    static std::string Point(BPoint point)
    {
        return std::to_string(int(point.x)) + "," + std::to_string(int(point.y));
    }
    void Log(const std::string& event) { mLog->Add(event + " " + Name()); }

    EventLog* mLog;
};

// Logs the quit request and the final Quit, and answers the request as the test wishes, so that
// both a refused and an accepted close can be tried.
class LoggingWindow : public BWindow {
public:
    LoggingWindow(BRect frame, EventLog* log, window_feel feel = B_NORMAL_WINDOW_FEEL, bool agree = true)
        : BWindow(frame, "logging", B_TITLED_WINDOW_LOOK, feel, 0)
        , mLog(log)
        , mAgree(agree)
    {
    }

    bool QuitRequested() override
    {
        mLog->Add("quitRequested");
        return mAgree;
    }
    // Quit may be called from another thread first and then again on the window's own; just the
    // latter is logged. The line is added before the base class is called, because the window and
    // its members may be gone afterwards.
    void Quit() override
    {
        if (IsLooperThread())
            mLog->Add("quit on own thread");
        BWindow::Quit();
    }

private:
    EventLog* mLog;
    bool mAgree;
};

// Follows a parent and its child through the window's whole life and compares the complete list of
// hooks.
TEST(BWindow, HooksRunInOrderFromShowToQuit)
{
    EventLog log;
    BWindow* window = new BWindow(BRect(0, 0, 99, 99), "hooks", B_TITLED_WINDOW, 0);
    auto* parent = new HookView(BRect(0, 0, 99, 99), "parent", &log);
    parent->AddChild(new HookView(BRect(0, 0, 9, 9), "child", &log));
    window->AddChild(parent);
    EXPECT_TRUE(window->IsHidden());
    // The window gets its thread with the Show; until then the id is negative.
    EXPECT_LT(window->Thread(), 0);
    window->Show();
    EXPECT_FALSE(window->IsHidden());
    thread_id windowThread = window->Thread();
    ASSERT_GE(windowThread, 0);
    ASSERT_EQ(SyncWindow(window), B_OK);
    ASSERT_TRUE(window->Lock());
    window->Quit();
    // The first hook of each pair goes from the parent down to the child, the "all" hook from the
    // child back up. Detaching keeps the same order as attaching.
    std::vector<std::string> expected = { "attached parent", "attached child", "allAttached child",
        "allAttached parent", "detached parent", "detached child", "allDetached child", "allDetached parent" };
    EXPECT_EQ(log.Events(), expected);
    // By the time Quit returns the window's thread has ended, so its id is no longer known.
    EXPECT_EQ(wait_for_thread(windowThread, nullptr), B_BAD_THREAD_ID);
}

TEST(BWindow, QuitFromAnotherThreadRunsOnTheWindowsThread)
{
    EventLog log;
    auto* window = new LoggingWindow(BRect(0, 0, 49, 49), &log);
    // Starts as -1, which is no thread's id, so a hook that did not run cannot pass for one that
    // ran on the right thread.
    std::atomic<thread_id> detachThread { -1 };
    std::atomic<bool> locked { false };
    class Probe : public BView {
    public:
        Probe(std::atomic<thread_id>* thread, std::atomic<bool>* locked)
            : BView(BRect(0, 0, 9, 9), "probe", B_FOLLOW_NONE, 0)
            , mThread(thread)
            , mLocked(locked)
        {
        }
        // Records which thread runs the hook and whether the window is locked at that moment.
        // Window() is still usable here.
        void DetachedFromWindow() override
        {
            mThread->store(find_thread(nullptr));
            mLocked->store(Window()->IsLocked());
        }

    private:
        std::atomic<thread_id>* mThread;
        std::atomic<bool>* mLocked;
    };
    window->AddChild(new Probe(&detachThread, &locked));
    window->Show();
    thread_id windowThread = window->Thread();
    ASSERT_EQ(SyncWindow(window), B_OK);
    ASSERT_TRUE(window->Lock());
    // Called from the test's thread, but the teardown has to happen on the window's. Quit returns
    // when that is over, so the results can be read right away.
    window->Quit();
    EXPECT_EQ(detachThread.load(), windowThread);
    EXPECT_TRUE(locked.load());
    EXPECT_EQ(log.Count("quit on own thread"), 1u);
    EXPECT_EQ(wait_for_thread(windowThread, nullptr), B_BAD_THREAD_ID);
}

// Without a Show there is no window thread to hand the work to, so the hooks have run when Quit
// returns. Attaching does not depend on the Show either: both attach hooks are in the log.
TEST(BWindow, NeverShownWindowQuitsAtOnce)
{
    EventLog log;
    BWindow* window = new BWindow(BRect(0, 0, 9, 9), "hidden", B_TITLED_WINDOW, 0);
    window->AddChild(new HookView(BRect(0, 0, 9, 9), "only", &log));
    ASSERT_TRUE(window->Lock());
    window->Quit();
    EXPECT_EQ(log.Events(), (std::vector<std::string> { "attached only", "allAttached only", "detached only", "allDetached only" }));
}

// The animated view's stop: the hook gives the lock up completely, another
// thread locks the window, draws and reads the view, and the hook takes the
// lock back as often as it held it.
TEST(BWindow, DetachHookMayReleaseTheLockWhileTheWindowIsWhole)
{
    // Written by the window's thread and by the helper thread and read by the test, hence the
    // atomics.
    struct Outcome {
        std::atomic<bool> lockedByOther { false };
        std::atomic<bool> viewUsable { false };
        std::atomic<int32> heldBefore { 0 };
        std::atomic<int32> heldAfter { 0 };
    };
    class ReleasingView : public BView {
    public:
        explicit ReleasingView(Outcome* outcome)
            : BView(BRect(0, 0, 49, 49), "releasing", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
            , mOutcome(outcome)
        {
        }
        void DetachedFromWindow() override
        {
            BWindow* window = Window();
            int32 count = 0;
            // The lock nests, so one Unlock may not be enough to let another thread in. If it is
            // held twice, the loop runs twice and count is 2.
            while (window->IsLocked()) {
                window->Unlock();
                ++count;
            }
            mOutcome->heldBefore.store(count);
            std::thread other([this] {
                // Waits up to five seconds. If the hook had not given the lock up completely, this
                // would fail after that time rather than block forever, since the hook itself
                // waits for this thread.
                if (LockLooperWithTimeout(5000000) != B_OK)
                    return;
                mOutcome->lockedByOther.store(true);
                SetHighColor(0, 0, 255);
                FillRect(Bounds());
                DrawString("still here", BPoint(2, 20));
                Invalidate();
                // The window must still be whole while its detach hook runs: the view knows its
                // window, is found by name and has kept its size.
                mOutcome->viewUsable.store(Window() != nullptr && Window()->FindView("releasing") == this
                    && Bounds() == BRect(0, 0, 49, 49));
                UnlockLooper();
            });
            // The join comes before the lock is taken back; the other way round the helper thread
            // could not get in.
            other.join();
            // Restores the nesting to what the caller had, so that its own Unlock calls still
            // match.
            for (int32 i = 0; i < count; ++i)
                window->Lock();
            mOutcome->heldAfter.store(window->CountLocks());
        }

    private:
        Outcome* mOutcome;
    };
    Outcome outcome;
    BWindow* window = new BWindow(BRect(0, 0, 49, 49), "release", B_TITLED_WINDOW, 0);
    window->AddChild(new ReleasingView(&outcome));
    window->Show();
    ASSERT_EQ(SyncWindow(window), B_OK);
    ASSERT_TRUE(window->Lock());
    window->Quit();
    EXPECT_TRUE(outcome.lockedByOther.load());
    EXPECT_TRUE(outcome.viewUsable.load());
    // The hook must have been entered with the lock held at least once. Otherwise the comparison
    // of the two counts could pass with 0 and 0.
    EXPECT_GE(outcome.heldBefore.load(), 1);
    EXPECT_EQ(outcome.heldAfter.load(), outcome.heldBefore.load());
}

TEST(BWindow, FeelChangesFromAnyThread)
{
    // A window type stands for a pair of look and feel. The two lines below check the pair for a
    // floating window.
    BWindow* window = new BWindow(BRect(0, 0, 9, 9), "feel", B_FLOATING_WINDOW, 0);
    EXPECT_EQ(window->Feel(), B_FLOATING_APP_WINDOW_FEEL);
    EXPECT_EQ(window->Look(), B_FLOATING_WINDOW_LOOK);
    window->Show();
    // Sets the feel from a thread that neither owns the window nor locks it first.
    std::thread other([&] { EXPECT_EQ(window->SetFeel(B_NORMAL_WINDOW_FEEL), B_OK); });
    other.join();
    EXPECT_EQ(window->Feel(), B_NORMAL_WINDOW_FEEL);
    // A value that is not a feel is refused, and the feel set before stays in force.
    EXPECT_EQ(window->SetFeel(window_feel(77)), B_BAD_VALUE);
    EXPECT_EQ(window->Feel(), B_NORMAL_WINDOW_FEEL);
    QuitWindow(window);
}

TEST(BWindow, TypesGiveLooksAndFeels)
{
    // A window type with the look and the feel that the constructor has to derive from it.
    struct Case {
        window_type type;
        window_look look;
        window_feel feel;
    };
    const Case cases[] = {
        { B_TITLED_WINDOW, B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL },
        { B_DOCUMENT_WINDOW, B_DOCUMENT_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL },
        { B_MODAL_WINDOW, B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL },
        { B_FLOATING_WINDOW, B_FLOATING_WINDOW_LOOK, B_FLOATING_APP_WINDOW_FEEL },
        { B_BORDERED_WINDOW, B_BORDERED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.type);
        // The flags and workspaces play no part in choosing look and feel; they have to come back
        // from the getters unchanged.
        BWindow* window = new BWindow(BRect(0, 0, 9, 9), "type", test.type, 0x2083, B_ALL_WORKSPACES);
        EXPECT_EQ(window->Look(), test.look);
        EXPECT_EQ(window->Feel(), test.feel);
        EXPECT_EQ(window->Flags(), 0x2083u);
        EXPECT_EQ(window->Workspaces(), B_ALL_WORKSPACES);
        ASSERT_TRUE(window->Lock());
        window->Quit();
    }
}

TEST(BWindow, FrameMovesAndResizes)
{
    BWindow* window = new BWindow(BRect(32, 32, 256, 256), "frame", B_BORDERED_WINDOW, 0x2083);
    ASSERT_TRUE(window->Lock());
    window->MoveTo(0, 0);
    // Takes last coordinates, so this gives 1024 x 768 pixels.
    window->ResizeTo(1023, 767);
    EXPECT_EQ(window->Frame(), BRect(0, 0, 1023, 767));
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 1023, 767));
    // The arguments are least and greatest width, then least and greatest height. The limits apply
    // at once: the window shrinks from (1023, 767) to (400, 300) without another resize.
    window->SetSizeLimits(100, 400, 50, 300);
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 400, 300));
    // Below both minimums, so the window ends at (100, 50).
    window->ResizeTo(10, 10);
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 100, 50));
    window->Quit();
}

// A close from the window manager must first ask QuitRequested, and the answer decides whether the
// window goes or stays.
TEST(BWindow, ManagerCloseIsAQuitRequest)
{
    struct Case {
        bool agree;
    };
    for (Case test : { Case { false }, Case { true } }) {
        SCOPED_TRACE(test.agree);
        EventLog log;
        auto* window = new LoggingWindow(BRect(0, 0, 49, 49), &log, B_NORMAL_WINDOW_FEEL, test.agree);
        window->Show();
        thread_id thread = window->Thread();
        ASSERT_EQ(SyncWindow(window), B_OK);
        InputEvent close;
        close.kind = InputEvent::Kind::CloseRequested;
        InjectInput(window, close);
        ASSERT_TRUE(log.WaitFor("quitRequested"));
        if (test.agree) {
            // Waiting for the thread to end comes before the count, so the line from Quit is in
            // the log by then. The window has gone by itself and must not be quit again.
            EXPECT_EQ(wait_for_thread(thread, nullptr), B_OK);
            EXPECT_EQ(log.Count("quit on own thread"), 1u);
        } else {
            // After a refusal the window has to go on handling events and stay visible; the test
            // then closes it itself.
            ASSERT_EQ(SyncWindow(window), B_OK);
            EXPECT_FALSE(window->IsHidden());
            QuitWindow(window);
        }
    }
}

TEST(BWindow, MouseAndKeysReachTheRightView)
{
    EventLog log;
    BWindow* window = new BWindow(BRect(0, 0, 99, 99), "input", B_TITLED_WINDOW, 0);
    auto* back = new HookView(BRect(0, 0, 99, 99), "back", &log);
    auto* front = new HookView(BRect(20, 20, 59, 59), "front", &log);
    back->AddChild(front);
    window->AddChild(back);
    window->Show();
    ASSERT_EQ(SyncWindow(window), B_OK);

    InputEvent press;
    press.kind = InputEvent::Kind::MouseDown;
    // Falls into front, which starts at (20, 20), so the view sees (10, 25).
    press.where = BPoint(30, 45);
    InjectInput(window, press);
    InputEvent release = press;
    release.kind = InputEvent::Kind::MouseUp;
    // In front's coordinates this is (50, 50), beyond its 40 x 40 pixels, and the log still has to
    // name front.
    release.where = BPoint(70, 70); // outside: the pressed view still gets it
    InjectInput(window, release);
    InputEvent twice = press;
    // Outside front, so back gets the press. The display's button 3 arrives as the mask value 2.
    twice.where = BPoint(5, 6);
    twice.clicks = 2;
    twice.button = 3;
    InjectInput(window, twice);
    // Count does not wait, so the three events must have been handled before the log is examined.
    ASSERT_EQ(SyncWindow(window), B_OK);
    EXPECT_EQ(log.Count("down 10,25 clicks 1 buttons 1 front"), 1u);
    EXPECT_EQ(log.Count("up 50,50 front"), 1u);
    EXPECT_EQ(log.Count("down 5,6 clicks 2 buttons 2 back"), 1u);

    // The pointer as the display last saw it, in the view's coordinates.
    InputEvent move;
    move.kind = InputEvent::Kind::MouseMoved;
    move.where = BPoint(33, 47);
    InjectInput(window, move);
    ASSERT_EQ(SyncWindow(window), B_OK);
    BPoint where;
    // A start value that GetMouse has to overwrite.
    uint32 buttons = 99;
    ASSERT_TRUE(window->Lock());
    front->GetMouse(&where, &buttons);
    window->Unlock();
    // The pointer at (33, 47) less front's origin (20, 20).
    EXPECT_EQ(where, BPoint(13, 27));
    // The right button pressed above was never released.
    EXPECT_EQ(buttons, uint32(B_SECONDARY_MOUSE_BUTTON));

    // Keys go to the focus view, with the character in "byte".
    ASSERT_TRUE(window->Lock());
    front->MakeFocus(true);
    EXPECT_TRUE(front->IsFocus());
    EXPECT_EQ(window->CurrentFocus(), front);
    window->Unlock();
    // A key as the display reports it and the line the view has to log. Special keys come without
    // text and have to be given their character; Character keys bring their own. For the two-byte
    // UTF-8 text, "byte" holds just the first one, 195, while KeyDown gets both.
    struct Key {
        InputEvent::Key key;
        const char* text;
        const char* expected;
    };
    // clang-format off
    const Key keys[] = {
        { InputEvent::Key::Escape,    "",       "key 27 \x1b front" },
        { InputEvent::Key::Enter,     "",       "key 10 \n front" },
        { InputEvent::Key::Tab,       "",       "key 9 \t front" },
        { InputEvent::Key::Backspace, "",       "key 8 \b front" },
        { InputEvent::Key::Delete,    "",       "key 127 \x7f front" },
        { InputEvent::Key::Left,      "",       "key 28 \x1c front" },
        { InputEvent::Key::Right,     "",       "key 29 \x1d front" },
        { InputEvent::Key::Up,        "",       "key 30 \x1e front" },
        { InputEvent::Key::Down,      "",       "key 31 \x1f front" },
        { InputEvent::Key::Character, "a",      "key 97 a front" },
        { InputEvent::Key::Character, "\xc3\xa9", "key 195 \xc3\xa9 front" },
    };
    // clang-format on
    for (const Key& key : keys) {
        SCOPED_TRACE(key.expected);
        InputEvent down;
        down.kind = InputEvent::Kind::KeyDown;
        down.key = key.key;
        down.text = key.text;
        InjectInput(window, down);
        // The expected lines differ from one another, so an earlier key's line cannot satisfy the
        // wait for a later one.
        ASSERT_TRUE(log.WaitFor(key.expected));
    }
    QuitWindow(window);
}

// Focus gained and lost are passed first to the window's own hook and then to its views.
TEST(BWindow, FocusFromTheSystemActivatesTheWindowAndItsViews)
{
    EventLog log;
    class ActivationWindow : public BWindow {
    public:
        explicit ActivationWindow(EventLog* log)
            : BWindow(BRect(0, 0, 49, 49), "activation", B_TITLED_WINDOW, 0)
            , mLog(log)
        {
        }
        void WindowActivated(bool active) override { mLog->Add(active ? "window on" : "window off"); }

    private:
        EventLog* mLog;
    };
    class ActivationView : public BView {
    public:
        explicit ActivationView(EventLog* log)
            : BView(BRect(0, 0, 9, 9), "view", B_FOLLOW_NONE, 0)
            , mLog(log)
        {
        }
        void WindowActivated(bool active) override { mLog->Add(active ? "view on" : "view off"); }

    private:
        EventLog* mLog;
    };
    auto* window = new ActivationWindow(&log);
    window->AddChild(new ActivationView(&log));
    window->Show();
    ASSERT_EQ(SyncWindow(window), B_OK);
    InputEvent focus;
    focus.kind = InputEvent::Kind::FocusGained;
    InjectInput(window, focus);
    // The event is handled on the window's thread, so IsActive is asked after this sync.
    ASSERT_EQ(SyncWindow(window), B_OK);
    EXPECT_TRUE(window->IsActive());
    focus.kind = InputEvent::Kind::FocusLost;
    InjectInput(window, focus);
    ASSERT_EQ(SyncWindow(window), B_OK);
    EXPECT_FALSE(window->IsActive());
    // Comparing the whole list also rules out hooks that are called twice.
    EXPECT_EQ(log.Events(), (std::vector<std::string> { "window on", "view on", "window off", "view off" }));
    QuitWindow(window);
}

TEST(BWindow, ShortcutsSendTheirMessage)
{
    EventLog log;
    class ShortcutWindow : public BWindow {
    public:
        explicit ShortcutWindow(EventLog* log)
            : BWindow(BRect(0, 0, 49, 49), "shortcut", B_TITLED_WINDOW, 0)
            , mLog(log)
        {
        }
        // Logs the shortcut's message and hands every message on to the base class, which still
        // has its own to handle.
        void MessageReceived(BMessage* message) override
        {
            if (message->what == four_char_code("SAVE"))
                mLog->Add("save");
            BWindow::MessageReceived(message);
        }

    private:
        EventLog* mLog;
    };
    auto* window = new ShortcutWindow(&log);
    // Added with a capital letter and looked up with a small one: case does not matter. The
    // message is handed to the window, and the test does not delete it.
    window->AddShortcut('S', 0, new BMessage(four_char_code("SAVE")));
    EXPECT_TRUE(window->HasShortcut('s', 0));
    window->Show();
    ASSERT_EQ(SyncWindow(window), B_OK);
    InputEvent key;
    key.kind = InputEvent::Kind::KeyDown;
    key.text = "s";
    // The shortcut was added with no modifiers, yet Control is held here: the test expects it to
    // be the implied key that tells a shortcut from plain typing.
    key.modifiers = B_CONTROL_KEY;
    InjectInput(window, key);
    EXPECT_TRUE(log.WaitFor("save"));
    QuitWindow(window);
}

// While a modal window is visible, presses in the application's other window must be dropped; once
// it is hidden they arrive again.
TEST(BWindow, ModalWindowBlocksTheOthers)
{
    EventLog log;
    BWindow* normal = new BWindow(BRect(0, 0, 99, 99), "normal", B_TITLED_WINDOW, 0);
    normal->AddChild(new HookView(BRect(0, 0, 99, 99), "normal", &log));
    BWindow* modal = new BWindow(BRect(0, 0, 49, 49), "modal", B_TITLED_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
        B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE);
    modal->AddChild(new HookView(BRect(0, 0, 49, 49), "modal", &log));
    normal->Show();
    modal->Show();
    ASSERT_EQ(SyncWindow(normal), B_OK);
    ASSERT_EQ(SyncWindow(modal), B_OK);
    InputEvent press;
    press.kind = InputEvent::Kind::MouseDown;
    press.where = BPoint(10, 10);
    // The blocked window gets its press first, so it had its chance before the modal one is seen
    // to respond.
    InjectInput(normal, press);
    InjectInput(modal, press);
    ASSERT_TRUE(log.WaitFor("down 10,10 clicks 1 buttons 1 modal"));
    // An absent line means something after the window has worked through its events; before that,
    // the press could simply still be waiting.
    ASSERT_EQ(SyncWindow(normal), B_OK);
    EXPECT_EQ(log.Count("down 10,10 clicks 1 buttons 1 normal"), 0u);

    modal->Hide();
    ASSERT_EQ(SyncWindow(modal), B_OK);
    // The same press as before. It was swallowed the first time, so this log line can come from
    // the second one alone.
    InjectInput(normal, press);
    EXPECT_TRUE(log.WaitFor("down 10,10 clicks 1 buttons 1 normal"));
    QuitWindow(modal);
    QuitWindow(normal);
}

// The application's quit asks every window, then each quits on its own
// thread, then Run returns.
TEST(BWindow, ApplicationQuitClosesEveryWindow)
{
    EventLog log;
    class QuittingApp : public BApplication {
    public:
        QuittingApp(EventLog* log)
            : BApplication("application/x-vnd.zevrin-window-test")
            , mLog(log)
        {
        }
        // Runs within Run. The two windows are not kept anywhere here, so closing them is left to
        // the application.
        void ReadyToRun() override
        {
            for (int32 i = 0; i < 2; ++i) {
                auto* window = new LoggingWindow(BRect(0, 0, 49, 49), mLog);
                window->Show();
            }
            mLog->Add("windows " + std::to_string(CountWindows()));
            // Posted rather than carried out on the spot, so the quit is handled after this hook
            // has returned.
            PostMessage(B_QUIT_REQUESTED);
        }

    private:
        EventLog* mLog;
    };
    QuittingApp app(&log);
    // Blocks until the application has quit. The counts below are final by then and need no
    // waiting.
    app.Run();
    EXPECT_EQ(log.Count("windows 2"), 1u);
    // Both windows agree to quit by default. A refusal would keep the application running.
    EXPECT_EQ(log.Count("quitRequested"), 2u);
    EXPECT_EQ(log.Count("quit on own thread"), 2u);
    EXPECT_EQ(app.CountWindows(), 0);
    // With no windows left, index 0 is out of range and gives null.
    EXPECT_EQ(app.WindowAt(0), nullptr);
}

}

// Stress tests of quitting: many rounds of windows that end while another
// thread draws into them, sets their settings or reads them. The faults
// they guard against are races, so each round is short and the sanitizer
// builds run the same rounds.

#include "framework/TAnimatedView.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/app/Message.h"
#include "platform/display/DisplayTesting.h"
#include "platform/interface/Screen.h"
#include "platform/interface/Window.h"
#include "platform/kernel/OS.h"
#include "tests/platform/interface/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using zevrin::display::InputEvent;

namespace {

constexpr const char* kSignature = "application/x-vnd.zevrin-quit-stress";

// What the rounds watch: which objects are still alive and how many frames
// were drawn.
struct Witness {
    std::atomic<int32> frames { 0 };
    std::atomic<bool> drawing { false };
    std::atomic<bool> viewAlive { false };
    std::atomic<bool> windowAlive { false };
};

// Paints its whole bounds every frame, as the program's flight view does,
// locking the window with a time-out.
class PaintingView : public TAnimatedView {
public:
    PaintingView(BRect frame, Witness& witness)
        : TAnimatedView(frame, "painting", B_FOLLOW_ALL_SIDES)
        , mWitness(witness)
    {
        frameRate = 200;
        mWitness.viewAlive = true;
    }

    ~PaintingView() override
    {
        StopAnimation();
        mWitness.viewAlive = false;
    }

    void DrawMe(int32 frame, float, float) override
    {
        if (LockLooperWithTimeout(100000) != B_OK)
            return;
        mWitness.drawing = true;
        SetHighColor(rgb_color { uint8(frame * 7), uint8(frame * 13), 90, 255 });
        FillRect(Bounds());
        UnlockLooper();
        mWitness.frames++;
    }

private:
    Witness& mWitness;
};

// Like the program's window: closing it asks the application to quit first.
class ClosingWindow : public BWindow {
public:
    ClosingWindow(BRect frame, Witness& witness)
        : BWindow(frame, "closing", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, B_NOT_MOVABLE | B_AVOID_FOCUS)
        , mWitness(witness)
    {
        mWitness.windowAlive = true;
    }

    ~ClosingWindow() override { mWitness.windowAlive = false; }

    void Quit() override
    {
        if (be_app != nullptr)
            be_app->PostMessage(B_QUIT_REQUESTED);
        BWindow::Quit();
    }

private:
    Witness& mWitness;
};

// Runs the rounds on a large screen: the larger the surface, the longer a
// frame, the wider the window in which an ending window is still drawing.
// The sanitizer builds, many times slower per pixel, use a smaller one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr const char* kScreenSize = "800x600";
const BRect kScreen(0, 0, 799, 599);
#else
constexpr const char* kScreenSize = "2000x1500";
const BRect kScreen(0, 0, 1999, 1499);
#endif

// The window of the rounds that end the process, larger still.
#if defined(__SANITIZE_THREAD__)
const BRect kExitWindow(0, 0, 1499, 1499);
#else
const BRect kExitWindow(0, 0, 2999, 2999);
#endif

class QuitStress : public testing::Test {
protected:
    void SetUp() override { setenv("ZEVRIN_SCREEN_SIZE", kScreenSize, 1); }
};

} // namespace

// However the window ends (closed by the window manager while it draws, or
// closed by the application's quit), Run returns only once the window and
// its view are gone: nothing is left drawing into a surface that the end of
// the program frees.
TEST_F(QuitStress, RunReturnsOnlyAfterTheQuittingWindowIsGone)
{
    BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
    ASSERT_EQ(screen, kScreen);
    enum class End { WindowClosed,
        ApplicationQuit };
    constexpr int32 kRounds = 200;
    for (int32 round = 0; round < kRounds; round++) {
        SCOPED_TRACE(round);
        End end = round % 4 == 3 ? End::ApplicationQuit : End::WindowClosed;
        BApplication app(kSignature);
        ASSERT_EQ(app.InitCheck(), B_OK);
        Witness witness;
        auto* window = new ClosingWindow(screen, witness);
        auto* view = new PaintingView(window->Bounds(), witness);
        window->AddChild(view);
        view->Run(B_NORMAL_PRIORITY);
        window->Show();
        std::atomic<bool> ended { false };
        std::thread driver([&] {
            // Ends the window while a frame is being drawn, mostly.
            if (!zevrin::test::WaitFor([&] { return witness.frames.load() > 0 || ended.load(); }))
                ADD_FAILURE() << "no frame drawn";
            if (end == End::WindowClosed) {
                InputEvent close;
                close.kind = InputEvent::Kind::CloseRequested;
                zevrin::display::InjectInput(window, close);
            } else {
                be_app->PostMessage(B_QUIT_REQUESTED);
            }
            if (!zevrin::test::WaitFor([&] { return ended.load(); })) {
                ADD_FAILURE() << "still running";
                be_app->PostMessage(B_QUIT_REQUESTED);
            }
        });
        app.Run();
        bool viewAlive = witness.viewAlive.load();
        bool windowAlive = witness.windowAlive.load();
        ended = true;
        driver.join();
        // After a failure the round still ends cleanly before the next one.
        zevrin::test::WaitFor([&] { return !witness.viewAlive.load() && !witness.windowAlive.load(); });
        ASSERT_FALSE(viewAlive);
        ASSERT_FALSE(windowAlive);
        EXPECT_EQ(app.CountWindows(), 0);
    }
}

// A title read on one thread stays readable while another thread keeps
// setting new ones, for as long as the window exists; the setters lock the
// window, so a thread that holds the lock sees the name and title agree.
TEST_F(QuitStress, TitlesStayReadableWhileAnotherThreadSetsThem)
{
    constexpr int32 kRounds = 300;
    auto* window = new BWindow(BRect(0, 0, 99, 99), "first", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
    window->Show();
    ASSERT_TRUE(zevrin::test::WaitShown(window));
    const char* first = window->Title();
    std::atomic<bool> done { false };
    std::atomic<int32> mismatches { 0 };
    std::thread reader([&] {
        while (!done.load()) {
            const char* title = window->Title();
            // Reads the whole text while the setter frees whatever it may.
            if (std::strncmp(title, "title ", 6) != 0 && std::strcmp(title, "first") != 0)
                mismatches++;
            if (window->Lock()) {
                if (std::strcmp(window->Name(), window->Title()) != 0)
                    mismatches++;
                window->Unlock();
            }
        }
    });
    char title[32];
    for (int32 round = 0; round < kRounds; round++) {
        std::snprintf(title, sizeof title, "title %d", int(round));
        window->SetTitle(title);
        window->SetLook(round % 2 == 0 ? B_DOCUMENT_WINDOW_LOOK : B_TITLED_WINDOW_LOOK);
        window->SetFlags(round % 2 == 0 ? uint32(B_NOT_RESIZABLE) : 0u);
        window->SetWorkspaces(B_CURRENT_WORKSPACE);
    }
    done = true;
    reader.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_STREQ(first, "first");
    EXPECT_STREQ(window->Title(), "title 299");
    if (window->Lock())
        window->Quit();
}

namespace {

// Keeps itself alive until the thread that changes its settings has
// stopped: its destructor, which runs after the teardown on the window's
// own thread, waits for that thread.
class SettingsTarget : public BWindow {
public:
    SettingsTarget()
        : BWindow(BRect(0, 0, 99, 99), "target", B_FLOATING_WINDOW_LOOK, B_FLOATING_APP_WINDOW_FEEL, 0)
    {
    }

    ~SettingsTarget() override
    {
        mStop = true;
        if (mChanger.joinable())
            mChanger.join();
    }

    void StartChanging()
    {
        mChanger = std::thread([this] {
            while (!mStop.load()) {
                SetFeel(Feel() == B_FLOATING_APP_WINDOW_FEEL ? B_NORMAL_WINDOW_FEEL : B_FLOATING_APP_WINDOW_FEEL);
                mChanges++;
            }
        });
    }

    std::atomic<int32> mChanges { 0 };

private:
    std::atomic<bool> mStop { false };
    std::thread mChanger;
};

} // namespace

// Feels set from another thread while the window quits on its own: the
// display id the settings go to is read safely while the teardown clears
// it.
TEST_F(QuitStress, FeelsSetFromAnotherThreadWhileTheWindowQuits)
{
    constexpr int32 kRounds = 200;
    for (int32 round = 0; round < kRounds; round++) {
        SCOPED_TRACE(round);
        auto* window = new SettingsTarget();
        window->Show();
        window->StartChanging();
        ASSERT_TRUE(zevrin::test::WaitFor([&] { return window->mChanges.load() > 0; }));
        thread_id thread = window->Thread();
        window->PostMessage(B_QUIT_REQUESTED);
        EXPECT_EQ(wait_for_thread(thread, nullptr), B_OK);
    }
}

// The program may end (exit, with its windows still up) while a view draws
// into its window's surface: the display's last act waits for the frame
// being drawn, and later frames go to the window's own buffer, so the end
// is clean. Each round is a process of its own.
TEST_F(QuitStress, TheProcessMayEndWhileAWindowDraws)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Leak checking would report what a process that exits mid-run still
    // holds; what is checked here is that the exit itself is clean.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    constexpr int32 kRounds = 10;
    for (int32 round = 0; round < kRounds; round++) {
        SCOPED_TRACE(round);
        EXPECT_EXIT(
            {
                // Large, so that a frame takes a while to draw.
                static Witness witness;
                auto* window = new ClosingWindow(kExitWindow, witness);
                auto* view = new PaintingView(window->Bounds(), witness);
                window->AddChild(view);
                view->Run(B_NORMAL_PRIORITY);
                window->Show();
                zevrin::test::WaitFor([&] { return witness.frames.load() > 0; });
                // Ends as the next frame starts.
                witness.drawing = false;
                zevrin::test::WaitFor([&] { return witness.drawing.load(); });
                std::exit(0);
            },
            testing::ExitedWithCode(0), "");
    }
}

#include "app/FlightWindow.h"

#include "app/ZevrinView.h"
#include "imaging/MImage.h"
#include "imaging/MPalette.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/app/Looper.h"
#include "platform/app/Message.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Screen.h"
#include "tests/platform/interface/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>

using zevrin::display::InputEvent;

namespace {

constexpr int32 kScreenWidth = 96;
constexpr int32 kScreenHeight = 64;

// Counts the closing notices it is sent, into a counter that outlives it.
class ClosedListener : public BLooper {
public:
    explicit ClosedListener(std::atomic<int32>* closed)
        : BLooper("flight window listener")
        , mClosed(closed)
    {
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what == kFlightWindowClosed)
            mClosed->fetch_add(1);
        else
            BLooper::MessageReceived(message);
    }

private:
    std::atomic<int32>* mClosed;
};

// A small headless main screen, so that whole frames are quick to check,
// an application that does not run its loop (what is posted to it stays in
// its queue), and a running listener.
class FlightWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZEVRIN_SCREEN_SIZE", (std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight)).c_str(), 1);
        mApp = std::make_unique<BApplication>("application/x-vnd.zevrin-flight-window-tests");
        ASSERT_EQ(mApp->InitCheck(), B_OK);
        mListener = new ClosedListener(&mClosed);
        mListener->Run();
    }

    void TearDown() override
    {
        if (mListener->Lock())
            mListener->Quit();
        mApp.reset();
    }

    // The application's one flight window once it is shown, or null.
    static FlightWindow* ShownWindow()
    {
        FlightWindow* found = nullptr;
        zevrin::test::WaitFor([&] {
            for (int32 i = 0; i < be_app->CountWindows(); i++)
                if (auto* window = dynamic_cast<FlightWindow*>(be_app->WindowAt(i)))
                    found = window;
            return found != nullptr && zevrin::test::WaitShown(found);
        });
        return found;
    }

    BMessenger Target() const { return BMessenger(mListener); }

    std::unique_ptr<BApplication> mApp;
    ClosedListener* mListener = nullptr;
    std::atomic<int32> mClosed { 0 };
};

// A 32-bit texture of width x height whose pixels all differ.
void MakeTexture(MImage* image, int32 width, int32 height)
{
    ASSERT_TRUE(image->Initialize(width, height, 4));
    for (int32 y = 0; y < height; y++) {
        auto* row = reinterpret_cast<uint32*>(image->GetImage()->rows[y]);
        for (int32 x = 0; x < width; x++)
            row[x] = 0xFF000000u | uint32(x * 37 % 256) << 16 | uint32(y * 51 % 256) << 8 | uint32((x * 13 + y * 29) % 256);
    }
}

// The offset (dx + dy * width) of the tiling of `texture` (depth 1) that
// explains every pixel shown, through the system palette, or -1.
int32 ShownOffset(const zevrin::test::Pixels& shown, MImage* texture)
{
    const Mt_palette* palette = MPalette::GetSystemPalette()->GetPalette();
    Mt_image* tile = texture->GetImage();
    for (int32 dy = 0; dy < tile->height; dy++) {
        for (int32 dx = 0; dx < tile->width; dx++) {
            bool all = true;
            for (int32 y = 0; y < shown.height && all; y++) {
                for (int32 x = 0; x < shown.width && all; x++) {
                    int32 tx = ((x - dx) % tile->width + tile->width) % tile->width;
                    int32 ty = ((y - dy) % tile->height + tile->height) % tile->height;
                    all = shown.At(x, y) == (palette->colors[tile->rows[ty][tx]] & 0xFFFFFFu);
                }
            }
            if (all)
                return dx + dy * tile->width;
        }
    }
    return -1;
}

} // namespace

// The window covers the main screen without a border and its frames are the texture, as the flight reduces it, tiled at the
// path's offsets, moving from frame to frame.
TEST_F(FlightWindowTest, FliesOverTheImageOnTheWholeMainScreen)
{
    ASSERT_EQ(BScreen(B_MAIN_SCREEN_ID).Frame(), BRect(0, 0, kScreenWidth - 1, kScreenHeight - 1));
    MImage reduced;
    {
        MImage texture;
        MakeTexture(&texture, 7, 5);
        ASSERT_TRUE(ZevrinView::ReduceTexture(&texture, &reduced));
        new FlightWindow(&texture, Target());
        // The window has its own copy: the caller's image goes now.
    }
    FlightWindow* window = ShownWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Frame(), BRect(0, 0, kScreenWidth - 1, kScreenHeight - 1));
    EXPECT_EQ(window->Look(), B_BORDERED_WINDOW_LOOK);
    // It may come to the front and take the keyboard (the headless display
    // gives no window the focus, so that is seen under X only).
    EXPECT_EQ(window->Flags() & (B_AVOID_FOCUS | B_AVOID_FRONT), 0u);
    // One flight view over all of it, at the flight's 15 frames a second.
    if (window->Lock()) {
        EXPECT_EQ(window->CountChildren(), 1);
        auto* view = dynamic_cast<ZevrinView*>(window->ChildAt(0));
        EXPECT_NE(view, nullptr);
        if (view != nullptr) {
            EXPECT_EQ(view->Frame(), BRect(0, 0, kScreenWidth - 1, kScreenHeight - 1));
            EXPECT_EQ(view->FrameRate(), 15);
            EXPECT_EQ(view->State(), TAnimatedView::Animation::Running);
        }
        window->Unlock();
    }

    std::set<int32> offsets;
    bool flew = zevrin::test::WaitFor([&] {
        zevrin::test::Pixels shown = zevrin::test::ReadPixels(window);
        if (shown.width != kScreenWidth || shown.height != kScreenHeight)
            return false;
        int32 offset = ShownOffset(shown, &reduced);
        EXPECT_GE(offset, 0) << "a frame that is not the texture tiled";
        if (offset < 0)
            return true;
        offsets.insert(offset);
        return offsets.size() >= 2;
    });
    EXPECT_TRUE(flew) << "offsets seen: " << offsets.size();
    EXPECT_EQ(offsets.count(-1), 0u);

    if (window->Lock())
        window->Quit();
    EXPECT_TRUE(zevrin::test::WaitFor([&] { return mClosed.load() == 1; }));
}

// A click with any button, or Escape, closes the window alone: nothing is
// posted to the application, and the target hears of it once. Other keys
// leave the flight running.
TEST_F(FlightWindowTest, AClickOrEscapeClosesOnlyTheWindow)
{
    struct Case {
        const char* name;
        std::function<void(BWindow*)> end;
    };
    auto click = [](int32 button) {
        return [button](BWindow* window) {
            InputEvent press;
            press.kind = InputEvent::Kind::MouseDown;
            press.where = BPoint(40, 30);
            press.button = button;
            zevrin::display::InjectInput(window, press);
        };
    };
    const Case cases[] = {
        { "Escape", [](BWindow* window) { zevrin::test::PressKey(window, InputEvent::Key::Escape); } },
        { "a left click", click(1) },
        { "a middle click", click(2) },
        { "a right click", click(3) },
    };
    MImage texture;
    MakeTexture(&texture, 16, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mClosed = 0;
        int32 queued = be_app->CountQueuedMessages();
        new FlightWindow(&texture, Target());
        FlightWindow* window = ShownWindow();
        ASSERT_NE(window, nullptr);

        // Keys other than Escape do nothing.
        zevrin::test::PressKey(window, InputEvent::Key::Enter);
        zevrin::test::PressKey(window, InputEvent::Key::Character, "q");
        ASSERT_EQ(zevrin::display::SyncWindow(window), B_OK);
        EXPECT_EQ(be_app->CountWindows(), 1);
        EXPECT_EQ(mClosed.load(), 0);

        c.end(window);
        EXPECT_TRUE(zevrin::test::WaitFor([&] { return mClosed.load() == 1; }));
        EXPECT_TRUE(zevrin::test::WaitFor([&] { return be_app->CountWindows() == 0; }));
        EXPECT_EQ(be_app->CountQueuedMessages(), queued) << "the window posted to the application";
        EXPECT_EQ(mClosed.load(), 1);
    }
}

// An image the flight cannot use, and no target: the window still covers
// the screen, shows no pattern and closes on a click.
TEST_F(FlightWindowTest, AnUnusableImageStillGivesAWindowThatCloses)
{
    MImage empty;
    MImage sixteenBits;
    ASSERT_TRUE(sixteenBits.Initialize(8, 8, 2));
    std::pair<const char*, MImage*> images[] = { { "an empty image", &empty }, { "a 16-bit image", &sixteenBits }, { "no image", nullptr } };
    for (auto& [name, image] : images) {
        SCOPED_TRACE(name);
        new FlightWindow(image);
        FlightWindow* window = ShownWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->Frame(), BRect(0, 0, kScreenWidth - 1, kScreenHeight - 1));
        zevrin::test::Click(window, BPoint(5, 5));
        EXPECT_TRUE(zevrin::test::WaitFor([&] { return be_app->CountWindows() == 0; }));
    }
    EXPECT_EQ(mClosed.load(), 0);
}

// The application quitting closes the window, and the target is told.
TEST_F(FlightWindowTest, TheApplicationQuittingClosesItAndTellsTheTarget)
{
    MImage texture;
    MakeTexture(&texture, 9, 9);
    std::thread driver([&] {
        new FlightWindow(&texture, Target());
        if (ShownWindow() == nullptr)
            ADD_FAILURE() << "no flight window";
        be_app->PostMessage(B_QUIT_REQUESTED);
    });
    mApp->Run();
    driver.join();
    EXPECT_TRUE(zevrin::test::WaitFor([&] { return mClosed.load() == 1; }));
    EXPECT_EQ(mApp->CountWindows(), 0);
}

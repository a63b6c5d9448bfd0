#include "app/Globals.h"
#include "app/Zevrin.h"
#include "app/ZevrinWnd.h"
#include "platform/app/AppDefs.h"
#include "platform/app/Message.h"
#include "platform/interface/Alert.h"
#include "platform/interface/Button.h"
#include "platform/interface/Screen.h"
#include "tests/platform/interface/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

using zevrin::display::InputEvent;

namespace {

// The program's application on the headless 1280 x 1024 screen, with a
// settings directory of its own. The test binary's folder has no strings
// file, so no language is asked for and the flight starts at once.
class ZevrinProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("ZEVRIN_SCREEN_SIZE", "1280x1024", 1);
        char pattern[] = "/tmp/zevrin-program-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mSettings = pattern;
        setenv("XDG_CONFIG_HOME", pattern, 1);
    }

    void TearDown() override { std::filesystem::remove_all(mSettings); }

    std::string mSettings;
};

template<typename Window>
Window* FindWindow()
{
    Window* found = nullptr;
    zevrin::test::WaitFor([&] {
        if (be_app == nullptr)
            return false;
        for (int32 i = 0; i < be_app->CountWindows(); i++) {
            if (auto* window = dynamic_cast<Window*>(be_app->WindowAt(i)))
                found = window;
        }
        return found != nullptr && zevrin::test::WaitShown(found);
    });
    return found;
}

// The program's full-screen window, or null after a failure that also
// ends the program, so that Run returns.
ZevrinWnd* FlightWindow()
{
    ZevrinWnd* window = FindWindow<ZevrinWnd>();
    if (window == nullptr) {
        ADD_FAILURE() << "no full-screen window";
        be_app->PostMessage(B_QUIT_REQUESTED);
    }
    return window;
}

} // namespace

TEST_F(ZevrinProgramTest, TheWindowCoversTheMainScreen)
{
    ASSERT_EQ(BScreen(B_MAIN_SCREEN_ID).Frame(), BRect(0, 0, 1279, 1023));
    Zevrin application;
    ASSERT_EQ(application.InitCheck(), B_OK);
    std::atomic<bool> checked { false };
    std::thread driver([&] {
        ZevrinWnd* window = FlightWindow();
        if (window == nullptr)
            return;
        EXPECT_EQ(window->Frame(), BRect(0, 0, 1279, 1023));
        EXPECT_EQ(window->Look(), B_BORDERED_WINDOW_LOOK);
        EXPECT_EQ(window->Flags() & 0x2083u, 0x2083u);
        EXPECT_FALSE(window->IsActive());
        if (window->Lock()) {
            EXPECT_EQ(window->CountChildren(), 1);
            if (BView* view = window->ChildAt(0)) {
                EXPECT_EQ(view->Frame(), BRect(0, 0, 1279, 1023));
            }
            window->Unlock();
        }
        checked = true;
        be_app->PostMessage(B_QUIT_REQUESTED);
    });
    application.Run();
    driver.join();
    EXPECT_TRUE(checked.load());
}

// However it is ended, the program's loop ends with the window.
TEST_F(ZevrinProgramTest, AClickAClosedWindowOrAQuitRequestEndsTheProgram)
{
    enum class End { Click,
        WindowClosed,
        QuitRequest };
    struct Case {
        const char* name;
        End end;
    };
    // clang-format off
    const Case cases[] = {
        { "a click in the flight", End::Click },
        { "the window manager closes the window", End::WindowClosed },
        { "a quit request from outside", End::QuitRequest },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Zevrin application;
        ASSERT_EQ(application.InitCheck(), B_OK);
        std::atomic<bool> ended { false };
        std::thread driver([&] {
            ZevrinWnd* window = FlightWindow();
            if (window == nullptr)
                return;
            switch (c.end) {
            case End::Click:
                zevrin::test::Click(window, BPoint(640, 512));
                break;
            case End::WindowClosed: {
                InputEvent close;
                close.kind = InputEvent::Kind::CloseRequested;
                zevrin::display::InjectInput(window, close);
                break;
            }
            case End::QuitRequest:
                be_app->PostMessage(B_QUIT_REQUESTED);
                break;
            }
            // Nothing else ends the loop; a fault shows as the deadline.
            if (!zevrin::test::WaitFor([&] { return ended.load(); })) {
                ADD_FAILURE() << "still running";
                be_app->PostMessage(B_QUIT_REQUESTED);
            }
        });
        application.Run();
        ended = true;
        driver.join();
        EXPECT_TRUE(zevrin::test::WaitFor([&] { return application.CountWindows() == 0; }));
    }
}

TEST_F(ZevrinProgramTest, TheAboutBoxHasTheProgramsNameAndOneButton)
{
    Zevrin application;
    ASSERT_EQ(application.InitCheck(), B_OK);
    std::thread driver([&] {
        if (FlightWindow() == nullptr)
            return;
        be_app->PostMessage(B_ABOUT_REQUESTED);
        BAlert* alert = FindWindow<BAlert>();
        if (alert == nullptr) {
            ADD_FAILURE() << "no about box";
            be_app->PostMessage(B_QUIT_REQUESTED);
            return;
        }
        EXPECT_STREQ(alert->Title(), "Zevrin");
        EXPECT_STREQ(alert->Title(), gAppName);
        EXPECT_EQ(alert->Type(), B_INFO_ALERT);
        EXPECT_EQ(alert->CountButtons(), 1);
        if (alert->Lock()) {
            if (BButton* ok = alert->ButtonAt(0)) {
                EXPECT_STREQ(ok->Label(), "OK");
            }
            alert->Unlock();
        }
        // Go() waits on the application's thread; Enter lets it go on.
        zevrin::test::PressKey(alert, InputEvent::Key::Enter);
        // Handled once Go() has returned.
        be_app->PostMessage(B_QUIT_REQUESTED);
    });
    application.Run();
    driver.join();
}

// A small program for the end-to-end tests: one window filled with a colour
// and a line of text. A click in it quits the program with status 0; so
// does closing the window. Options set the window's kind:
//
//   window_demo [--frame L,T,R,B] [--type titled|bordered] [--flags N]
//               [--feel N] [--workspaces N|all] [--title TEXT]
//
// It prints "shown" on standard output once the window has drawn itself.

#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/View.h"
#include "platform/interface/Window.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Options {
    BRect frame = BRect(40, 30, 359, 229);
    window_look look = B_TITLED_WINDOW_LOOK;
    window_feel feel = B_NORMAL_WINDOW_FEEL;
    uint32 flags = 0;
    uint32 workspaces = B_CURRENT_WORKSPACE;
    std::string title = "ZevrinWindowDemo";
};

// Components are red, green, blue and alpha; the last one, 255, makes the fill opaque.
constexpr rgb_color kFill = { 40, 120, 200, 255 };

class DemoView : public BView {
public:
    explicit DemoView(BRect frame)
        : BView(frame, "demo", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
    {
        // The system fills the view with this colour before Draw runs, so Draw adds only the text
        // and the square.
        SetViewColor(kFill);
    }

    void Draw(BRect) override
    {
        SetHighColor(255, 255, 255);
        SetFontSize(18);
        DrawString("Hello, Zevrin", BPoint(20, 40));
        SetHighColor(255, 200, 0);
        FillRect(BRect(20, 60, 59, 99));
        // Draw runs again whenever part of the view needs repainting; the flag keeps "shown" to a
        // single line.
        if (!mAnnounced) {
            mAnnounced = true;
            std::printf("shown\n");
            // Output to a pipe or a file is buffered in full, so without the flush a waiting test
            // would not see the line until the program ends.
            std::fflush(stdout);
        }
    }

    void MouseDown(BPoint where) override
    {
        std::printf("click %d %d\n", int(where.x), int(where.y));
        std::fflush(stdout);
        be_app->PostMessage(B_QUIT_REQUESTED);
    }

private:
    bool mAnnounced = false;
};

class DemoWindow : public BWindow {
public:
    explicit DemoWindow(const Options& options)
        : BWindow(options.frame, options.title.c_str(), options.look, options.feel, options.flags,
            options.workspaces)
    {
        AddChild(new DemoView(Bounds()));
    }

    // The request to the application is posted first, because BWindow::Quit deletes this window
    // and code after it could no longer count on the object.
    void Quit() override
    {
        be_app->PostMessage(B_QUIT_REQUESTED);
        BWindow::Quit();
    }
};

class DemoApp : public BApplication {
public:
    explicit DemoApp(const Options& options)
        : BApplication("application/x-vnd.zevrin-window-demo")
        , mOptions(options)
    {
    }

    // Nobody keeps the pointer: the window deletes itself when it quits.
    void ReadyToRun() override { (new DemoWindow(mOptions))->Show(); }

private:
    Options mOptions;
};

// Takes the arguments in pairs of name and value, and fails on an unknown name or a name without a
// value. Options read before the failure stay stored, which does no harm as main then exits.
bool ParseOptions(int argc, char** argv, Options* options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* name = argv[i];
        const char* value = argv[i + 1];
        if (std::strcmp(name, "--frame") == 0) {
            float l, t, r, b;
            // All four numbers must convert: "10,20,30" yields 3 and is refused.
            if (std::sscanf(value, "%f,%f,%f,%f", &l, &t, &r, &b) != 4)
                return false;
            options->frame = BRect(l, t, r, b);
        } else if (std::strcmp(name, "--type") == 0) {
            options->look = std::strcmp(value, "bordered") == 0 ? B_BORDERED_WINDOW_LOOK : B_TITLED_WINDOW_LOOK;
        } else if (std::strcmp(name, "--flags") == 0) {
            // Base 0 accepts decimal, octal and hexadecimal, so "16" and "0x10" give the same
            // flags.
            options->flags = uint32(std::strtoul(value, nullptr, 0));
        } else if (std::strcmp(name, "--feel") == 0) {
            options->feel = window_feel(std::strtoul(value, nullptr, 0));
        } else if (std::strcmp(name, "--workspaces") == 0) {
            options->workspaces
                = std::strcmp(value, "all") == 0 ? B_ALL_WORKSPACES : uint32(std::strtoul(value, nullptr, 0));
        } else if (std::strcmp(name, "--title") == 0) {
            options->title = value;
        } else {
            return false;
        }
    }
    // argc counts the program's name, so whole pairs make it odd: "--flags 1" gives 3, while a
    // lone "--flags" gives 2, skips the loop and fails here.
    return argc % 2 == 1;
}

}

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: window_demo [--frame L,T,R,B] [--type titled|bordered] [--flags N] "
                             "[--feel N] [--workspaces N|all] [--title TEXT]\n");
        return 2;
    }
    // The application must exist before any window does; Run then blocks until a quit request has
    // been agreed to.
    DemoApp app(options);
    app.Run();
    return 0;
}

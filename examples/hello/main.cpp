// hello: a window with a status bar and a view that paints a picture with
// the imaging library. Closing the window, SIGINT or SIGTERM ends it. It
// prints one line once its view is drawn, so a script can tell it runs.

// The four layers' umbrella headers: every public header of the framework.
#include "foundation/Foundation.h"
#include "framework/Framework.h"
#include "imaging/Imaging.h"
#include "platform/Platform.h"

#include <cstdio>

namespace {

// Paints a picture once, into an image of its own, and shows it on every
// draw. Runs on its window's thread.
class HelloView : public BView {
public:
    explicit HelloView(BRect frame)
        : BView(frame, "hello", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
    {
    }

    void AttachedToWindow() override
    {
        BRect bounds = Bounds();
        int32 width = int32(bounds.Width()) + 1;
        int32 height = int32(bounds.Height()) + 1;
        // A 32-bit image (blue, green, red, alpha in each pixel's bytes).
        if (!mPicture.Initialize(width, height, 4))
            return;
        Mt_image* image = mPicture.GetImage();
        for (int32 y = 0; y < image->height; y++) {
            unsigned char* pixel = image->rows[y];
            for (int32 x = 0; x < image->width; x++, pixel += 4) {
                // Hue across, turbulence (0 to 2) for the light: a painted
                // sky.
                float light = Mr_Turbulence(MVector3(x, y, 0), 1.0f, 1.0f / 64);
                auto hue = static_cast<unsigned char>(140 + 60 * x / image->width);
                auto value = static_cast<unsigned char>(120 + 60 * light);
                Mr_HSV_to_RGB(hue, 160, value, &pixel[2], &pixel[1], &pixel[0]);
                pixel[3] = 255;
            }
        }
    }

    void Draw(BRect) override
    {
        if (mPicture.IsValid())
            DrawBitmap(mPicture.GetBitmap(), BPoint(0, 0));
        if (!mReported) {
            mReported = true;
            std::printf("hello: drew %d x %d pixels\n", int(mPicture.GetWidth()), int(mPicture.GetHeight()));
            std::fflush(stdout);
        }
    }

private:
    MImage mPicture;
    bool mReported = false;
};

// A titled window with a status bar; the view fills what the bar leaves.
class HelloWindow : public TWindow {
public:
    HelloWindow()
        : TWindow(nullptr, true, BRect(80, 80, 80 + 399, 80 + 299), "Hello", B_TITLED_WINDOW, B_NOT_RESIZABLE,
            true, B_CURRENT_WORKSPACE)
    {
        AddChild(new HelloView(GetUseableRect()));
        SetStatusBar("Hello from the Zevrin framework");
        Show();
    }

    // The last window closing ends the program.
    bool QuitRequested() override
    {
        be_app->PostMessage(B_QUIT_REQUESTED);
        return true;
    }
};

class HelloApplication : public TApplication {
public:
    HelloApplication()
        : TApplication("application/x-vnd.zevrin-hello", "Hello_settings")
    {
    }

    // The message loop runs: time for the windows. They belong to the
    // platform once shown.
    void ReadyToRun() override { new HelloWindow(); }
};

}

int main()
{
    HelloApplication application;
    application.Run();
    return 0;
}

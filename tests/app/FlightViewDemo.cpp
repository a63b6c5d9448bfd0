// A small program that shows the flight view the way Zevrin does: one
// borderless window over the whole main screen, the texture beside the
// executable, 15 frames per second until a click.
//
//   flight_view_demo               runs until clicked
//   flight_view_demo --seconds N   quits by itself after N seconds and
//                                  prints the process's own processor use
//                                  (user + system) over those seconds, in
//                                  percent of one core
//
// The build copies a texture next to the executable as "texture".

#include "app/ZevrinView.h"

#include "platform/app/AppDefs.h"
#include "platform/app/Application.h"
#include "platform/interface/InterfaceDefs.h"
#include "platform/interface/Screen.h"
#include "platform/interface/Window.h"
#include "platform/kernel/OS.h"

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

bigtime_t ProcessorTime()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    auto micros = [](const timeval& t) { return static_cast<bigtime_t>(t.tv_sec) * 1000000 + t.tv_usec; };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

class DemoApp : public BApplication {
public:
    explicit DemoApp(double seconds)
        : BApplication("application/x-vnd.zevrin-flight-demo")
        , mSeconds(seconds)
    {
    }

    void ReadyToRun() override
    {
        BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
        BWindow* window = new BWindow(BRect(0, 0, 255, 255), nullptr, B_BORDERED_WINDOW,
            B_NOT_MOVABLE | B_NOT_RESIZABLE | B_AVOID_FRONT | B_AVOID_FOCUS);
        window->MoveTo(0, 0);
        window->ResizeTo(screen.right - screen.left, screen.bottom - screen.top);
        window->AddChild(new ZevrinView(window->Bounds(), nullptr, B_FOLLOW_ALL_SIDES));
        window->Show();
        window->Activate(false);
        if (mSeconds > 0)
            mTimer = std::thread([this] { Measure(); });
    }

    // After Run: ends the measuring early when a click quit first.
    void Finish()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mDone = true;
        }
        mWake.notify_all();
        if (mTimer.joinable())
            mTimer.join();
    }

private:
    // Leaves a second for the window to appear, then measures.
    void Measure()
    {
        if (Wait(1.0))
            return;
        bigtime_t wallStart = system_time(), cpuStart = ProcessorTime();
        if (Wait(mSeconds))
            return;
        bigtime_t wall = system_time() - wallStart, cpu = ProcessorTime() - cpuStart;
        std::printf("flight view: %.2f%% of one core (user + system) over %.1f s\n", 100.0 * cpu / wall, wall / 1e6);
        std::fflush(stdout);
        PostMessage(B_QUIT_REQUESTED);
    }

    // True when Finish came first.
    bool Wait(double seconds)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mWake.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return mDone; });
    }

    double mSeconds;
    std::thread mTimer;
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mDone = false;
};

} // namespace

int main(int argc, char** argv)
{
    double seconds = 0;
    for (int n = 1; n < argc; n++) {
        if (std::strcmp(argv[n], "--seconds") == 0 && n + 1 < argc) {
            seconds = std::atof(argv[++n]);
        } else {
            std::fprintf(stderr, "usage: %s [--seconds N]\n", argv[0]);
            return 2;
        }
    }
    DemoApp app(seconds);
    if (app.InitCheck() != B_OK)
        return 1;
    app.Run();
    app.Finish();
    return 0;
}

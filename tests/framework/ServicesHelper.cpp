// A program on the framework for the tests of the application services
// that need a program of their own: its directory holds the sounds it
// plays, and its executable carries icons for a document type.
//
//   zevrin_services_helper play SECONDS NAME...
//       plays each data/NAME with TApplication::PlaySound; with SECONDS
//       above 0, waits (at most 20 s) until the disk audio driver's file
//       ($SDL_DISKAUDIOFILE) holds that much sound output, so that what
//       played is in it. Exit status 1 when the output never came.
//   zevrin_services_helper register TYPE DESCRIPTION
//       TApplication::RegisterIcon(TYPE, DESCRIPTION).
//
// The settings go to $XDG_CONFIG_HOME, which the tests point elsewhere.

#include "framework/TApplication.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <thread>

namespace {

// The disk driver writes 16-bit stereo at the mixer's 44100 Hz.
constexpr double kBytesPerSecond = 44100.0 * 4;

bool WaitForOutput(double seconds)
{
    const char* path = std::getenv("SDL_DISKAUDIOFILE");
    if (path == nullptr)
        return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        struct stat info;
        if (::stat(path, &info) == 0 && double(info.st_size) >= seconds * kBytesPerSecond)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    TApplication application("application/x-vnd.zevrin-services-helper", "ServicesHelper_settings");
    if (std::strcmp(argv[1], "play") == 0) {
        double seconds = std::atof(argv[2]);
        for (int i = 3; i < argc; i++)
            TApplication::PlaySound(argv[i]);
        return seconds > 0 && !WaitForOutput(seconds) ? 1 : 0;
    }
    if (std::strcmp(argv[1], "register") == 0 && argc == 4) {
        TApplication::RegisterIcon(argv[2], argv[3]);
        return 0;
    }
    return 2;
}

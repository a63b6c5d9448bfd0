// The command line of zevrin-saver, the flight as a screensaver module:
// which window to draw into and how. Read once, on the main thread, before
// anything else starts.
//
// The window: -window-id ID or --window-id ID (hexadecimal with 0x,
// decimal otherwise) wins; else -root or --root draws into the window named
// by $XSCREENSAVER_WINDOW (hexadecimal or decimal) when it is set, else into
// the screen's virtual root or root; else the saver makes a window of its
// own. Every option also takes the one-dash spelling and, with a value, the
// --name=value form.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <string>

struct SaverOptions {
    enum class Target {
        // A window of the saver's own, for trying it out.
        OwnWindow,
        // The window `window`.
        GivenWindow,
        // The virtual root or the root window.
        Root,
    };
    Target target = Target::OwnWindow;
    uint64 window = 0;
    // The texture file; empty for the flight's own.
    std::string texture;
    int32 frameRate = 15;
    // Draw the measured frame rate in a corner.
    bool showRate = false;
    // Only print the usage.
    bool help = false;
    // Only print the version.
    bool version = false;
};

// One line naming every option.
extern const char kSaverUsage[];

inline constexpr int32 kSaverMinimumFrameRate = 1;
inline constexpr int32 kSaverMaximumFrameRate = 60;

// Reads the arguments after argv[0]; screensaverWindow is the value of
// $XSCREENSAVER_WINDOW (null when it is not set). False, with one line
// saying what is wrong in *error, for an unknown option, a missing or bad
// value, a frame rate outside 1 to 60 or a second window id.
bool ParseSaverOptions(int argc, const char* const* argv, const char* screensaverWindow, SaverOptions* options,
    std::string* error);

// An X window id: hexadecimal after "0x" or "0X", decimal otherwise, at
// most 32 bits; false for anything else (signs, spaces, other characters).
bool ParseWindowId(const char* text, uint64* id);

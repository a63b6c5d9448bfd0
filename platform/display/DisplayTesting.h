// Test hooks of the display server: wait until a window has shown what was
// drawn, read back what it shows, and feed it input through the same path
// as the system's. For tests only; any thread but the window's own.

#pragma once

#include "platform/display/Display.h"
#include "platform/kernel/OS.h"

#include <vector>

class BWindow;

namespace zevrin::display {

// Waits until the display has handled everything queued for it and the
// window's thread has handled every message posted before (updates and
// pending frames included). B_TIMED_OUT after the time-out, B_BAD_VALUE
// for a window that is not running.
status_t SyncWindow(BWindow* window, bigtime_t timeout = 10000000);

// SyncWindow, then what the window shows, as B_RGB32 pixels (0xAARRGGBB
// words) of width x height. False for a window that is not shown, or that
// another thread is drawing a frame into at that moment.
bool CopyWindowContents(BWindow* window, std::vector<uint32>* pixels, int32* width, int32* height);

// Queues input for the window as the system would send it.
void InjectInput(BWindow* window, const InputEvent& event);

}

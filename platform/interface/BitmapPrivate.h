// The bitmap's own state, shared by the pixel side (Bitmap.cpp) and the
// view side that lets child views draw into it. Internal to the interface
// kit.

#pragma once

#include "platform/interface/Bitmap.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

struct BBitmap::Private {
    BRect bounds;
    color_space space = B_NO_COLOR_SPACE;
    bool acceptsViews = false;
    status_t status = -1;
    uint8* bits = nullptr;
    int32 width = 0;
    int32 height = 0;
    int32 rowBytes = 0;
    int32 length = 0;

    std::recursive_mutex lock;
    std::atomic<std::thread::id> lockOwner {};
    int32 lockCount = 0;

    // Child views, owned; only for bitmaps that accept views.
    std::vector<BView*> children;
};

// The application's window list.

#include "platform/app/detail/WindowList.h"

#include <algorithm>
#include <mutex>

namespace detail {

namespace {

    struct WindowList {
        std::mutex mutex;
        std::vector<BLooper*> windows;
    };

    WindowList& Windows()
    {
        // Allocated once and never freed, so windows removed during static destruction still find
        // a live mutex and list.
        static WindowList* sList = new WindowList;
        return *sList;
    }

}

void AddWindow(BLooper* window)
{
    if (window == nullptr)
        return;
    WindowList& list = Windows();
    std::lock_guard lock(list.mutex);
    if (std::find(list.windows.begin(), list.windows.end(), window) == list.windows.end())
        list.windows.push_back(window);
}

void RemoveWindow(BLooper* window)
{
    WindowList& list = Windows();
    std::lock_guard lock(list.mutex);
    list.windows.erase(std::remove(list.windows.begin(), list.windows.end(), window), list.windows.end());
}

// The copy is made before the lock is released, so the caller can walk it while windows remove
// themselves from the real list.
std::vector<BLooper*> WindowListSnapshot()
{
    WindowList& list = Windows();
    std::lock_guard lock(list.mutex);
    return list.windows;
}

}

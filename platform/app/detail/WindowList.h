// The application's list of windows. Windows add themselves when made and
// remove themselves before they are deleted; the application walks a
// snapshot of the list to close them when it quits. The list only names
// loopers: whoever uses an entry locks it first (BLooper::Lock fails for a
// looper that has been deleted meanwhile).
//
// Any thread may call these.

#pragma once

#include <vector>

class BLooper;

namespace detail {

// Adding a window twice keeps one entry; removing one that is absent does
// nothing.
void AddWindow(BLooper* window);
void RemoveWindow(BLooper* window);

// The windows in the order they were added.
std::vector<BLooper*> WindowListSnapshot();

}

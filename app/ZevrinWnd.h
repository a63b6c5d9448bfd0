// ZevrinWnd: the one full-screen window. It covers every pixel of the
// main screen without a border, never comes to the front nor takes the
// focus, and holds the flight view. Closing it, by any means, quits the
// program. Built on the main thread; runs on its own thread once shown.

#pragma once

#include "framework/TWindow.h"

class ZevrinWnd : public TWindow {
public:
    ZevrinWnd();
    ~ZevrinWnd() override;

    void Quit() override;
};

// StudioWindow: the studio's one window, an ordinary resizable window of the
// framework that remembers its frame and carries a status bar. Closing it
// stores the frame and ends the program.
//
// Made on the application's thread; everything else runs on the window's
// own thread, as the platform calls its hooks.

#pragma once

#include "framework/TWindow.h"

class StudioWindow : public TWindow {
public:
    StudioWindow();
    ~StudioWindow() override;

    bool QuitRequested() override;
};

// ZevrinStudio: the texture studio's application object. Once the message
// loop runs it opens the studio's one window; the window's closing ends the
// program. Lives on main's stack; runs on the main thread.

#pragma once

#include "framework/TApplication.h"

class ZevrinStudio : public TApplication {
public:
    ZevrinStudio();
    ~ZevrinStudio() override;

    void ReadyToRun() override;
};

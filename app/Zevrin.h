// Zevrin: the program's application object. Once the message loop runs it
// opens the full-screen window; it answers the platform's about request
// with an about box. Lives on main's stack; runs on the main thread.

#pragma once

#include "framework/TApplication.h"

class Zevrin : public TApplication {
public:
    Zevrin();
    ~Zevrin() override;

    void ReadyToRun() override;
    void AboutRequested() override;
};

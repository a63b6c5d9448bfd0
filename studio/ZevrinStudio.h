// ZevrinStudio: the texture studio's application object. Once the message
// loop runs it opens the studio's one window, with the recipe file it was
// given when there is one; the window's closing ends the program. Lives on
// main's stack; runs on the main thread.

#pragma once

#include "framework/TApplication.h"

#include <string>

class ZevrinStudio : public TApplication {
public:
    // recipe: the path of a recipe file to open at the start, or null.
    explicit ZevrinStudio(const char* recipe = nullptr);
    ~ZevrinStudio() override;

    void ReadyToRun() override;

private:
    std::string mRecipe;
};

// Zevrin Studio: makes seamless textures for the flight from a recipe of
// noise, colour, blur and tint. The command line names, at most, a recipe
// file to open (see StudioArguments.h).

#include "studio/StudioArguments.h"
#include "studio/ZevrinStudio.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv)
{
    StudioArguments arguments = ParseStudioArguments(argc, argv);
    switch (arguments.action) {
    case StudioArguments::Action::Help:
        std::fputs(kStudioUsage, stdout);
        return 0;
    case StudioArguments::Action::Refuse:
        std::fprintf(stderr, "ZevrinStudio: %s\n%s", arguments.error.c_str(), kStudioUsage);
        return 2;
    case StudioArguments::Action::Run:
        break;
    }
    // The window names and saves the file by its whole path, wherever the
    // program's working directory is later.
    std::string recipe = arguments.recipe;
    if (!recipe.empty()) {
        std::error_code error;
        std::filesystem::path absolute = std::filesystem::absolute(recipe, error);
        if (!error)
            recipe = absolute.string();
    }
    ZevrinStudio application(recipe.empty() ? nullptr : recipe.c_str());
    application.Run();
    return 0;
}

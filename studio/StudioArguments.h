// The studio's command line: ZevrinStudio [--] [RECIPE]. The desktop opens
// a recipe file with its path as the one argument (the launcher's %f).

#pragma once

#include <string>

struct StudioArguments {
    enum class Action {
        // Run the studio, with the recipe file when one is given.
        Run,
        // Print kStudioUsage to standard output and end (status 0).
        Help,
        // Print the error and kStudioUsage to standard error and end
        // (status 2).
        Refuse,
    };
    Action action = Action::Run;
    // The recipe to open, as given (relative paths are the caller's to
    // resolve); empty for none.
    std::string recipe;
    // Why the command line was refused.
    std::string error;
};

extern const char kStudioUsage[];

// argv[0] is the program; argv[1..argc-1] its arguments. "-h" and "--help"
// ask for the usage; "--" ends the options, so that a file whose name
// starts with "-" can be given; any other argument starting with "-" is an
// unknown option. More than one file is refused: each launch is a studio
// of its own, with one recipe.
StudioArguments ParseStudioArguments(int argc, const char* const* argv);

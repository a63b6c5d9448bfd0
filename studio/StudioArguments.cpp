#include "studio/StudioArguments.h"

#include <cstring>

const char kStudioUsage[] = "usage: ZevrinStudio [--] [RECIPE]\n";

StudioArguments ParseStudioArguments(int argc, const char* const* argv)
{
    StudioArguments parsed;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i] != nullptr ? argv[i] : "";
        if (!optionsEnded && argument[0] == '-') {
            if (std::strcmp(argument, "--") == 0) {
                optionsEnded = true;
                continue;
            }
            if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0) {
                parsed.action = StudioArguments::Action::Help;
                return parsed;
            }
            parsed.action = StudioArguments::Action::Refuse;
            parsed.error = std::string("unknown option ") + argument;
            return parsed;
        }
        if (argument[0] == '\0') {
            parsed.action = StudioArguments::Action::Refuse;
            parsed.error = "an empty file name";
            return parsed;
        }
        if (!parsed.recipe.empty()) {
            parsed.action = StudioArguments::Action::Refuse;
            parsed.error = "one recipe at a time";
            return parsed;
        }
        parsed.recipe = argument;
    }
    return parsed;
}

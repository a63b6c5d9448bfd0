#include "studio/StudioArguments.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Action = StudioArguments::Action;

TEST(StudioArguments, NameOneRecipeOrAskForTheUsage)
{
    const struct {
        std::vector<const char*> arguments;
        Action action;
        const char* recipe;
        const char* error;
    } cases[] = {
        { {}, Action::Run, "", "" },
        { { "sand.zrecipe" }, Action::Run, "sand.zrecipe", "" },
        { { "/tmp/a b/sand.zrecipe" }, Action::Run, "/tmp/a b/sand.zrecipe", "" },
        // After "--" a name that starts with "-" is a file.
        { { "--", "-odd.zrecipe" }, Action::Run, "-odd.zrecipe", "" },
        { { "--", "--" }, Action::Run, "--", "" },
        { { "-h" }, Action::Help, "", "" },
        { { "sand.zrecipe", "--help" }, Action::Help, "", "" },
        { { "--frame-rate" }, Action::Refuse, "", "unknown option --frame-rate" },
        { { "-" }, Action::Refuse, "", "unknown option -" },
        { { "a.zrecipe", "b.zrecipe" }, Action::Refuse, "", "one recipe at a time" },
        { { "" }, Action::Refuse, "", "an empty file name" },
    };
    for (const auto& each : cases) {
        std::vector<const char*> argv { "ZevrinStudio" };
        argv.insert(argv.end(), each.arguments.begin(), each.arguments.end());
        std::string shown;
        for (const char* argument : each.arguments)
            shown += std::string("[") + argument + "]";
        SCOPED_TRACE(shown);
        StudioArguments parsed = ParseStudioArguments(int(argv.size()), argv.data());
        EXPECT_EQ(parsed.action, each.action);
        if (each.action == Action::Run) {
            EXPECT_EQ(parsed.recipe, each.recipe);
        }
        EXPECT_EQ(parsed.error, each.error);
    }
}

}

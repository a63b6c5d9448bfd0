#include "app/SaverOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct OptionsCase {
    const char* name;
    std::vector<const char*> arguments;
    const char* environment;
    bool accepted;
    SaverOptions::Target target;
    uint64 window;
    const char* texture;
    int32 frameRate;
    bool showRate;
};

} // namespace

TEST(SaverOptions, ChoosesWindowAndReadsEveryOption)
{
    using Target = SaverOptions::Target;
    // clang-format off
    const OptionsCase cases[] = {
        { "nothing: a window of its own", {}, nullptr, true, Target::OwnWindow, 0, "", 15, false },
        { "hexadecimal id, two dashes", { "--window-id", "0x1a00003" }, nullptr, true, Target::GivenWindow, 0x1a00003, "", 15, false },
        { "hexadecimal id, one dash, capital X", { "-window-id", "0X2B" }, nullptr, true, Target::GivenWindow, 0x2b, "", 15, false },
        { "decimal id", { "--window-id", "4194307" }, nullptr, true, Target::GivenWindow, 4194307, "", 15, false },
        { "id after an equals sign", { "--window-id=0x10" }, nullptr, true, Target::GivenWindow, 0x10, "", 15, false },
        { "the preview: root and an id, the id wins", { "--root", "--window-id", "0x400007" }, "0x200001", true, Target::GivenWindow, 0x400007, "", 15, false },
        { "root with the daemon's window in hex", { "-root" }, "0x200001", true, Target::GivenWindow, 0x200001, "", 15, false },
        { "root with the locker's window in decimal", { "--root" }, "2097153", true, Target::GivenWindow, 2097153, "", 15, false },
        { "root without the variable", { "--root" }, nullptr, true, Target::Root, 0, "", 15, false },
        { "root with an empty variable", { "--root" }, "", true, Target::Root, 0, "", 15, false },
        { "the variable alone does nothing", {}, "0x200001", true, Target::OwnWindow, 0, "", 15, false },
        { "texture, rate and fps", { "--texture", "/tmp/t.png", "--frame-rate", "30", "--fps" }, nullptr, true, Target::OwnWindow, 0, "/tmp/t.png", 30, true },
        { "one-dash spellings", { "-texture", "a.png", "-frame-rate", "1", "-fps" }, nullptr, true, Target::OwnWindow, 0, "a.png", 1, true },
        { "highest rate", { "--frame-rate=60" }, nullptr, true, Target::OwnWindow, 0, "", 60, false },
        { "rate 0", { "--frame-rate", "0" }, nullptr, false, Target::OwnWindow, 0, "", 15, false },
        { "rate 61", { "--frame-rate", "61" }, nullptr, false, Target::OwnWindow, 0, "", 15, false },
        { "negative rate", { "--frame-rate", "-5" }, nullptr, false, Target::OwnWindow, 0, "", 15, false },
        { "rate with letters", { "--frame-rate", "15fps" }, nullptr, false, Target::OwnWindow, 0, "", 15, false },
        { "huge rate", { "--frame-rate", "99999999999999999999" }, nullptr, false, Target::OwnWindow, 0, "", 15, false },
        { "rate missing its value", { "--frame-rate" }, nullptr, false, Target::OwnWindow, 0, "", 15, false },
        { "second window id", { "--window-id", "0x10", "-window-id", "0x20" }, nullptr, false, Target::OwnWindow, 0, "", 15, false },
        { "bad id", { "--window-id", "window" }, nullptr, false, Target::OwnWindow, 0, "", 15, false },
        { "id with hex digits but no prefix", { "--window-id", "1a" }, nullptr, false, Target::OwnWindow, 0, "", 15, false },
        { "bare prefix", { "--window-id", "0x" }, nullptr, false, Target::OwnWindow, 0, "", 15, false },
        { "id beyond 32 bits", { "--window-id", "0x100000000" }, nullptr, false, Target::OwnWindow, 0, "", 15, false },
        { "signed id", { "--window-id", "+12" }, nullptr, false, Target::OwnWindow, 0, "", 15, false },
        { "bad daemon window", { "--root" }, "0xzz", false, Target::OwnWindow, 0, "", 15, false },
        { "unknown option", { "--geometry", "10x10" }, nullptr, false, Target::OwnWindow, 0, "", 15, false },
        { "plain word", { "root" }, nullptr, false, Target::OwnWindow, 0, "", 15, false },
        { "lone dash", { "-" }, nullptr, false, Target::OwnWindow, 0, "", 15, false },
        { "flag with a value", { "--fps=1" }, nullptr, false, Target::OwnWindow, 0, "", 15, false },
        { "empty texture", { "--texture", "" }, nullptr, false, Target::OwnWindow, 0, "", 15, false },
    };
    // clang-format on
    for (const OptionsCase& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<const char*> argv { "zevrin-saver" };
        argv.insert(argv.end(), test.arguments.begin(), test.arguments.end());
        SaverOptions options;
        std::string error;
        bool accepted = ParseSaverOptions(static_cast<int>(argv.size()), argv.data(), test.environment, &options, &error);
        ASSERT_EQ(accepted, test.accepted) << error;
        if (!accepted) {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(options.target, test.target);
        EXPECT_EQ(options.window, test.window);
        EXPECT_EQ(options.texture, test.texture);
        EXPECT_EQ(options.frameRate, test.frameRate);
        EXPECT_EQ(options.showRate, test.showRate);
        EXPECT_FALSE(options.help);
        EXPECT_FALSE(options.version);
    }
}

TEST(SaverOptions, HelpAndVersionAreAskedFor)
{
    struct QuestionCase {
        const char* argument;
        bool help;
        bool version;
    };
    // clang-format off
    const QuestionCase cases[] = {
        // argument     help   version
        { "--help",     true,  false },
        { "-h",         true,  false },
        { "--version",  false, true  },
        { "-version",   false, true  },
    };
    // clang-format on
    for (const QuestionCase& test : cases) {
        SCOPED_TRACE(test.argument);
        const char* argv[] = { "zevrin-saver", test.argument };
        SaverOptions options;
        std::string error;
        ASSERT_TRUE(ParseSaverOptions(2, argv, nullptr, &options, &error)) << error;
        EXPECT_EQ(options.help, test.help);
        EXPECT_EQ(options.version, test.version);
    }
    const char* argv[] = { "zevrin-saver", "--version=1" };
    SaverOptions options;
    std::string error;
    EXPECT_FALSE(ParseSaverOptions(2, argv, nullptr, &options, &error));
}

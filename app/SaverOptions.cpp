#include "app/SaverOptions.h"

#include <cstring>

const char kSaverUsage[] = "zevrin-saver [--window-id ID | --root] [--texture FILE] [--frame-rate 1-60] [--fps] [--help] [--version]";

namespace {

constexpr uint64 kLargestWindowId = 0xFFFFFFFFu;

// A whole decimal number, or false.
bool ParseDecimal(const char* text, uint64 limit, uint64* value)
{
    if (*text == '\0')
        return false;
    uint64 result = 0;
    for (const char* c = text; *c != '\0'; c++) {
        if (*c < '0' || *c > '9')
            return false;
        result = result * 10 + static_cast<uint64>(*c - '0');
        if (result > limit)
            return false;
    }
    *value = result;
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The option's name without its one or two dashes, and its value when it
// was written --name=value.
struct Argument {
    std::string name;
    std::string inlineValue;
    bool hasInlineValue = false;
};

bool SplitArgument(const char* text, Argument* argument)
{
    if (text[0] != '-' || text[1] == '\0')
        return false;
    const char* name = text[1] == '-' ? text + 2 : text + 1;
    if (*name == '\0' || *name == '-')
        return false;
    const char* equals = std::strchr(name, '=');
    if (equals != nullptr && text[1] == '-') {
        argument->name.assign(name, static_cast<size_t>(equals - name));
        argument->inlineValue = equals + 1;
        argument->hasInlineValue = true;
    } else {
        argument->name = name;
    }
    return true;
}

} // namespace

bool ParseWindowId(const char* text, uint64* id)
{
    if (text == nullptr)
        return false;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const char* digits = text + 2;
        if (*digits == '\0')
            return false;
        uint64 result = 0;
        for (const char* c = digits; *c != '\0'; c++) {
            int digit = HexDigit(*c);
            if (digit < 0)
                return false;
            result = result * 16 + static_cast<uint64>(digit);
            if (result > kLargestWindowId)
                return false;
        }
        *id = result;
        return true;
    }
    return ParseDecimal(text, kLargestWindowId, id);
}

bool ParseSaverOptions(int argc, const char* const* argv, const char* screensaverWindow, SaverOptions* options,
    std::string* error)
{
    SaverOptions result;
    bool haveWindowId = false;
    bool root = false;
    for (int i = 1; i < argc; i++) {
        Argument argument;
        if (!SplitArgument(argv[i], &argument)) {
            *error = std::string("unknown argument ") + argv[i];
            return false;
        }
        const std::string& name = argument.name;
        bool takesValue = name == "window-id" || name == "texture" || name == "frame-rate";
        bool isFlag = name == "root" || name == "fps" || name == "help" || name == "h" || name == "version";
        if (!takesValue && !isFlag) {
            *error = std::string("unknown option ") + argv[i];
            return false;
        }
        if (isFlag && argument.hasInlineValue) {
            *error = "option --" + name + " takes no value";
            return false;
        }
        std::string value;
        if (takesValue) {
            if (argument.hasInlineValue) {
                value = argument.inlineValue;
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                *error = "option --" + name + " needs a value";
                return false;
            }
        }
        if (name == "window-id") {
            if (haveWindowId) {
                *error = "a second window id " + value;
                return false;
            }
            if (!ParseWindowId(value.c_str(), &result.window)) {
                *error = "bad window id \"" + value + "\"";
                return false;
            }
            haveWindowId = true;
        } else if (name == "texture") {
            if (value.empty()) {
                *error = "option --texture needs a file";
                return false;
            }
            result.texture = value;
        } else if (name == "frame-rate") {
            uint64 rate = 0;
            if (!ParseDecimal(value.c_str(), kSaverMaximumFrameRate, &rate) || rate < kSaverMinimumFrameRate) {
                *error = "frame rate \"" + value + "\" is not a whole number from 1 to 60";
                return false;
            }
            result.frameRate = static_cast<int32>(rate);
        } else if (name == "root") {
            root = true;
        } else if (name == "fps") {
            result.showRate = true;
        } else if (name == "version") {
            result.version = true;
        } else {
            result.help = true;
        }
    }

    if (haveWindowId) {
        result.target = SaverOptions::Target::GivenWindow;
    } else if (root && screensaverWindow != nullptr && *screensaverWindow != '\0') {
        if (!ParseWindowId(screensaverWindow, &result.window)) {
            *error = std::string("bad window id \"") + screensaverWindow + "\" in XSCREENSAVER_WINDOW";
            return false;
        }
        result.target = SaverOptions::Target::GivenWindow;
    } else if (root) {
        result.target = SaverOptions::Target::Root;
    }
    *options = result;
    return true;
}

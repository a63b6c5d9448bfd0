#include "platform/storage/detail/PanelPlaces.h"

#include "platform/kernel/Errors.h"
#include "platform/storage/detail/SmallFiles.h"
#include "platform/storage/detail/Syscalls.h"

#include <cstdlib>

namespace zevrin::panel {

namespace {

    // Settings files of a few lines; anything far larger is no such file.
    constexpr size_t kMaxSettingsSize = 1 << 20;

    std::vector<std::string> LinesOf(const std::string& path)
    {
        std::string text;
        zevrin::storage::ReadSmallFile(path, kMaxSettingsSize, &text);
        return zevrin::storage::SplitLines(text);
    }

    bool IsDirectory(const std::string& path)
    {
        struct stat status { };
        return !path.empty() && StorageSys::Stat(path.c_str(), &status) == B_OK && S_ISDIR(status.st_mode);
    }

    int HexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // The path of a file:// address, %XX decoded; empty for anything else.
    std::string PathOfFileUrl(const std::string& url)
    {
        const std::string scheme = "file://";
        if (url.compare(0, scheme.size(), scheme) != 0)
            return "";
        std::string path;
        for (size_t i = scheme.size(); i < url.size(); i++) {
            int high = -1;
            int low = -1;
            if (url[i] == '%' && i + 2 < url.size() && (high = HexValue(url[i + 1])) >= 0
                && (low = HexValue(url[i + 2])) >= 0) {
                char decoded = char(high * 16 + low);
                if (decoded == '\0')
                    return "";
                path += decoded;
                i += 2;
            } else {
                path += url[i];
            }
        }
        return path.empty() || path[0] != '/' ? "" : path;
    }

    // The value of KEY="..." in user-dirs.dirs, with $HOME replaced.
    std::string UserDirectory(const std::vector<std::string>& lines, const std::string& key, const std::string& home)
    {
        for (const std::string& line : lines) {
            if (line.compare(0, key.size() + 2, key + "=\"") != 0 || line.size() < key.size() + 3 || line.back() != '"')
                continue;
            std::string value = line.substr(key.size() + 2, line.size() - key.size() - 3);
            if (value.compare(0, 5, "$HOME") == 0)
                value = home + value.substr(5);
            return value.empty() || value[0] != '/' ? "" : value;
        }
        return "";
    }

}

std::vector<Place> FindPlaces(const std::string& home)
{
    std::vector<Place> places;
    places.push_back({ "Home", home });
    const char* configured = std::getenv("XDG_CONFIG_HOME");
    std::string config = configured != nullptr && configured[0] == '/' ? configured : home + "/.config";
    std::vector<std::string> userDirs = LinesOf(config + "/user-dirs.dirs");
    struct Known {
        const char* key;
        const char* usual;
        const char* label;
    };
    const Known known[] = {
        { "XDG_DESKTOP_DIR", "Desktop", "Desktop" },
        { "XDG_DOCUMENTS_DIR", "Documents", "Documents" },
        { "XDG_PICTURES_DIR", "Pictures", "Pictures" },
        { "XDG_DOWNLOAD_DIR", "Downloads", "Downloads" },
    };
    for (const Known& each : known) {
        std::string path = UserDirectory(userDirs, each.key, home);
        if (path.empty())
            path = home + "/" + each.usual;
        // A user folder set to the home folder itself means "none".
        if (path != home && IsDirectory(path))
            places.push_back({ each.label, path });
    }
    for (const std::string& line : LinesOf(config + "/gtk-3.0/bookmarks")) {
        size_t space = line.find(' ');
        std::string path = PathOfFileUrl(line.substr(0, space));
        if (!IsDirectory(path))
            continue;
        std::string label = space != std::string::npos ? line.substr(space + 1) : "";
        if (label.empty()) {
            size_t slash = path.rfind('/');
            label = slash == std::string::npos || slash + 1 >= path.size() ? path : path.substr(slash + 1);
        }
        places.push_back({ label, path });
    }
    return places;
}

}

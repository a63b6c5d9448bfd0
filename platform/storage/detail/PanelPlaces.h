// The places at the side of the file panel: the home folder, the user's
// folders that exist among Desktop, Documents, Pictures and Downloads (as
// $XDG_CONFIG_HOME/user-dirs.dirs names them, or their usual names), and
// the bookmarks that the desktop's other file dialogs keep in
// $XDG_CONFIG_HOME/gtk-3.0/bookmarks ("file://" ones that exist). Lines
// that cannot be read are skipped. Any thread.

#pragma once

#include <string>
#include <vector>

namespace zevrin::panel {

struct Place {
    std::string label;
    std::string path;
};

std::vector<Place> FindPlaces(const std::string& home);

}

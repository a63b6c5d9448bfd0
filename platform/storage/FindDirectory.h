// find_directory: where the system keeps its well-known directories, and
// create_directory, which makes a directory with any missing parents.
//
// The settings directories are the XDG configuration directory: the
// absolute path in $XDG_CONFIG_HOME, else ~/.config, where ~ is $HOME or,
// when that is unset or empty, the user database's home directory. A
// relative $XDG_CONFIG_HOME is ignored, as the XDG rules ask. The other
// user directories follow the same pattern with their own XDG variables.
// Both functions may be called from any thread.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <sys/types.h>

class BPath;
class BVolume;

enum directory_which : int32 {
    // $TMPDIR when set and absolute, else /tmp.
    B_SYSTEM_TEMP_DIRECTORY = 1000,
    // The settings shared by the user's programs.
    B_COMMON_SETTINGS_DIRECTORY = 2010,
    // The user's home directory.
    B_USER_DIRECTORY = 3000,
    // $XDG_CONFIG_HOME, else ~/.config.
    B_USER_SETTINGS_DIRECTORY = 3006,
    // $XDG_DATA_HOME, else ~/.local/share.
    B_USER_DATA_DIRECTORY = 3010,
    // $XDG_CACHE_HOME, else ~/.cache.
    B_USER_CACHE_DIRECTORY = 3011,
    // ~/Desktop.
    B_DESKTOP_DIRECTORY = 0,
};

// Sets *path to the directory. With create, the directory and its missing
// parents are made (mode 0700, as for the XDG directories); otherwise
// nothing on disk changes and the directory need not exist. volume is
// accepted for the interface's sake: there is one volume, the root.
// B_BAD_VALUE for an unknown directory or a null path; B_ENTRY_NOT_FOUND
// when no home directory can be found.
status_t find_directory(directory_which which, BPath* path, bool create = false, BVolume* volume = nullptr);

// Makes the directory at path and any missing parents with the given mode.
// B_OK also when the directory already exists; B_NOT_A_DIRECTORY when a
// component is another kind of entry.
status_t create_directory(const char* path, mode_t mode);

#include "platform/storage/FindDirectory.h"

#include "platform/kernel/Errors.h"
#include "platform/storage/Path.h"
#include "platform/storage/detail/Syscalls.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The value of an environment variable when it holds an absolute path.
const char* AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

status_t HomeDirectory(std::string* home)
{
    if (const char* value = AbsoluteVariable("HOME")) {
        *home = value;
        return B_OK;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    struct passwd entry;
    struct passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr
        || result->pw_dir == nullptr || result->pw_dir[0] != '/')
        return B_ENTRY_NOT_FOUND;
    *home = result->pw_dir;
    return B_OK;
}

// An XDG base directory: the variable's absolute path, else the home
// directory with the fallback appended.
status_t XdgDirectory(const char* variable, const char* fallback, std::string* directory)
{
    if (const char* value = AbsoluteVariable(variable)) {
        *directory = value;
        return B_OK;
    }
    status_t status = HomeDirectory(directory);
    if (status == B_OK && fallback != nullptr)
        *directory += fallback;
    return status;
}

status_t DirectoryFor(directory_which which, std::string* directory)
{
    switch (which) {
    case B_SYSTEM_TEMP_DIRECTORY:
        if (const char* value = AbsoluteVariable("TMPDIR"))
            *directory = value;
        else
            *directory = "/tmp";
        return B_OK;
    case B_COMMON_SETTINGS_DIRECTORY:
    case B_USER_SETTINGS_DIRECTORY:
        return XdgDirectory("XDG_CONFIG_HOME", "/.config", directory);
    case B_USER_DIRECTORY:
        return HomeDirectory(directory);
    case B_USER_DATA_DIRECTORY:
        return XdgDirectory("XDG_DATA_HOME", "/.local/share", directory);
    case B_USER_CACHE_DIRECTORY:
        return XdgDirectory("XDG_CACHE_HOME", "/.cache", directory);
    case B_DESKTOP_DIRECTORY: {
        status_t status = HomeDirectory(directory);
        if (status == B_OK)
            *directory += "/Desktop";
        return status;
    }
    }
    return B_BAD_VALUE;
}

} // namespace

status_t find_directory(directory_which which, BPath* path, bool create, BVolume*)
{
    if (path == nullptr)
        return B_BAD_VALUE;
    std::string directory;
    status_t status = DirectoryFor(which, &directory);
    if (status != B_OK)
        return status;
    if (create) {
        status = create_directory(directory.c_str(), 0700);
        if (status != B_OK)
            return status;
    }
    return path->SetTo(directory.c_str());
}

status_t create_directory(const char* path, mode_t mode)
{
    BPath whole(path);
    if (whole.InitCheck() != B_OK)
        return whole.InitCheck();
    std::string target = whole.Path();

    // Walk down from the root, making each missing component in turn.
    size_t end = 0;
    while (end != std::string::npos) {
        end = target.find('/', end + 1);
        std::string prefix = target.substr(0, end);
        struct stat info;
        status_t status = StorageSys::Stat(prefix.c_str(), &info);
        if (status == B_OK) {
            if (!S_ISDIR(info.st_mode))
                return B_NOT_A_DIRECTORY;
            continue;
        }
        if (status != B_ENTRY_NOT_FOUND)
            return status;
        status = StorageSys::MakeDirectory(prefix.c_str(), mode);
        // Another process may make the same directory at the same moment.
        if (status != B_OK && status != B_FILE_EXISTS)
            return status;
    }
    return B_OK;
}

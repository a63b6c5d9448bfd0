#include "framework/TPreferences.h"

#include "platform/kernel/Autolock.h"
#include "platform/kernel/OS.h"
#include "platform/storage/Directory.h"
#include "platform/storage/Entry.h"
#include "platform/storage/File.h"
#include "platform/storage/FindDirectory.h"
#include "platform/storage/StorageDefs.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

TPreferences* gPrefs = nullptr;

namespace {

const uint32 kPreferencesWhat = four_char_code("pref");
const char kTemporaryInfix[] = ".tmp-";

// The temporary file is named after the process, so that two instances of a
// program saving at once never write into one file. A save that is killed
// midway leaves its temporary file behind; the settings file itself is
// always either the old one or the new one.
std::string TemporaryPathFor(const char* path)
{
    return std::string(path) + kTemporaryInfix + std::to_string(getpid());
}

// The process id in a temporary file's name of the exact form
// <name>.tmp-<id>, with the id written as TemporaryPathFor writes it:
// decimal digits, no sign, no leading zero, within a team id's range.
bool TemporaryOwner(const char* entryName, const std::string& prefix, team_id* owner)
{
    if (std::strncmp(entryName, prefix.c_str(), prefix.size()) != 0)
        return false;
    const char* digits = entryName + prefix.size();
    if (digits[0] < '1' || digits[0] > '9')
        return false;
    int64 value = 0;
    for (const char* digit = digits; *digit != '\0'; digit++) {
        if (*digit < '0' || *digit > '9')
            return false;
        value = value * 10 + (*digit - '0');
        if (value > INT32_MAX)
            return false;
    }
    *owner = team_id(value);
    return true;
}

// Removes the temporary files that saves of the settings file called name
// left in directory when their process died midway. Only regular files
// whose name has the exact form, and only when no process of that id exists
// any more: the file of a save going on in another instance stays, and so
// does anything that merely looks similar. A process id that has been
// reused since keeps its stale file until that process is gone too.
void RemoveStaleTemporaries(const char* directory, const char* name)
{
    BDirectory folder(directory);
    if (folder.InitCheck() != B_OK)
        return;
    const std::string prefix = std::string(name) + kTemporaryInfix;
    const team_id self = team_id(getpid());
    std::vector<BEntry> stale;
    BEntry entry;
    while (folder.GetNextEntry(&entry, false) == B_OK) {
        char entryName[B_FILE_NAME_LENGTH];
        team_id owner = -1;
        team_info info;
        if (entry.GetName(entryName) != B_OK || !TemporaryOwner(entryName, prefix, &owner) || owner == self)
            continue;
        if (get_team_info(owner, &info) == B_BAD_TEAM_ID && entry.IsFile())
            stale.push_back(entry);
    }
    for (BEntry& each : stale)
        each.Remove();
}

} // namespace

TPreferences::TPreferences(const char* fileName)
    : BMessage(kPreferencesWhat)
    , mLock()
    , mPath()
    , mStatus(B_OK)
{
    mStatus = find_directory(B_COMMON_SETTINGS_DIRECTORY, &mPath, false, nullptr);
    if (mStatus != B_OK) {
        mPath.Unset();
        return;
    }
    // A name that cannot be appended (none, an empty or an absolute one)
    // names no settings file: nothing is read, and nothing is written at
    // exit, rather than the directory itself taken for the file.
    mStatus = fileName != nullptr && fileName[0] != '\0' ? mPath.Append(fileName, false) : B_BAD_VALUE;
    if (mStatus != B_OK) {
        mPath.Unset();
        return;
    }

    BFile file;
    mStatus = file.SetTo(mPath.Path(), B_READ_ONLY);
    if (mStatus != B_OK)
        return;
    mStatus = Unflatten(&file);
}

TPreferences::~TPreferences()
{
    Save();
}

status_t TPreferences::Save() const
{
    if (mPath.InitCheck() != B_OK)
        return B_NO_INIT;

    // A new account has no settings directory until some program writes
    // there. Saving makes it, private to the user (0700), as the XDG rules
    // ask of writers; otherwise the language chosen and every window's
    // frame would be lost at each exit. Only a missing directory is made:
    // a file in its place still saves nothing.
    // create_directory leaves an existing directory as it is and refuses
    // any other kind of entry.
    BPath settingsDirectory;
    if (mPath.GetParent(&settingsDirectory) == B_OK) {
        status_t made = create_directory(settingsDirectory.Path(), 0700);
        if (made != B_OK)
            return made;
    }

    // A settings file that is a symbolic link (into a folder of dotfiles,
    // say) stays one: the file written is the link's final target, and the
    // temporary file lies beside it, on its file system, so that the rename
    // replaces the target and not the link. A link whose target's folder is
    // missing, or a loop of links, saves nothing rather than replacing the
    // link with a file.
    BEntry target(mPath.Path(), true);
    status_t status = target.InitCheck();
    if (status != B_OK)
        return status;
    if (target.IsDirectory())
        return B_IS_A_DIRECTORY;
    BPath targetPath;
    BPath targetDirectory;
    status = target.GetPath(&targetPath);
    if (status == B_OK)
        status = targetPath.GetParent(&targetDirectory);
    if (status != B_OK)
        return status;

    RemoveStaleTemporaries(targetDirectory.Path(), targetPath.Leaf());
    // A save that took the link for the file left its temporary file
    // beside the link, named after it.
    if (targetPath != mPath) {
        BPath linkDirectory;
        if (mPath.GetParent(&linkDirectory) == B_OK)
            RemoveStaleTemporaries(linkDirectory.Path(), mPath.Leaf());
    }

    // Whatever is at the temporary path is a leftover of an earlier process
    // that had this id. It goes, and the file is made anew, so that nothing
    // planted there (a link, say) can take the write elsewhere.
    std::string temporary = TemporaryPathFor(targetPath.Path());
    BEntry entry(temporary.c_str());
    if (entry.Exists())
        entry.Remove();
    BFile file;
    status = file.SetTo(temporary.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
    if (status != B_OK)
        return status;
    // The new file takes the old one's permissions while it is still empty,
    // so that settings kept private (0600) are never readable by others,
    // not even during the save.
    struct stat old;
    if (target.GetStat(&old) == B_OK && S_ISREG(old.st_mode))
        status = file.SetPermissions(old.st_mode);
    if (status == B_OK)
        status = Flatten(&file);
    if (status == B_OK)
        status = file.Sync();
    file.Unset();

    if (status == B_OK)
        status = entry.Rename(targetPath.Path(), true);
    if (status != B_OK) {
        entry.Remove();
        return status;
    }
    // The new name is on the disk only once its directory is.
    BDirectory directory(targetDirectory.Path());
    status = directory.InitCheck();
    if (status == B_OK)
        status = directory.Sync();
    return status;
}

status_t TPreferences::InitCheck() const
{
    BAutolock lock(mLock);
    return mStatus;
}

// Every Set replaces the first value of its type or adds one, under the lock.
#define SET_VALUE(Type, ValueType)                                             \
    status_t TPreferences::Set##Type(const char* name, ValueType value)        \
    {                                                                          \
        BAutolock lock(mLock);                                                 \
        if (Has##Type(name, 0))                                                \
            return Replace##Type(name, 0, value);                              \
        return Add##Type(name, value);                                         \
    }                                                                          \
    status_t TPreferences::Get##Type(const char* name, ValueType* value) const \
    {                                                                          \
        BAutolock lock(mLock);                                                 \
        return Find##Type(name, value);                                        \
    }

SET_VALUE(Bool, bool)
SET_VALUE(Int8, int8)
SET_VALUE(Int16, int16)
SET_VALUE(Int32, int32)
SET_VALUE(Int64, int64)
SET_VALUE(Float, float)
SET_VALUE(Double, double)
SET_VALUE(Point, BPoint)
SET_VALUE(Rect, BRect)

#undef SET_VALUE

status_t TPreferences::SetString(const char* name, const char* value)
{
    BAutolock lock(mLock);
    if (HasString(name, 0))
        return ReplaceString(name, 0, value);
    return AddString(name, value);
}

status_t TPreferences::GetString(const char* name, const char** value) const
{
    BAutolock lock(mLock);
    return FindString(name, value);
}

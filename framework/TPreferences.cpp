#include "framework/TPreferences.h"

#include "platform/kernel/Autolock.h"
#include "platform/storage/Entry.h"
#include "platform/storage/File.h"
#include "platform/storage/FindDirectory.h"

#include <string>
#include <unistd.h>

TPreferences* gPrefs = nullptr;

namespace {

const uint32 kPreferencesWhat = four_char_code("pref");

// The temporary file is named after the process, so that two instances of a
// program saving at once never write into one file. A save that is killed
// midway leaves its temporary file behind; the settings file itself is
// always either the old one or the new one.
std::string TemporaryPathFor(const char* path)
{
    return std::string(path) + ".tmp-" + std::to_string(getpid());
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

    std::string temporary = TemporaryPathFor(mPath.Path());
    BFile file;
    status_t status = file.SetTo(temporary.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
    if (status != B_OK)
        return status;
    status = Flatten(&file);
    if (status == B_OK)
        status = file.Sync();
    file.Unset();

    BEntry entry(temporary.c_str());
    if (status == B_OK)
        status = entry.Rename(mPath.Path(), true);
    if (status != B_OK)
        entry.Remove();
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

// TPreferences: the program's settings store. Settings are named, typed
// fields of the store, which is itself a message; the settings file in the
// common settings directory holds nothing but that message, flattened.
//
// The file is read once, by the constructor, and written once, by the
// destructor. Writing goes to a temporary file beside it, which is flushed
// to the disk and then renamed over the old file, so a crash, a kill or a
// full disk during the save leaves the previous settings file whole. A
// settings file that is a symbolic link stays one (its target is
// replaced), the new file keeps the old one's permissions, and temporary
// files left by saves of processes that no longer exist are removed.
//
// There is one store per process, created and destroyed by the application
// object and published in gPrefs. Every Set, Get and InitCheck holds the
// store's own lock, so any thread may call them; the constructor and
// destructor run on the main thread while no other thread uses the store. A
// string from GetString points into the store and stays valid only until
// that name is set again or the store is destroyed.

#pragma once

#include "platform/app/Message.h"
#include "platform/kernel/Locker.h"
#include "platform/storage/Path.h"

class TPreferences : public BMessage {
public:
    // Loads fileName from the common settings directory; InitCheck tells
    // how that went.
    explicit TPreferences(const char* fileName);
    // Saves the store, when the settings directory was found; a settings
    // directory that does not exist yet is made first (mode 0700).
    ~TPreferences() override;

    TPreferences(const TPreferences&) = delete;
    TPreferences& operator=(const TPreferences&) = delete;

    // B_OK when the settings file was found and read, else the status of the
    // first failure (no settings directory, no file, damaged content).
    status_t InitCheck() const;

    // Each Set replaces the first value of the field of that name and type,
    // or adds one; each Get finds the first value. Both return the
    // message's status unchanged.
    status_t SetBool(const char* name, bool value);
    status_t SetInt8(const char* name, int8 value);
    status_t SetInt16(const char* name, int16 value);
    status_t SetInt32(const char* name, int32 value);
    status_t SetInt64(const char* name, int64 value);
    status_t SetFloat(const char* name, float value);
    status_t SetDouble(const char* name, double value);
    status_t SetString(const char* name, const char* value);
    status_t SetPoint(const char* name, BPoint value);
    status_t SetRect(const char* name, BRect value);

    status_t GetBool(const char* name, bool* value) const;
    status_t GetInt8(const char* name, int8* value) const;
    status_t GetInt16(const char* name, int16* value) const;
    status_t GetInt32(const char* name, int32* value) const;
    status_t GetInt64(const char* name, int64* value) const;
    status_t GetFloat(const char* name, float* value) const;
    status_t GetDouble(const char* name, double* value) const;
    status_t GetString(const char* name, const char** value) const;
    status_t GetPoint(const char* name, BPoint* value) const;
    status_t GetRect(const char* name, BRect* value) const;

private:
    // Writes the store to the settings file through a temporary file; the
    // old file is replaced only once the new one is complete on the disk.
    status_t Save() const;

    mutable BLocker mLock;
    BPath mPath;
    status_t mStatus;
};

// The process's store; null until the application object sets it.
extern TPreferences* gPrefs;

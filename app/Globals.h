// The program's identity: its name, its application signature and the
// name of its settings file. Constant, set before main runs.

#pragma once

extern const char* const gAppName;
extern const char* const gAppSig;
extern const char* const gPrefsFile;

// Ids of the program's texts in the strings file.
enum : int {
    kNoticeStringId = 1,
};

#include "app/Globals.h"

const char* const gAppName = "Zevrin";
const char* const gAppSig = "application/x-vnd.qd_zevrin";
const char* const gPrefsFile = "Zevrin_settings";

#include "app/Zevrin.h"

#include "app/Globals.h"
#include "app/ZevrinWnd.h"
#include "platform/interface/Alert.h"

Zevrin::Zevrin()
    : TApplication(gAppSig, gPrefsFile)
{
}

Zevrin::~Zevrin() = default;

void Zevrin::ReadyToRun()
{
    // The window shows itself and belongs to the platform from then on.
    new ZevrinWnd();
}

void Zevrin::AboutRequested()
{
    MString text("Zevrin " ZEVRIN_SHORT_VERSION " ");
    text += GetString(kNoticeStringId).GetBuffer();
    BAlert* alert = new BAlert(gAppName, text.GetBuffer(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
    alert->Go();
}

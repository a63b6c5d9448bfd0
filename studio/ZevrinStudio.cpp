#include "studio/ZevrinStudio.h"

#include "studio/StudioDefs.h"
#include "studio/StudioWindow.h"

ZevrinStudio::ZevrinStudio()
    : TApplication(kStudioSignature, kStudioSettingsFile)
{
}

ZevrinStudio::~ZevrinStudio() = default;

void ZevrinStudio::ReadyToRun()
{
    // The window shows itself and belongs to the platform from then on.
    new StudioWindow();
}

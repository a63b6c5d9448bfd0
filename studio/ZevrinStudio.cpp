#include "studio/ZevrinStudio.h"

#include "studio/StudioDefs.h"
#include "studio/StudioText.h"
#include "studio/StudioWindow.h"
#include "studio/engine/RecipeFile.h"

ZevrinStudio::ZevrinStudio()
    : TApplication(kStudioSignature, kStudioSettingsFile)
{
}

ZevrinStudio::~ZevrinStudio() = default;

void ZevrinStudio::ReadyToRun()
{
    // Recipes are documents of their own type, described in the user's
    // language and shown with the program's recipe icon.
    RegisterIcon(kRecipeMimeType, StudioText(kRecipeTypeDescription).GetBuffer());
    // Shown, the window belongs to the platform.
    (new StudioWindow())->Show();
}

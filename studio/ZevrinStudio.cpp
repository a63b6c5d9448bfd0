#include "studio/ZevrinStudio.h"

#include "platform/app/Message.h"
#include "studio/StudioDefs.h"
#include "studio/StudioText.h"
#include "studio/StudioWindow.h"
#include "studio/engine/RecipeFile.h"

ZevrinStudio::ZevrinStudio(const char* recipe)
    : TApplication(kStudioSignature, kStudioSettingsFile)
    , mRecipe(recipe != nullptr ? recipe : "")
{
}

ZevrinStudio::~ZevrinStudio() = default;

void ZevrinStudio::ReadyToRun()
{
    // Recipes are documents of their own type, described in the user's
    // language and shown with the program's recipe icon.
    RegisterIcon(kRecipeMimeType, StudioText(kRecipeTypeDescription).GetBuffer());
    // Shown, the window belongs to the platform. A recipe that cannot be
    // opened says so in an alert over it, as File > Open Recipe would.
    StudioWindow* window = new StudioWindow();
    window->Show();
    if (!mRecipe.empty()) {
        BMessage open(kOpenRecipePath);
        open.AddString("path", mRecipe.c_str());
        window->PostMessage(&open);
    }
}

// Feeds arbitrary bytes to the studio's recipe file reader. A recipe that
// reads must be within its limits and come back equal through its archive;
// a failed read must leave the caller's recipe untouched.

#include "platform/app/Message.h"
#include "studio/engine/RecipeFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StudioRecipe held;
    held.seed = 12345;
    StudioRecipe recipe = held;
    MString field;
    if (ReadRecipeBytes(data, size, &recipe, &field) != RecipeError::None) {
        if (!(recipe == held))
            std::abort();
        return 0;
    }
    if (CheckRecipe(recipe) != RecipeError::None)
        std::abort();
    BMessage archive;
    StudioRecipe again;
    if (ArchiveRecipe(recipe, &archive) != B_OK || UnarchiveRecipe(archive, &again) != RecipeError::None || !(again == recipe))
        std::abort();
    return 0;
}

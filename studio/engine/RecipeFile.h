// Recipe files: one flattened recipe message (see StudioRecipe.h) in a file
// of its own type. Saving never loses what was saved before; loading never
// changes the caller's recipe unless the whole file is good.
//
// Both functions keep no state and may be called from any thread; two saves
// to the same path at once leave one of the two recipes, whole.

#pragma once

#include "studio/engine/StudioRecipe.h"

// The file type of recipes.
extern const char kRecipeMimeType[]; // "application/x-zevrin-recipe"
// The ending of recipe files' names, by which the desktop knows their type.
extern const char kRecipeExtension[]; // ".zrecipe"

// The largest recipe file read, in bytes; a real one takes well under 10 KB.
constexpr int32 kRecipeMaxFileSize = 64 * 1024;

// Writes the flattened recipe to a temporary file beside path (beside the
// file a symbolic link at path points to), flushes it to disk and renames
// it over path, so a failed save leaves the earlier file as it was; then
// gives path the type kRecipeMimeType. An existing file's permissions are
// kept, and one that cannot be opened for writing is not replaced.
// OutOfRange (nothing written) for a recipe outside its limits, WriteFailed
// when any step fails.
RecipeError SaveRecipeFile(const char* path, const StudioRecipe& recipe);

// Reads a recipe file into *out, which is changed only on None. The type
// is checked first: a file of another type gives NotARecipe; a file with no
// type at all (copied by a tool that drops file attributes, or kept on a
// disk without them) is taken by its content. Then: Unreadable when it
// cannot be opened or read; Damaged when it is larger than
// kRecipeMaxFileSize, is not exactly one flattened message, or has missing
// or mistyped fields; NewerVersion, OutOfRange (with *badField) as
// UnarchiveRecipe gives them.
RecipeError LoadRecipeFile(const char* path, StudioRecipe* out, MString* badField = nullptr);

// Reads the bytes of a recipe file (exactly one flattened recipe message,
// at most kRecipeMaxFileSize bytes) into *out, which is changed only on
// None: Damaged for anything else, or as UnarchiveRecipe gives.
RecipeError ReadRecipeBytes(const void* bytes, size_t size, StudioRecipe* out, MString* badField = nullptr);

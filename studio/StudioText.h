// StudioText: the studio's texts from the application's string table, with
// numbered places filled in. A text marks its places "^1" to "^9"; each is
// replaced by that argument, so translations may put them in any order. The
// strings file is data the user may edit: its texts are never used as
// printf formats.
//
// Any thread once the string table is loaded (it does not change then).

#pragma once

#include "foundation/MString.h"

#include <initializer_list>

// The text of id with its places filled; a place without an argument, and
// "^" before anything but 1 to 9, stay as written.
MString StudioText(int32 id, std::initializer_list<MString> arguments = {});
// The same for a text given directly.
MString FillPlaces(const char* text, std::initializer_list<MString> arguments);
// A whole number as text.
MString NumberText(int64 value);

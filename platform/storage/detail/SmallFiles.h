// Small files the storage kit keeps for itself or reads from the desktop
// (settings, bookmarks, the MIME database's tables): read whole, and
// written whole or not at all, so a reader never sees half of one. Any
// thread may call these.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <functional>
#include <string>
#include <vector>

class BFile;

namespace zevrin::storage {

// The whole content of the file at path, when it can be read and holds at
// most maxSize bytes; false otherwise, with *content empty.
bool ReadSmallFile(const std::string& path, size_t maxSize, std::string* content);

// Replaces the file at path with what write puts into a new file: written
// under a temporary name beside it, then renamed over it, so the old
// content stays whole until the new one is complete. write's failure, or
// the rename's, is passed on and leaves the old file as it was.
status_t ReplaceFile(const std::string& path, const std::function<status_t(BFile&)>& write);

// The lines of a text, without their line ends ("\n" or "\r\n"); a last
// line without one counts too.
std::vector<std::string> SplitLines(const std::string& text);

}

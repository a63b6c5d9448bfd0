// The MIME database's file-name tables (globs2 and the older globs): any
// bytes make a table, or none, and every lookup in it ends.

#include "platform/storage/detail/MimeDatabase.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    static const char* const kNames[] = { "a.txt", "Archive.TAR.GZ", "Makefile", "libz.so.1", "README",
        ".hidden", "\xC3\xA9.one", "x", "" };
    for (bool version2 : { true, false }) {
        auto table = zevrin::mime::GlobTable::FromText(text, version2);
        for (const char* name : kNames)
            table->TypeOf(name);
        // The table's own lines as names: each pattern meets itself.
        size_t start = 0;
        for (int lines = 0; start < text.size() && lines < 64; lines++) {
            size_t end = text.find('\n', start);
            std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            size_t colon = line.rfind(':');
            table->TypeOf(colon == std::string::npos ? line : line.substr(colon + 1));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    return 0;
}

// zevrin_rc: writes the resources described in a text file into an
// executable (or any file), replacing the resources it carried before.
//
//   zevrin_rc DESCRIPTION TARGET
//
// One resource a line; '#' starts a comment. Each line is a type code of
// four characters, an id, a quoted name and a content:
//
//   MIMS 1 "SYS:APP_SIG"     string "application/x-vnd.example"
//   APPF 1 "SYS:APP_FLAGS"   uint32 0x00000004
//   ICON 101 "SYS:L:STD_ICON" file "icons/large.cmap8"
//   MSGG 1 "SYS:FILE_TYPES"  message
//   APPV 1 "SYS:APP_VERSION" version 1 0 0 5 0 "Short text" "Long text"
//
// string stores the text and a terminating zero; uint32 four bytes,
// little-endian; file the bytes of a file (relative to the description's
// folder); message a flattened empty message; version a version record
// stored twice (the application's and the system's version).

#include "platform/app/DataIO.h"
#include "platform/app/Message.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/AppFileInfo.h"
#include "platform/storage/Resources.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Reader {
    std::string line;
    size_t position = 0;

    void SkipSpace()
    {
        while (position < line.size() && (line[position] == ' ' || line[position] == '\t'))
            position++;
    }

    bool AtEnd()
    {
        SkipSpace();
        return position >= line.size() || line[position] == '#';
    }

    bool Word(std::string* out)
    {
        SkipSpace();
        size_t start = position;
        while (position < line.size() && line[position] != ' ' && line[position] != '\t')
            position++;
        *out = line.substr(start, position - start);
        return !out->empty();
    }

    bool Quoted(std::string* out)
    {
        SkipSpace();
        if (position >= line.size() || line[position] != '"')
            return false;
        size_t end = line.find('"', position + 1);
        if (end == std::string::npos)
            return false;
        *out = line.substr(position + 1, end - position - 1);
        position = end + 1;
        return true;
    }

    bool Number(uint32* out)
    {
        std::string word;
        if (!Word(&word))
            return false;
        errno = 0;
        char* end = nullptr;
        long long value = std::strtoll(word.c_str(), &end, 0);
        if (errno != 0 || *end != '\0' || value < INT32_MIN || value > UINT32_MAX)
            return false;
        *out = uint32(value);
        return true;
    }
};

void AppendU32(std::vector<uint8>* out, uint32 value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out->push_back(uint8(value >> shift));
}

bool ReadWholeFile(const std::string& path, std::vector<uint8>* out)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    out->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

bool VersionRecord(Reader& reader, std::vector<uint8>* out)
{
    version_info info {};
    uint32 fields[5];
    for (uint32& field : fields) {
        if (!reader.Number(&field))
            return false;
    }
    std::string shortInfo;
    std::string longInfo;
    if (!reader.Quoted(&shortInfo) || !reader.Quoted(&longInfo))
        return false;
    if (shortInfo.size() >= sizeof(info.short_info) || longInfo.size() >= sizeof(info.long_info))
        return false;
    info.major = fields[0];
    info.middle = fields[1];
    info.minor = fields[2];
    info.variety = fields[3];
    info.internal = fields[4];
    std::memcpy(info.short_info, shortInfo.data(), shortInfo.size());
    std::memcpy(info.long_info, longInfo.data(), longInfo.size());
    std::vector<uint8> record;
    EncodeVersionInfo(info, &record);
    // The application's version, then the system's.
    out->insert(out->end(), record.begin(), record.end());
    out->insert(out->end(), record.begin(), record.end());
    return true;
}

bool Content(Reader& reader, const std::string& baseDir, std::vector<uint8>* out)
{
    std::string kind;
    if (!reader.Word(&kind))
        return false;
    if (kind == "string") {
        std::string text;
        if (!reader.Quoted(&text))
            return false;
        out->assign(text.begin(), text.end());
        out->push_back(0);
        return true;
    }
    if (kind == "uint32") {
        uint32 value;
        if (!reader.Number(&value))
            return false;
        AppendU32(out, value);
        return true;
    }
    if (kind == "file") {
        std::string path;
        if (!reader.Quoted(&path))
            return false;
        if (!path.empty() && path[0] != '/')
            path = baseDir + "/" + path;
        return ReadWholeFile(path, out);
    }
    if (kind == "message") {
        BMessage message;
        BMallocIO stream;
        if (message.Flatten(&stream) != B_OK)
            return false;
        const uint8* bytes = static_cast<const uint8*>(stream.Buffer());
        out->assign(bytes, bytes + stream.BufferLength());
        return true;
    }
    if (kind == "version")
        return VersionRecord(reader, out);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zevrin_rc DESCRIPTION TARGET\n");
        return 2;
    }
    std::string descriptionPath = argv[1];
    std::string baseDir = ".";
    size_t slash = descriptionPath.rfind('/');
    if (slash != std::string::npos)
        baseDir = descriptionPath.substr(0, slash);

    std::ifstream description(descriptionPath);
    if (!description) {
        std::fprintf(stderr, "zevrin_rc: cannot read %s\n", argv[1]);
        return 1;
    }
    BResources resources(argv[2], true);
    if (resources.InitCheck() != B_OK) {
        std::fprintf(stderr, "zevrin_rc: cannot open %s\n", argv[2]);
        return 1;
    }

    Reader reader;
    int lineNumber = 0;
    while (std::getline(description, reader.line)) {
        lineNumber++;
        reader.position = 0;
        if (reader.AtEnd())
            continue;
        std::string typeWord;
        uint32 id;
        std::string name;
        std::vector<uint8> data;
        if (!reader.Word(&typeWord) || typeWord.size() != 4 || !reader.Number(&id) || !reader.Quoted(&name)
            || !Content(reader, baseDir, &data) || !reader.AtEnd()) {
            std::fprintf(stderr, "%s:%d: cannot read this resource line\n", argv[1], lineNumber);
            return 1;
        }
        uint32 type = uint32(uchar(typeWord[0])) << 24 | uint32(uchar(typeWord[1])) << 16
            | uint32(uchar(typeWord[2])) << 8 | uint32(uchar(typeWord[3]));
        if (resources.AddResource(type, int32(id), data.data(), data.size(), name.c_str()) != B_OK) {
            std::fprintf(stderr, "%s:%d: resource too large\n", argv[1], lineNumber);
            return 1;
        }
    }
    if (resources.Sync() != B_OK) {
        std::fprintf(stderr, "zevrin_rc: cannot write the resources into %s\n", argv[2]);
        return 1;
    }
    return 0;
}

// entry_ref: an owned absolute path and its leaf.

#include "platform/storage/EntryRef.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The working directory, or an empty string when it cannot be read.
std::string WorkingDirectory()
{
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

char* Duplicate(const char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(length));
    if (copy != nullptr)
        std::memcpy(copy, text, length);
    return copy;
}

const char* LeafOf(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr || slash[1] == '\0')
        return path;
    return slash + 1;
}

}

entry_ref::entry_ref()
    : name(nullptr)
    , mPath(nullptr)
{
}

entry_ref::entry_ref(const char* path)
    : entry_ref()
{
    set_path(path);
}

entry_ref::entry_ref(const entry_ref& other)
    : name(nullptr)
    , mPath(Duplicate(other.mPath))
{
    name = LeafOf(mPath);
}

entry_ref& entry_ref::operator=(const entry_ref& other)
{
    if (this == &other)
        return *this;
    char* copy = Duplicate(other.mPath);
    if (other.mPath != nullptr && copy == nullptr)
        return *this;
    std::free(mPath);
    mPath = copy;
    name = LeafOf(mPath);
    return *this;
}

entry_ref::~entry_ref()
{
    std::free(mPath);
}

status_t entry_ref::set_path(const char* path)
{
    if (path == nullptr || path[0] == '\0') {
        std::free(mPath);
        mPath = nullptr;
        name = nullptr;
        return B_OK;
    }
    std::string absolute;
    if (path[0] != '/') {
        absolute = WorkingDirectory();
        if (absolute.empty())
            return B_ENTRY_NOT_FOUND;
        absolute += '/';
    }
    absolute += path;

    // Drop repeated and trailing slashes; keep the root's own.
    std::string clean;
    clean.reserve(absolute.size());
    for (char c : absolute) {
        if (c == '/' && !clean.empty() && clean.back() == '/')
            continue;
        clean += c;
    }
    if (clean.size() > 1 && clean.back() == '/')
        clean.pop_back();

    char* copy = Duplicate(clean.c_str());
    if (copy == nullptr)
        return B_NO_MEMORY;
    std::free(mPath);
    mPath = copy;
    name = LeafOf(mPath);
    return B_OK;
}

bool entry_ref::operator==(const entry_ref& other) const
{
    if (mPath == nullptr || other.mPath == nullptr)
        return mPath == other.mPath;
    return std::strcmp(mPath, other.mPath) == 0;
}

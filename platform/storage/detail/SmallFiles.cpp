#include "platform/storage/detail/SmallFiles.h"

#include "platform/kernel/Errors.h"
#include "platform/storage/File.h"
#include "platform/storage/detail/Syscalls.h"

#include <atomic>
#include <unistd.h>

namespace zevrin::storage {

bool ReadSmallFile(const std::string& path, size_t maxSize, std::string* content)
{
    content->clear();
    BFile file(path.c_str(), B_READ_ONLY);
    off_t size = 0;
    if (file.InitCheck() != B_OK || file.GetSize(&size) != B_OK || size < 0 || uint64(size) > maxSize)
        return false;
    content->assign(size_t(size), '\0');
    ssize_t got = file.ReadAt(0, content->data(), content->size());
    if (got < 0) {
        content->clear();
        return false;
    }
    content->resize(size_t(got));
    return true;
}

status_t ReplaceFile(const std::string& path, const std::function<status_t(BFile&)>& write)
{
    static std::atomic<uint32> sCounter { 0 };
    std::string temporary = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(sCounter++);
    status_t status;
    {
        BFile file(temporary.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
        status = file.InitCheck();
        if (status != B_OK)
            return status;
        status = write(file);
    }
    if (status == B_OK)
        status = StorageSys::Rename(temporary.c_str(), path.c_str(), false);
    if (status != B_OK)
        StorageSys::Unlink(temporary.c_str());
    return status;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        size_t length = end - start;
        if (length > 0 && text[end - 1] == '\r')
            length--;
        lines.push_back(text.substr(start, length));
        start = end + 1;
    }
    return lines;
}

}

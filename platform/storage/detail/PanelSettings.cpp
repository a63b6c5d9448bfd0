#include "platform/storage/detail/PanelSettings.h"

#include "platform/app/DataIO.h"
#include "platform/app/Message.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/File.h"
#include "platform/storage/FindDirectory.h"
#include "platform/storage/Path.h"
#include "platform/storage/detail/SmallFiles.h"

#include <cmath>
#include <string>

namespace zevrin::panel {

namespace {

    constexpr uint32 kSizeWhat = four_char_code("fpSz");
    // A few dozen bytes when whole; anything larger is not ours.
    constexpr size_t kMaxFileSize = 4096;
    // No screen is this large: a size beyond it is damage, not a choice.
    constexpr float kLargestSide = 1 << 16;

    // The folder and the file; empty when there is no home to keep them in.
    bool SettingsPaths(std::string* folder, std::string* file)
    {
        BPath config;
        if (find_directory(B_USER_SETTINGS_DIRECTORY, &config) != B_OK || config.Path() == nullptr)
            return false;
        *folder = std::string(config.Path()) + "/zevrin";
        *file = *folder + "/file-panel";
        return true;
    }

    bool Usable(float side)
    {
        return std::isfinite(side) && side > 0 && side <= kLargestSide;
    }

}

bool LoadSize(PanelSize* size)
{
    std::string folder;
    std::string path;
    std::string bytes;
    if (!SettingsPaths(&folder, &path) || !storage::ReadSmallFile(path, kMaxFileSize, &bytes))
        return false;
    BMemoryIO stream(bytes.data(), bytes.size());
    BMessage message;
    float width = 0;
    float height = 0;
    if (message.Unflatten(&stream) != B_OK || message.what != kSizeWhat || message.FindFloat("width", &width) != B_OK
        || message.FindFloat("height", &height) != B_OK || !Usable(width) || !Usable(height))
        return false;
    *size = { width, height };
    return true;
}

status_t StoreSize(PanelSize size)
{
    if (!Usable(size.width) || !Usable(size.height))
        return B_BAD_VALUE;
    std::string folder;
    std::string path;
    if (!SettingsPaths(&folder, &path))
        return B_ENTRY_NOT_FOUND;
    status_t status = create_directory(folder.c_str(), 0700);
    if (status != B_OK)
        return status;
    BMessage message(kSizeWhat);
    message.AddFloat("width", size.width);
    message.AddFloat("height", size.height);
    return storage::ReplaceFile(path, [&](BFile& file) { return message.Flatten(&file); });
}

}

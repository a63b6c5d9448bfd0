// The built program carries the version of the root CMakeLists.txt in its
// resources, the same one its about box and the packages show.

#include "platform/storage/AppFileInfo.h"
#include "platform/storage/File.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(ZevrinResources, VersionRecordIsTheProjectVersion)
{
    std::string path = std::string(ZEVRIN_BINARY_ROOT) + "/bin/Zevrin";
    BFile file(path.c_str(), B_READ_ONLY);
    ASSERT_EQ(file.InitCheck(), B_OK) << path;
    BAppFileInfo info(&file);
    ASSERT_EQ(info.InitCheck(), B_OK) << path;
    version_info version {};
    ASSERT_EQ(info.GetVersionInfo(&version, B_APP_VERSION_KIND), B_OK) << path;

    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%u.%u.%u", unsigned(version.major), unsigned(version.middle),
        unsigned(version.minor));
    EXPECT_STREQ(numbers, ZEVRIN_VERSION);
    EXPECT_EQ(version.variety, uint32(B_FINAL_VERSION));
    EXPECT_STREQ(version.short_info, "Zevrin " ZEVRIN_SHORT_VERSION);
    EXPECT_EQ(std::string(version.long_info).rfind(ZEVRIN_SHORT_VERSION " ", 0), 0u)
        << "long text: " << version.long_info;
}

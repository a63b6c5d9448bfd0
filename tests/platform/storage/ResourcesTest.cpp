#include "platform/storage/Resources.h"
#include "platform/interface/Bitmap.h"
#include "platform/kernel/Errors.h"
#include "platform/kernel/TypeConstants.h"
#include "platform/storage/AppFileInfo.h"
#include "platform/storage/File.h"
#include "platform/storage/StorageDefs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zevrin-resources-XXXXXX";
        int fd = mkstemp(pattern);
        ASSERT_GE(fd, 0);
        close(fd);
        mPath = pattern;
        WriteBytes(kContent);
    }
    void TearDown() override { std::remove(mPath.c_str()); }

    void WriteBytes(const std::string& bytes)
    {
        std::ofstream out(mPath, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string ReadBytes()
    {
        std::ifstream in(mPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static constexpr const char* kContent = "\x7f"
                                            "ELF pretend executable bytes";
    std::string mPath;
};

TEST_F(ResourcesTest, RoundTripKeepsTheFileContent)
{
    {
        BResources resources(mPath.c_str());
        ASSERT_EQ(resources.InitCheck(), B_OK);
        EXPECT_EQ(resources.CountResources(), 0);
        const char signature[] = "application/x-vnd.test";
        ASSERT_EQ(resources.AddResource(four_char_code("MIMS"), 1, signature, sizeof(signature), "SYS:APP_SIG"), B_OK);
        ASSERT_EQ(resources.AddResource(four_char_code("RAWT"), -7, nullptr, 0, nullptr), B_OK);
        ASSERT_EQ(resources.Sync(), B_OK);
    }
    std::string bytes = ReadBytes();
    ASSERT_GT(bytes.size(), std::strlen(kContent));
    EXPECT_EQ(bytes.substr(0, std::strlen(kContent)), kContent);

    BResources again(mPath.c_str());
    ASSERT_EQ(again.InitCheck(), B_OK);
    ASSERT_EQ(again.CountResources(), 2);
    size_t size = 0;
    const char* text = static_cast<const char*>(again.LoadResource(four_char_code("MIMS"), "SYS:APP_SIG", &size));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(size, sizeof("application/x-vnd.test"));
    EXPECT_STREQ(text, "application/x-vnd.test");
    EXPECT_NE(again.LoadResource(four_char_code("RAWT"), -7, &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(again.LoadResource(four_char_code("RAWT"), 8, &size), nullptr);
}

TEST_F(ResourcesTest, SyncReplacesTheEarlierBlock)
{
    for (int round = 0; round < 3; round++) {
        BResources resources(mPath.c_str(), true);
        ASSERT_EQ(resources.InitCheck(), B_OK);
        std::string data(size_t(100 * (3 - round)), char('a' + round));
        ASSERT_EQ(resources.AddResource(four_char_code("RAWT"), 1, data.data(), data.size(), "blob"), B_OK);
        ASSERT_EQ(resources.Sync(), B_OK);
    }
    BResources resources(mPath.c_str());
    ASSERT_EQ(resources.CountResources(), 1);
    size_t size = 0;
    const char* data = static_cast<const char*>(resources.LoadResource(four_char_code("RAWT"), 1, &size));
    ASSERT_EQ(size, 100u);
    EXPECT_EQ(data[0], 'c');
    // Content, one 100-byte resource, its index entry and the trailer.
    EXPECT_EQ(ReadBytes().size(), std::strlen(kContent) + 100 + 18 + 4 + 32);
}

TEST_F(ResourcesTest, DamagedBlocksAreRefusedCleanly)
{
    {
        BResources resources(mPath.c_str());
        const char data[] = "0123456789";
        ASSERT_EQ(resources.AddResource(four_char_code("RAWT"), 1, data, sizeof(data), "digits"), B_OK);
        ASSERT_EQ(resources.Sync(), B_OK);
    }
    const std::string good = ReadBytes();
    const size_t trailer = good.size() - 32;
    struct Case {
        const char* name;
        size_t offset;
        char value;
    };
    // clang-format off
    const Case cases[] = {
        { "version",          trailer + 8,  2 },
        { "count too large",  trailer + 12, 100 },
        { "index offset",     trailer + 16, 120 },
        { "index size",       trailer + 20, 90 },
        { "block size",       trailer + 27, 0x7f },
        { "data offset",      trailer - 18 - 6 + 8, 60 },
        { "data size",        trailer - 18 - 6 + 12, 90 },
        { "name length",      trailer - 18 - 6 + 16, 40 },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = good;
        bad[c.offset] = c.value;
        WriteBytes(bad);
        BResources resources(mPath.c_str());
        EXPECT_EQ(resources.InitCheck(), B_BAD_DATA);
        EXPECT_EQ(resources.CountResources(), 0);
    }
    // Every truncation reads as a file with no resources or a damaged one.
    for (size_t length = 0; length < good.size(); length++) {
        WriteBytes(good.substr(0, length));
        BResources resources(mPath.c_str());
        EXPECT_TRUE(resources.InitCheck() == B_OK || resources.InitCheck() == B_BAD_DATA) << length;
        EXPECT_EQ(resources.CountResources(), 0) << length;
    }
}

TEST_F(ResourcesTest, ABlockNamingOneResourceTwiceIsDamaged)
{
    {
        BResources resources(mPath.c_str());
        ASSERT_EQ(resources.AddResource(four_char_code("RAWT"), 1, "a", 1, "first"), B_OK);
        ASSERT_EQ(resources.AddResource(four_char_code("RAWT"), 2, "bc", 2, "other"), B_OK);
        ASSERT_EQ(resources.Sync(), B_OK);
    }
    std::string bytes = ReadBytes();
    // The second index entry starts after the first (18 bytes and its
    // 5-byte name); its id follows its type.
    size_t secondEntry = bytes.size() - 32 - (18 + 5);
    ASSERT_EQ(bytes[secondEntry + 4], 2);
    bytes[secondEntry + 4] = 1;
    WriteBytes(bytes);
    BResources damaged(mPath.c_str());
    EXPECT_EQ(damaged.InitCheck(), B_BAD_DATA);

    // The input the fuzzer found, which names a version record twice.
    std::ifstream fixture(ZEVRIN_TEST_INPUTS "/resources-type-and-id-twice.bin", std::ios::binary);
    ASSERT_TRUE(fixture);
    WriteBytes(std::string(std::istreambuf_iterator<char>(fixture), std::istreambuf_iterator<char>()));
    BResources found(mPath.c_str());
    EXPECT_EQ(found.InitCheck(), B_BAD_DATA);
}

TEST_F(ResourcesTest, AppFileInfoReadsTheProgramsRecords)
{
    {
        BResources resources(mPath.c_str());
        const char signature[] = "application/x-vnd.qd_zevrin";
        uint8 flags[4] = { 4, 0, 0, 0 };
        version_info info {};
        info.major = 1;
        info.variety = B_FINAL_VERSION;
        std::strcpy(info.short_info, "Zevrin 1.0");
        std::strcpy(info.long_info, "1.0 notice");
        std::vector<uint8> record;
        EncodeVersionInfo(info, &record);
        EXPECT_EQ(record.size(), kVersionInfoSize);
        info.internal = 9;
        std::vector<uint8> system;
        EncodeVersionInfo(info, &system);
        record.insert(record.end(), system.begin(), system.end());
        std::vector<uint8> icon(32 * 32);
        for (size_t i = 0; i < icon.size(); i++)
            icon[i] = uint8(i);
        ASSERT_EQ(resources.AddResource(four_char_code("MIMS"), 1, signature, sizeof(signature), "SYS:APP_SIG"), B_OK);
        ASSERT_EQ(resources.AddResource(four_char_code("APPF"), 1, flags, 4, "SYS:APP_FLAGS"), B_OK);
        ASSERT_EQ(resources.AddResource(four_char_code("APPV"), 1, record.data(), record.size(), "SYS:APP_VERSION"), B_OK);
        ASSERT_EQ(resources.AddResource(four_char_code("ICON"), 101, icon.data(), icon.size(), "SYS:L:STD_ICON"), B_OK);
        // Icons for a document type, under any id; the mini one is cut short.
        std::vector<uint8> document(32 * 32, 7);
        ASSERT_EQ(resources.AddResource(four_char_code("ICON"), 7, document.data(), document.size(),
                      "SYS:L:image/x-zevrin-doc"),
            B_OK);
        ASSERT_EQ(resources.AddResource(four_char_code("MICN"), 8, document.data(), 16 * 15, "SYS:M:image/x-zevrin-doc"),
            B_OK);
        ASSERT_EQ(resources.Sync(), B_OK);
    }
    BFile file(mPath.c_str(), B_READ_ONLY);
    BAppFileInfo info(&file);
    ASSERT_EQ(info.InitCheck(), B_OK);
    char signature[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(info.GetSignature(signature), B_OK);
    EXPECT_STREQ(signature, "application/x-vnd.qd_zevrin");
    uint32 flags = 0;
    ASSERT_EQ(info.GetAppFlags(&flags), B_OK);
    EXPECT_EQ(flags, uint32(B_SINGLE_LAUNCH | B_BACKGROUND_APP));
    version_info version {};
    ASSERT_EQ(info.GetVersionInfo(&version, B_APP_VERSION_KIND), B_OK);
    EXPECT_EQ(version.major, 1u);
    EXPECT_EQ(version.internal, 0u);
    EXPECT_STREQ(version.short_info, "Zevrin 1.0");
    ASSERT_EQ(info.GetVersionInfo(&version, B_SYSTEM_VERSION_KIND), B_OK);
    EXPECT_EQ(version.internal, 9u);

    BBitmap large(BRect(0, 0, 31, 31), B_CMAP8);
    ASSERT_EQ(info.GetIcon(&large, B_LARGE_ICON), B_OK);
    const uint8* bits = static_cast<const uint8*>(large.Bits());
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(bits[large.BytesPerRow() * 2 + 5], uint8(2 * 32 + 5));
    EXPECT_EQ(info.GetIconForType("application/x-vnd.qd_zevrin", &large, B_LARGE_ICON), B_OK);
    EXPECT_EQ(bits[large.BytesPerRow() * 2 + 5], uint8(2 * 32 + 5)) << "the program's own icon";
    EXPECT_EQ(info.GetIconForType("text/plain", &large, B_LARGE_ICON), B_NAME_NOT_FOUND);
    ASSERT_EQ(info.GetIconForType("image/x-zevrin-doc", &large, B_LARGE_ICON), B_OK);
    EXPECT_EQ(bits[0], 7);
    EXPECT_EQ(bits[large.BytesPerRow() * 31 + 31], 7);
    BBitmap mini(BRect(0, 0, 15, 15), B_CMAP8);
    EXPECT_EQ(info.GetIconForType("image/x-zevrin-doc", &mini, B_MINI_ICON), B_BAD_DATA);
    EXPECT_EQ(info.GetIcon(&mini, B_MINI_ICON), B_NAME_NOT_FOUND);
    EXPECT_EQ(info.GetIcon(&mini, B_LARGE_ICON), B_BAD_VALUE);
}

} // namespace

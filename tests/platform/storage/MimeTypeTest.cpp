#include "platform/storage/MimeType.h"
#include "platform/interface/Bitmap.h"
#include "platform/kernel/Errors.h"
#include "platform/kernel/TypeConstants.h"

#include "tests/platform/RunProgram.h"
#include "tests/platform/ScopedEnvironment.h"
#include "tests/platform/storage/TempDirectory.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kType[] = "application/x-zevrin-test";

// A user database and one system data directory of the test's own, with
// the machine's /usr/share behind them for the types it describes.
class MimeTypeTest : public testing::Test {
protected:
    MimeTypeTest()
        : mDataHome("XDG_DATA_HOME", (mTemp / "home").c_str())
        , mDataDirs("XDG_DATA_DIRS", (mTemp / "system:relative/ignored:/usr/share").c_str())
    {
    }

    std::string Home(const std::string& leaf = "") const { return mTemp / ("home" + leaf); }
    std::string System(const std::string& leaf) const { return mTemp / ("system" + leaf); }

    // The two lines zevrin_mime_reader prints for a type.
    std::string ReadInAnotherProcess(const char* type) const
    {
        std::string out = mTemp / "reader.out";
        EXPECT_EQ(zevrin::test::RunProgram({ ZEVRIN_BINARY_ROOT "/bin/zevrin_mime_reader", type }, out), 0);
        std::ifstream in(out);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    static std::unique_ptr<BBitmap> Icon(icon_size which, uint8 seed)
    {
        int32 side = int32(which);
        auto icon = std::make_unique<BBitmap>(BRect(0, 0, float(side - 1), float(side - 1)), B_CMAP8);
        for (int32 y = 0; y < side; y++) {
            for (int32 x = 0; x < side; x++)
                static_cast<uint8*>(icon->Bits())[y * icon->BytesPerRow() + x] = uint8(seed + y * side + x);
        }
        return icon;
    }

    static bool SamePixels(const BBitmap& a, const BBitmap& b)
    {
        int32 side = a.Bounds().IntegerWidth() + 1;
        for (int32 y = 0; y < side; y++) {
            if (std::memcmp(static_cast<const uint8*>(a.Bits()) + y * a.BytesPerRow(),
                    static_cast<const uint8*>(b.Bits()) + y * b.BytesPerRow(), size_t(side))
                != 0)
                return false;
        }
        return true;
    }

    TempDirectory mTemp;
    ScopedEnvironment mDataHome;
    ScopedEnvironment mDataDirs;
};

} // namespace

TEST_F(MimeTypeTest, DescriptionsGoToTheUserDatabaseAndAnotherProcessReadsThem)
{
    BMimeType type(kType);
    ASSERT_EQ(type.InitCheck(), B_OK);
    const char shortText[] = "Zevrin <test> & \"things\" — café";
    ASSERT_EQ(type.SetShortDescription(shortText), B_OK);
    ASSERT_EQ(type.SetLongDescription("A long description"), B_OK);
    EXPECT_TRUE(std::filesystem::exists(Home("/mime/packages/zevrin-application=x-zevrin-test.xml")));
    EXPECT_TRUE(std::filesystem::exists(Home("/mime/application/x-zevrin-test.xml"))) << "compiled";

    char read[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(type.GetShortDescription(read), B_OK);
    EXPECT_STREQ(read, shortText);
    EXPECT_EQ(ReadInAnotherProcess(kType), std::string(shortText) + "\nA long description\n");

    // Setting one description keeps the other; case does not matter.
    BMimeType upper("Application/X-Zevrin-Test");
    ASSERT_EQ(upper.SetShortDescription("Changed"), B_OK);
    EXPECT_EQ(ReadInAnotherProcess(kType), "Changed\nA long description\n");
    ASSERT_EQ(type.SetLongDescription(nullptr), B_OK);
    EXPECT_EQ(ReadInAnotherProcess(kType), "Changed\n\n");
    EXPECT_EQ(type.GetLongDescription(read), B_ENTRY_NOT_FOUND);
}

TEST_F(MimeTypeTest, ReadsTheUserDatabaseThenTheSystems)
{
    ASSERT_TRUE(std::filesystem::exists("/usr/share/mime/image/png.xml")) << "shared-mime-info is installed";
    BMimeType png("image/png");
    char read[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(png.GetShortDescription(read), B_OK);
    EXPECT_STREQ(read, "PNG image");

    // A system directory before /usr/share, with translations first.
    std::filesystem::create_directories(System("/mime/text"));
    std::ofstream(System("/mime/text/x-zevrin-system.xml"))
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<mime-type xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\" type=\"text/x-zevrin-system\">\n"
           "  <!--Created automatically by update-mime-database. DO NOT EDIT!-->\n"
           "  <comment xml:lang=\"de\">Systemtext</comment>\n"
           "  <comment>System &#x74;ext &amp; more</comment>\n"
           "</mime-type>\n";
    BMimeType system("text/x-zevrin-system");
    ASSERT_EQ(system.GetShortDescription(read), B_OK);
    EXPECT_STREQ(read, "System text & more");

    // The user's own description comes first.
    ASSERT_EQ(png.SetShortDescription("My pictures"), B_OK);
    EXPECT_EQ(ReadInAnotherProcess("image/png"), "My pictures\n\n");
    EXPECT_EQ(BMimeType("image/x-zevrin-unknown").GetShortDescription(read), B_ENTRY_NOT_FOUND);
}

TEST_F(MimeTypeTest, BadTypesAndDescriptionsWriteNothing)
{
    const std::string tooLong = "application/" + std::string(250, 'x');
    struct Case {
        const char* name;
        const char* type;
        status_t init;
    };
    const Case cases[] = {
        { "no slash", "image", B_OK },
        { "a space", "image/p ng", B_BAD_VALUE },
        { "a space, no slash", "not a type", B_BAD_VALUE },
        { "256 bytes", tooLong.c_str(), B_BAD_VALUE },
        { "empty", "", B_BAD_VALUE },
        { "null", nullptr, B_BAD_VALUE },
        { "empty subtype", "image/", B_BAD_VALUE },
        { "a part that is a dot name", "../x", B_OK },
        { "a hidden subtype", "image/.png", B_OK },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BMimeType type(c.type);
        EXPECT_EQ(type.InitCheck(), c.init);
        EXPECT_NE(type.SetShortDescription("text"), B_OK);
        EXPECT_NE(type.SetLongDescription("text"), B_OK);
        EXPECT_NE(type.SetIcon(Icon(B_LARGE_ICON, 0).get(), B_LARGE_ICON), B_OK);
        char read[B_MIME_TYPE_LENGTH];
        EXPECT_NE(type.GetShortDescription(read), B_OK);
    }
    BMimeType good(kType);
    const std::string longText(256, 'a');
    for (const char* text : { "line\nbreak", "bad \xff byte", "cut \xc3", longText.c_str() }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(good.SetShortDescription(text), B_BAD_VALUE);
    }
    EXPECT_FALSE(std::filesystem::exists(Home())) << "nothing was written";

    BMimeType supertype;
    EXPECT_EQ(BMimeType("image/png").GetSupertype(&supertype), B_OK);
    EXPECT_STREQ(supertype.Type(), "image");
    EXPECT_TRUE(supertype.IsSupertypeOnly());
    EXPECT_EQ(supertype.GetSupertype(&supertype), B_BAD_VALUE);
}

TEST_F(MimeTypeTest, IconsGoToTheUsersThemeAsPng)
{
    BMimeType type(kType);
    for (icon_size which : { B_LARGE_ICON, B_MINI_ICON }) {
        int32 side = int32(which);
        SCOPED_TRACE(side);
        std::unique_ptr<BBitmap> icon = Icon(which, uint8(side));
        std::unique_ptr<BBitmap> read = Icon(which, 0);
        EXPECT_EQ(type.GetIcon(read.get(), which), B_ENTRY_NOT_FOUND);
        ASSERT_EQ(type.SetIcon(icon.get(), which), B_OK);
        std::string size = std::to_string(side) + "x" + std::to_string(side);
        std::string file = Home("/icons/hicolor/" + size + "/mimetypes/application-x-zevrin-test.png");
        std::vector<unsigned char> pixels = zevrin::test::DecodeWithImageMagick(file, mTemp / "icon.rgba");
        EXPECT_EQ(pixels.size(), size_t(side * side * 4)) << "a PNG of " << size;
        ASSERT_EQ(type.GetIcon(read.get(), which), B_OK);
        EXPECT_TRUE(SamePixels(*icon, *read)) << "every index reads back as itself";

        // The wrong bitmap for the size.
        BBitmap wrong(BRect(0, 0, 7, 7), B_CMAP8);
        EXPECT_EQ(type.SetIcon(&wrong, which), B_BAD_VALUE);
        BBitmap rgb(BRect(0, 0, float(side - 1), float(side - 1)), B_RGB32);
        EXPECT_EQ(type.GetIcon(&rgb, which), B_BAD_VALUE);

        ASSERT_EQ(type.SetIcon(nullptr, which), B_OK);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST_F(MimeTypeTest, DamagedThemeIconsGiveNoIcon)
{
    const std::string directory = Home("/icons/hicolor/32x32/mimetypes");
    std::filesystem::create_directories(directory);
    const std::string file = directory + "/application-x-zevrin-test.png";
    const std::string png20 = mTemp / "20x20.png";
    ASSERT_EQ(zevrin::test::RunProgram({ zevrin::test::kImageMagick, "-size", "20x20", "xc:red", png20 }), 0);
    std::ifstream in(png20, std::ios::binary);
    std::string wrongSize((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        { "empty", "" },
        { "not an image", "this is no PNG at all" },
        { "cut short", wrongSize.substr(0, 40) },
        { "another size", wrongSize },
    };
    BMimeType type(kType);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        std::unique_ptr<BBitmap> read = Icon(B_LARGE_ICON, 0);
        EXPECT_EQ(type.GetIcon(read.get(), B_LARGE_ICON), B_BAD_DATA);
    }
}

TEST_F(MimeTypeTest, WithoutUpdateMimeDatabaseSettingFailsAndTheNextRunCompiles)
{
    BMimeType type(kType);
    {
        ScopedEnvironment noTools("PATH", mTemp.Path().c_str());
        EXPECT_EQ(type.SetShortDescription("Kept"), B_LAUNCH_FAILED);
    }
    EXPECT_TRUE(std::filesystem::exists(Home("/mime/packages/zevrin-application=x-zevrin-test.xml")));
    ASSERT_EQ(type.SetLongDescription("Later"), B_OK);
    EXPECT_EQ(ReadInAnotherProcess(kType), "Kept\nLater\n");
}

namespace {

// The small database of tests/platform/inputs/mime-globs: the user's
// table, a system's, and a directory with only the older table.
class GuessMimeTypeTest : public testing::Test {
protected:
    GuessMimeTypeTest()
        : mDataHome("XDG_DATA_HOME", ZEVRIN_TEST_INPUTS "/mime-globs/user")
        , mDataDirs("XDG_DATA_DIRS", ZEVRIN_TEST_INPUTS "/mime-globs/system:" ZEVRIN_TEST_INPUTS "/mime-globs/old")
    {
    }

    static std::string Guess(const char* name)
    {
        BMimeType type;
        status_t status = BMimeType::GuessMimeType(name, &type);
        return status == B_OK ? type.Type() : "error " + std::to_string(status);
    }

    ScopedEnvironment mDataHome;
    ScopedEnvironment mDataDirs;
};

} // namespace

TEST_F(GuessMimeTypeTest, NamesGetTheTypesOfTheirPatterns)
{
    struct Case {
        const char* name;
        const char* type;
    };
    const Case cases[] = {
        { "index.html", "text/html" },
        { "INDEX.HTML", "text/html" }, // without regard to case
        { "/some/folder/photo.png", "image/png" }, // the last component only
        { ".png", "image/png" }, // "*" takes nothing too
        { "notes.txt", "text/x-user-notes" }, // the user's database first
        { "archive.tar.gz", "application/x-compressed-tar" }, // the longest pattern
        { "Archive.TAR.GZ", "application/x-compressed-tar" },
        { "file.gz", "application/gzip" },
        { "main.C", "text/x-c++src" }, // a case-sensitive pattern wins a tie
        { "main.c", "text/x-csrc" },
        { "core", "application/x-core" },
        { "Core", "application/octet-stream" }, // "core" is case-sensitive
        { "Makefile", "text/x-makefile" }, // a whole name
        { "file.both", "text/x-high" }, // the higher weight
        { "libz.so.1", "application/x-sharedlib" }, // wildcards
        { "libz.so", "application/octet-stream" },
        { "film.anim5", "video/x-anim" },
        { "film.animk", "application/octet-stream" },
        { "x.nx", "text/x-bracket" }, // [!a-m]
        { "x.bx", "application/octet-stream" },
        { "\xC3\xA9.one", "text/x-one-character" }, // "?" takes one character, not one byte
        { "ab.one", "application/octet-stream" },
        { "README.md", "text/x-readme" },
        { "readme.txt", "text/x-user-notes" }, // "*.ext" before other wildcards
        { "backup~", "application/x-trash" },
        { "X.FLAG", "text/x-later-flags" }, // unknown flags and fields ignored
        { "thing.old", "text/x-old" }, // the older table
        { "picture.drop", "application/octet-stream" }, // __NOGLOBS__ in the user's table
        { "x.bad", "application/octet-stream" }, // lines that cannot be read
        { "no-extension", "application/octet-stream" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(Guess(each.name), each.type);
    }
    BMimeType type;
    EXPECT_EQ(BMimeType::GuessMimeType(nullptr, &type), B_BAD_VALUE);
    EXPECT_EQ(BMimeType::GuessMimeType("folder/", &type), B_BAD_VALUE);
    EXPECT_EQ(BMimeType::GuessMimeType("x.png", nullptr), B_BAD_VALUE);
}

// The tables are kept between calls; a new table (update-mime-database
// writes one and renames it into place) or other directories are read
// anew, while lookups on other threads go on.
TEST_F(GuessMimeTypeTest, ANewTableIsReadWhileOtherThreadsLookUp)
{
    TempDirectory data;
    std::filesystem::create_directories(data / "mime");
    auto writeTable = [&](const char* type) {
        std::ofstream(data / "mime/globs2.new") << "50:" << type << ":*.zz\n";
        std::filesystem::rename(data / "mime/globs2.new", data / "mime/globs2");
    };
    writeTable("text/x-first");
    ScopedEnvironment dataDirs("XDG_DATA_DIRS", data.Path().c_str());
    EXPECT_EQ(Guess("a.zz"), "text/x-first");
    EXPECT_EQ(Guess("a.html"), "application/octet-stream") << "the system's table is no longer one of them";

    std::atomic<bool> stop { false };
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> lookups;
    for (int i = 0; i < 4; i++) {
        lookups.emplace_back([&] {
            while (!stop) {
                std::string type = Guess("a.zz");
                if (type != "text/x-first" && type != "text/x-second")
                    wrong++;
            }
        });
    }
    writeTable("text/x-second");
    EXPECT_EQ(Guess("a.zz"), "text/x-second");
    stop = true;
    for (std::thread& each : lookups)
        each.join();
    EXPECT_EQ(wrong, 0);
}

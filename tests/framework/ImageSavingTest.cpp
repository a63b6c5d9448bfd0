/*
 * Saves a small painted image through a window's SaveImage and checks what ends up on disk: the
 * bytes, the permissions, the user.mime_type attribute and the directory's full listing. The tests
 * share one path: a format comes from the translator roster, SaveMessage packs it with a directory
 * and a name, and the fixture's window writes the file into a temporary directory. Results are
 * read back both by ImageMagick and by the framework's own readers, so a writer and reader that
 * share one mistake don't hide it. The last test checks that the save menu offers the same list of
 * formats. The file system under the temporary directory has to support user extended attributes.
 */
#include "framework/TWindow.h"
#include "imaging/MImage.h"
#include "platform/app/Message.h"
#include "platform/interface/Bitmap.h"
#include "platform/interface/Menu.h"
#include "platform/interface/MenuBar.h"
#include "platform/interface/MenuItem.h"
#include "platform/kernel/TypeConstants.h"
#include "platform/storage/EntryRef.h"
#include "platform/translation/TranslationUtils.h"
#include "platform/translation/TranslatorRoster.h"

#include "tests/platform/RunProgram.h"
#include "tests/platform/storage/TempDirectory.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

namespace {

// The tests call SaveImage directly instead of posting the message, so this code needn't match one
// that a window dispatches.
constexpr uint32 kSave = four_char_code("SAVE");
// An odd width exposes mistakes in row padding: 33 pixels take 99 bytes at three bytes each, which
// isn't a multiple of 4, while four channels take 132.
constexpr int32 kWidth = 33;
constexpr int32 kHeight = 7;

// The pair that a save message has to name: which translator does the work and which of its output
// types it writes.
struct OutputFormat {
    translator_id translator;
    translation_format format;
};

// Every file format a translator writes from a bitmap.
std::vector<OutputFormat> WrittenFormats()
{
    // Asks the roster at run time, so the list follows the installed translators. Its order is the
    // roster's order, which the menu test relies on when it compares by index.
    std::vector<OutputFormat> written;
    translator_id* ids = nullptr;
    int32 count = 0;
    BTranslatorRoster::Default()->GetAllTranslators(&ids, &count);
    for (int32 i = 0; i < count; i++) {
        const translation_format* formats = nullptr;
        int32 formatCount = 0;
        // The format array stays with the roster or its translator and isn't freed here; each
        // entry is copied into the result.
        BTranslatorRoster::Default()->GetOutputFormats(ids[i], &formats, &formatCount);
        for (int32 f = 0; f < formatCount; f++) {
            // The plain bitmap type is the translators' common exchange format, not a picture
            // file, so it is left out.
            if (formats[f].type != B_TRANSLATOR_BITMAP)
                written.push_back({ ids[i], formats[f] });
        }
    }
    // The id array, unlike the format arrays, belongs to the caller.
    delete[] ids;
    return written;
}

// Returns the first format whose MIME string matches exactly, case included. Without a match the
// result is a value-initialised entry, not an error.
OutputFormat FormatFor(const char* mime)
{
    for (const OutputFormat& output : WrittenFormats()) {
        if (std::strcmp(output.format.MIME, mime) == 0)
            return output;
    }
    return {};
}

// An image whose every channel varies, alpha from 0 to 255 among them.
void Paint(MImage& image)
{
    // A fatal failure here leaves only Paint, but because SetUp calls it, gtest then skips the
    // test body.
    ASSERT_TRUE(image.Initialize(kWidth, kHeight, 4));
    for (int32 y = 0; y < kHeight; y++) {
        // Rows are stepped by GetRowBytes, since a row may be longer than its 132 bytes of pixels.
        uint8* row = static_cast<uint8*>(image.GetBits()) + y * image.GetRowBytes();
        for (int32 x = 0; x < kWidth; x++) {
            // The bytes of a pixel are blue, green, red, alpha. The colours stay in range without
            // wrapping: at x = 32, y = 6 they are 168, 90 and 130. Only alpha runs past 255 and is
            // wrapped: 256 + 222 = 478 gives 222.
            row[x * 4 + 0] = uint8(40 + x * 4);
            row[x * 4 + 1] = uint8(60 + y * 5);
            row[x * 4 + 2] = uint8(200 - x * 2 - y);
            row[x * 4 + 3] = uint8((x * 8 + y * 37) % 256);
        }
    }
    // Bytes 3 and 7 are the alphas of the first two pixels. The formula gives them 0 and 8;
    // setting them pins both ends of the range even if the formula changes.
    static_cast<uint8*>(image.GetBits())[3] = 0;
    static_cast<uint8*>(image.GetBits())[7] = 255;
}

// Builds a complete save message. A null name leaves the field out, while an empty string adds an
// empty field; the bad-message test uses both.
BMessage SaveMessage(const std::string& directory, const char* name, const OutputFormat& output)
{
    BMessage message(kSave);
    entry_ref ref(directory.c_str());
    message.AddRef("directory", &ref);
    if (name != nullptr)
        message.AddString("name", name);
    // The ids and type codes are unsigned but travel as int32 fields, so readers cast them back.
    message.AddInt32("sys:translator", int32(output.translator));
    message.AddInt32("sys:type", int32(output.format.type));
    return message;
}

// Uses the returned length because an attribute carries no terminator of its own; a stored
// trailing zero byte would therefore make the comparisons fail. A missing attribute, or one too
// long for the buffer, gives an empty string.
std::string TypeAttribute(const std::string& path)
{
    char value[B_MIME_TYPE_LENGTH];
    ssize_t size = ::getxattr(path.c_str(), "user.mime_type", value, sizeof(value));
    return size > 0 ? std::string(value, size_t(size)) : std::string();
}

// Reads the raw bytes; a file that can't be opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Lists the names directly inside the directory, subdirectories and hidden files included, so a
// leftover temporary file shows up. A set makes the comparison independent of listing order.
std::set<std::string> Entries(const std::string& directory)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// Follows symbolic links and masks off the file type bits. If stat fails, the zeroed structure
// gives 0.
mode_t Permissions(const std::string& path)
{
    struct stat info { };
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// gtest builds a new fixture for each test, so each starts with an empty directory and can compare
// its whole listing.
class ImageSavingTest : public testing::Test {
protected:
    void SetUp() override
    {
        mWindow = new TWindow(nullptr, false, BRect(10, 10, 200, 100), "saving", B_TITLED_WINDOW, 0, false,
            B_CURRENT_WORKSPACE);
        Paint(mImage);
    }

    void TearDown() override
    {
        // Quit has to be called with the window locked and destroys the window, so there is no
        // delete.
        if (mWindow->Lock())
            mWindow->Quit();
    }

    // Takes the message by value so that a temporary can be passed on by address.
    bool Save(BMessage message) { return mWindow->SaveImage(&message, &mImage); }

    TWindow* mWindow = nullptr;
    MImage mImage;
    TempDirectory mTemp;
};

} // namespace

// Writes the image once per format and compares each pixel with both decoders' results.
TEST_F(ImageSavingTest, EveryWrittenFormatReadsBackEverywhereAndIsTyped)
{
    std::vector<OutputFormat> formats = WrittenFormats();
    // The count is asserted first, or a missing translator would just make the loop shorter and
    // the test still pass.
    ASSERT_EQ(formats.size(), 5u) << "PNG, JPEG, BMP, TIFF and WebP";
    BBitmap* bitmap = mImage.GetBitmap();
    for (const OutputFormat& output : formats) {
        SCOPED_TRACE(output.format.MIME);
        // JPEG is the one lossy format here and has no alpha, so it is compared as opaque and with
        // a colour tolerance.
        bool lossless = std::strcmp(output.format.MIME, "image/jpeg") != 0;
        // Spaces, quotes and $(x) must reach the file name literally. The format's name inside it
        // also gives each picture a file of its own.
        std::string name = std::string("picture \"") + output.format.name + "\" $(x)";
        ASSERT_TRUE(Save(SaveMessage(mTemp.Path(), name.c_str(), output)));
        std::string path = mTemp / name;
        EXPECT_EQ(TypeAttribute(path), output.format.MIME);
        EXPECT_EQ(mImage.GetBitmap(), bitmap) << "the image keeps its bitmap";

        std::vector<unsigned char> magick = zevrin::test::DecodeWithImageMagick(path, mTemp / "scratch.rgba");
        // The decoded rows are packed without padding: 33 * 7 * 4 = 924 bytes.
        ASSERT_EQ(magick.size(), size_t(kWidth * kHeight * 4)) << "ImageMagick decodes it";
        MImage ours;
        ASSERT_TRUE(ours.Initialize(path.c_str(), 4)) << "our readers decode it";
        int worstMagick = 0, worstOurs = 0;
        for (int32 y = 0; y < kHeight; y++) {
            const uint8* in = static_cast<const uint8*>(mImage.GetBits()) + y * mImage.GetRowBytes();
            const uint8* back = static_cast<const uint8*>(ours.GetBits()) + y * ours.GetRowBytes();
            for (int32 x = 0; x < kWidth; x++) {
                const uint8* pixel = in + x * 4;
                const unsigned char* rgba = &magick[size_t(y * kWidth + x) * 4];
                uint8 alpha = lossless ? pixel[3] : 255;
                ASSERT_EQ(rgba[3], alpha) << "ImageMagick's alpha at (" << x << ", " << y << ")";
                ASSERT_EQ(back[x * 4 + 3], alpha) << "our alpha at (" << x << ", " << y << ")";
                for (int c = 0; c < 3; c++) {
                    // ImageMagick's data is red first and ours blue first, so c = 0 compares
                    // rgba[0] with pixel[2].
                    worstMagick = std::max(worstMagick, std::abs(int(rgba[c]) - int(pixel[2 - c])));
                    worstOurs = std::max(worstOurs, std::abs(int(back[x * 4 + c]) - int(pixel[c])));
                }
            }
        }
        // The worst difference is checked once per format instead of at each pixel, which keeps a
        // failure to one readable line.
        int tolerance = lossless ? 0 : 8;
        EXPECT_LE(worstMagick, tolerance) << "ImageMagick's colours, transparent pixels included";
        EXPECT_LE(worstOurs, tolerance) << "our colours";
    }
    EXPECT_EQ(Entries(mTemp.Path()).size(), formats.size() + 1) << "the pictures and the scratch file, nothing else";
}

TEST_F(ImageSavingTest, SavingOverAFileReplacesItAndKeepsItsPermissions)
{
    OutputFormat png = FormatFor("image/png");
    std::string path = mTemp.Write("picture.png", "the old picture");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(Save(SaveMessage(mTemp.Path(), "picture.png", png)));
    // A PNG file starts with a non-text byte followed by the letters PNG, hence the offset of 1.
    EXPECT_EQ(ReadFile(path).substr(1, 3), "PNG");
    EXPECT_EQ(Permissions(path), mode_t(0640));
    EXPECT_EQ(TypeAttribute(path), "image/png");
    EXPECT_EQ(Entries(mTemp.Path()), std::set<std::string> { "picture.png" });

    // Saved twice in a row, the image still draws from its bitmap.
    OutputFormat webp = FormatFor("image/webp");
    ASSERT_TRUE(Save(SaveMessage(mTemp.Path(), "picture.png", webp)));
    // WebP is stored in a RIFF container. The name still ends in .png, so this also shows that the
    // message decides the format, not the extension.
    EXPECT_EQ(ReadFile(path).substr(0, 4), "RIFF");
    EXPECT_EQ(TypeAttribute(path), "image/webp");

    // A link at the name stays a link; the file it leads to is replaced.
    std::filesystem::create_directories(mTemp / "elsewhere");
    std::string target = mTemp.Write("elsewhere/real.png", "old");
    std::filesystem::create_symlink(target, mTemp / "link.png");
    ASSERT_TRUE(Save(SaveMessage(mTemp.Path(), "link.png", png)));
    EXPECT_TRUE(std::filesystem::is_symlink(mTemp / "link.png"));
    EXPECT_EQ(ReadFile(target).substr(1, 3), "PNG");
    // A temporary file left beside the link's target would appear in this listing.
    EXPECT_EQ(Entries(mTemp / "elsewhere"), std::set<std::string> { "real.png" });
}

TEST_F(ImageSavingTest, AFailedTranslationLeavesTheOldFileByteForByte)
{
    // The mode and the type attribute are given unusual values, so a file that was recreated
    // instead of left alone would show it.
    std::string path = mTemp.Write("picture.png", "the old picture, byte for byte");
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    ASSERT_EQ(::setxattr(path.c_str(), "user.mime_type", "image/x-old", 11, 0), 0);
    OutputFormat unknown = FormatFor("image/png");
    // Two ways to fail: a translator id that the roster doesn't know, and PNG's translator asked
    // for a type other than its own.
    unknown.translator = 9999;
    OutputFormat wrongType = FormatFor("image/png");
    wrongType.format.type = four_char_code("TIFF");
    for (const OutputFormat& output : { unknown, wrongType }) {
        EXPECT_FALSE(Save(SaveMessage(mTemp.Path(), "picture.png", output)));
        EXPECT_EQ(ReadFile(path), "the old picture, byte for byte");
        EXPECT_EQ(Permissions(path), mode_t(0604));
        EXPECT_EQ(TypeAttribute(path), "image/x-old");
        // The same failure under an unused name must not create that file either.
        EXPECT_FALSE(Save(SaveMessage(mTemp.Path(), "new.png", output)));
        EXPECT_EQ(Entries(mTemp.Path()), std::set<std::string> { "picture.png" }) << "no partial file stays";
    }
}

TEST_F(ImageSavingTest, BadMessagesReturnFalseAndWriteNothing)
{
    OutputFormat png = FormatFor("image/png");
    std::string file = mTemp.Write("a-file", "not a directory");
    // These three are built by hand because SaveMessage adds the directory, translator and type
    // unconditionally.
    BMessage noDirectory(kSave);
    noDirectory.AddString("name", "picture.png");
    noDirectory.AddInt32("sys:translator", int32(png.translator));
    noDirectory.AddInt32("sys:type", int32(png.format.type));
    BMessage noTranslator(kSave);
    entry_ref directory(mTemp.Path().c_str());
    noTranslator.AddRef("directory", &directory);
    noTranslator.AddString("name", "picture.png");
    noTranslator.AddInt32("sys:type", int32(png.format.type));
    BMessage noType(kSave);
    noType.AddRef("directory", &directory);
    noType.AddString("name", "picture.png");
    noType.AddInt32("sys:translator", int32(png.translator));
    struct Case {
        const char* name;
        BMessage message;
    };
    // The last case gives the temporary directory's parent as the directory and its own name as
    // the file name, so the destination is an existing directory.
    const Case cases[] = {
        { "no name", SaveMessage(mTemp.Path(), nullptr, png) },
        { "no directory", noDirectory },
        { "no translator", noTranslator },
        { "no type", noType },
        { "a name with a slash", SaveMessage(mTemp.Path(), "sub/picture.png", png) },
        { "a name going up", SaveMessage(mTemp.Path(), "../picture.png", png) },
        { "an empty name", SaveMessage(mTemp.Path(), "", png) },
        { "a dot", SaveMessage(mTemp.Path(), ".", png) },
        { "two dots", SaveMessage(mTemp.Path(), "..", png) },
        { "a directory that is a file", SaveMessage(file, "picture.png", png) },
        { "a missing directory", SaveMessage(mTemp / "missing", "picture.png", png) },
        { "a name that is a directory", SaveMessage(std::filesystem::path(mTemp.Path()).parent_path().string(), std::filesystem::path(mTemp.Path()).filename().c_str(), png) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const while SaveImage takes a pointer to a mutable message, so each case
        // works on a copy.
        BMessage message(c.message);
        EXPECT_FALSE(mWindow->SaveImage(&message, &mImage));
        EXPECT_EQ(Entries(mTemp.Path()), std::set<std::string> { "a-file" });
    }
    MImage raw;
    ASSERT_TRUE(raw.InitRaw(4, 4, 4));
    // This message is complete, so only the image can be the cause of the failure.
    BMessage message = SaveMessage(mTemp.Path(), "raw.png", png);
    EXPECT_FALSE(mWindow->SaveImage(&message, &raw)) << "an image without a platform bitmap";
    EXPECT_FALSE(mWindow->SaveImage(nullptr, &mImage));
    EXPECT_EQ(Entries(mTemp.Path()), std::set<std::string> { "a-file" });
}

TEST_F(ImageSavingTest, AddSaveImageMenuListsEveryWrittenFormat)
{
    // The lock is held for the whole test because it reads the window's views and menus from the
    // test's thread.
    ASSERT_TRUE(mWindow->Lock());
    uint32 codes[] = { four_char_code("open"), four_char_code("quit") };
    // The first part of the string is the menu's title and the other two are its items, one for
    // each code. With the submenu put at index 1 the menu has three items.
    ASSERT_TRUE(mWindow->AddMenu(2, MString("File|Open O|Quit Q"), codes));
    EXPECT_TRUE(mWindow->AddSaveImageMenu(0, 1, "Save image as"));
    // A menu or position the key bar does not have adds nothing.
    EXPECT_FALSE(mWindow->AddSaveImageMenu(5, 0, "Nowhere"));
    EXPECT_FALSE(mWindow->AddSaveImageMenu(0, 9, "Nowhere"));

    auto* bar = dynamic_cast<BMenuBar*>(mWindow->FindView("keyBar"));
    ASSERT_NE(bar, nullptr);
    BMenu* file = bar->SubmenuAt(0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->CountItems(), 3);
    BMenu* save = file->SubmenuAt(1);
    ASSERT_NE(save, nullptr);
    EXPECT_STREQ(file->ItemAt(1)->Label(), "Save image as");
    std::vector<OutputFormat> formats = WrittenFormats();
    // Asserted before the loop, which indexes formats by menu position.
    ASSERT_EQ(size_t(save->CountItems()), formats.size());
    for (int32 i = 0; i < save->CountItems(); i++) {
        SCOPED_TRACE(formats[size_t(i)].format.name);
        BMenuItem* item = save->ItemAt(i);
        EXPECT_STREQ(item->Label(), formats[size_t(i)].format.name);
        ASSERT_NE(item->Message(), nullptr);
        EXPECT_EQ(item->Message()->what, B_TRANSLATION_MENU);
        int32 translator = 0, type = 0;
        ASSERT_EQ(item->Message()->FindInt32("sys:translator", &translator), B_OK);
        ASSERT_EQ(item->Message()->FindInt32("sys:type", &type), B_OK);
        EXPECT_EQ(translator_id(translator), formats[size_t(i)].translator);
        EXPECT_EQ(uint32(type), formats[size_t(i)].format.type);
    }
    mWindow->Unlock();
}

// What the desktop and the platform learn of the studio from its files: the
// resources written into the built executable, and the shared MIME
// database's package file for its recipes, compiled as the desktop compiles
// it and matched against a recipe file the studio's engine writes.

#include "platform/interface/Bitmap.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/AppFileInfo.h"
#include "platform/storage/File.h"
#include "platform/storage/MimeType.h"
#include "studio/StudioDefs.h"
#include "studio/engine/RecipeFile.h"
#include "studio/engine/StudioRecipe.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern char** environ;

namespace {

std::string SourceFile(const char* path)
{
    return std::string(ZEVRIN_SOURCE_ROOT) + "/" + path;
}

constexpr char kMimePackage[] = "studio/data/org.zevrin.ZevrinStudio.mime.xml";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes a shared-mime-info string value stands for: \xHH escapes
// decoded, everything else as it is.
std::string DecodeMagic(const std::string& value)
{
    std::string bytes;
    for (size_t i = 0; i < value.size(); i++) {
        if (value[i] == '\\' && i + 3 < value.size() && value[i + 1] == 'x') {
            bytes += char(std::stoi(value.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            bytes += value[i];
        }
    }
    return bytes;
}

// A folder of its own, removed with the test.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        char pattern[] = "/tmp/zevrin-studio-packaging-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            mPath = pattern;
    }
    ~TemporaryFolder()
    {
        if (!mPath.empty())
            std::filesystem::remove_all(mPath);
    }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

int RunProgram(const char* program, const std::string& argument)
{
    const char* argv[] = { program, argument.c_str(), nullptr };
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST(StudioResources, TheProgramCarriesItsSignatureVersionFlagsAndIcons)
{
    std::string path = std::string(ZEVRIN_BINARY_ROOT) + "/bin/ZevrinStudio";
    BFile file(path.c_str(), B_READ_ONLY);
    ASSERT_EQ(file.InitCheck(), B_OK) << path;
    BAppFileInfo info(&file);
    ASSERT_EQ(info.InitCheck(), B_OK) << path;

    char signature[B_MIME_TYPE_LENGTH] = {};
    ASSERT_EQ(info.GetSignature(signature), B_OK);
    EXPECT_STREQ(signature, kStudioSignature);
    uint32 flags = ~0u;
    ASSERT_EQ(info.GetAppFlags(&flags), B_OK);
    EXPECT_EQ(flags, uint32(B_MULTIPLE_LAUNCH));

    version_info version {};
    ASSERT_EQ(info.GetVersionInfo(&version, B_APP_VERSION_KIND), B_OK);
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%u.%u.%u", unsigned(version.major), unsigned(version.middle), unsigned(version.minor));
    EXPECT_STREQ(numbers, ZEVRIN_VERSION);
    EXPECT_EQ(version.variety, uint32(B_FINAL_VERSION));
    EXPECT_STREQ(version.short_info, "Zevrin Studio " ZEVRIN_SHORT_VERSION);

    // Its own icons, and those RegisterIcon gives its recipe files.
    const char* types[] = { nullptr, kRecipeMimeType };
    for (const char* type : types) {
        SCOPED_TRACE(type == nullptr ? "the program's own" : type);
        for (icon_size size : { B_MINI_ICON, B_LARGE_ICON }) {
            float last = float(int32(size) - 1);
            BBitmap icon(BRect(0, 0, last, last), B_CMAP8);
            ASSERT_EQ(info.GetIconForType(type, &icon, size), B_OK) << "size " << int32(size);
            // A painted icon, not one colour.
            const uint8* bits = static_cast<const uint8*>(icon.Bits());
            int32 differing = 0;
            for (int32 i = 1; i < int32(size); i++)
                differing += bits[i * icon.BytesPerRow() + i] != bits[0];
            EXPECT_GT(differing, int32(size) / 2);
        }
    }
    // The two sets differ.
    BBitmap own(BRect(0, 0, 31, 31), B_CMAP8), recipe(BRect(0, 0, 31, 31), B_CMAP8);
    ASSERT_EQ(info.GetIconForType(nullptr, &own, B_LARGE_ICON), B_OK);
    ASSERT_EQ(info.GetIconForType(kRecipeMimeType, &recipe, B_LARGE_ICON), B_OK);
    EXPECT_NE(std::string(static_cast<const char*>(own.Bits()), size_t(own.BitsLength())),
        std::string(static_cast<const char*>(recipe.Bits()), size_t(recipe.BitsLength())));
}

// A recipe file the engine saves begins with the bytes of the package
// file's magic, and has the name pattern's ending once named so.
TEST(StudioMimePackage, RecipeFilesBeginWithTheMagic)
{
    std::string package = ReadAll(SourceFile(kMimePackage));
    const std::string match = "<match type=\"string\" offset=\"0\" value=\"";
    size_t start = package.find(match);
    ASSERT_NE(start, std::string::npos);
    start += match.size();
    size_t end = package.find('"', start);
    ASSERT_NE(end, std::string::npos);
    std::string magic = DecodeMagic(package.substr(start, end - start));
    ASSERT_EQ(magic.size(), 12u);

    TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    std::string path = folder.Path() + "/default.zrecipe";
    ASSERT_EQ(SaveRecipeFile(path.c_str(), StudioRecipe()), RecipeError::None);
    std::string saved = ReadAll(path);
    ASSERT_GE(saved.size(), magic.size());
    EXPECT_EQ(saved.substr(0, magic.size()), magic);
}

// Compiled into a database of its own, the package file makes the
// platform name *.zrecipe files a recipe, with the package's description.
TEST(StudioMimePackage, TheCompiledDatabaseNamesRecipeFiles)
{
    TemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    std::string mime = folder.Path() + "/mime";
    std::filesystem::create_directories(mime + "/packages");
    std::filesystem::copy_file(SourceFile(kMimePackage), mime + "/packages/org.zevrin.ZevrinStudio.xml");
    setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
    setenv("XDG_DATA_DIRS", (folder.Path() + "/none").c_str(), 1);
    ASSERT_EQ(RunProgram("update-mime-database", mime), 0);

    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        { "texture.zrecipe", kRecipeMimeType },
        { "/somewhere/else/A Recipe.zrecipe", kRecipeMimeType },
        { "texture.zrecipe.png", "application/octet-stream" },
        { "zrecipe", "application/octet-stream" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BMimeType type;
        ASSERT_EQ(BMimeType::GuessMimeType(c.name, &type), B_OK);
        EXPECT_STREQ(type.Type(), c.type);
    }
    BMimeType recipe(kRecipeMimeType);
    char description[B_MIME_TYPE_LENGTH] = {};
    ASSERT_EQ(recipe.GetShortDescription(description), B_OK);
    EXPECT_STREQ(description, "Zevrin Studio texture recipe");
}

/*
 * Tests the application's services for file types, opening documents, playing sounds and
 * registering icons through effects visible outside it: file attributes, recorded arguments, raw
 * audio output and the file-type database. Sounds and icon registration run in a helper program,
 * copied into a temporary directory so that the data/ folder beside it can be filled by the test.
 * The environment set up by ServicesProgram is inherited by that helper, and the test process
 * reads the same database afterwards.
 */
#include "framework/TApplication.h"
#include "platform/interface/Bitmap.h"
#include "platform/kernel/TypeConstants.h"
#include "platform/storage/MimeType.h"

#include "tests/platform/FakeXdgOpen.h"
#include "tests/platform/RunProgram.h"
#include "tests/platform/ScopedEnvironment.h"
#include "tests/platform/storage/TempDirectory.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/xattr.h>
#include <vector>

namespace {

// The freedesktop type attribute as other programs read it.
std::string TypeAttribute(const std::string& path)
{
    char value[B_MIME_TYPE_LENGTH];
    ssize_t size = ::getxattr(path.c_str(), "user.mime_type", value, sizeof(value));
    // The attribute is stored without a terminating NUL, so the size returned sets the end. A
    // missing file or attribute gives a negative size and thus an empty string.
    return size > 0 ? std::string(value, size_t(size)) : std::string();
}

// A file that cannot be opened reads as no bytes, which SoundSpan in turn reports as silence.
std::vector<uint8> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The seconds between the first and the last sound in the disk audio
// driver's output (16-bit stereo at 44100 Hz); -1 when all of it is silent.
double SoundSpan(const std::string& path)
{
    std::vector<uint8> bytes = ReadBytes(path);
    long first = -1, last = -1;
    // One frame is 4 bytes, two for each channel; an incomplete frame at the end is left out.
    for (size_t frame = 0; frame + 4 <= bytes.size(); frame += 4) {
        int16 left = int16(bytes[frame] | bytes[frame + 1] << 8);
        int16 right = int16(bytes[frame + 2] | bytes[frame + 3] << 8);
        // Samples within 64 of zero, out of a range of 32767, count as silence.
        if (std::abs(left) > 64 || std::abs(right) > 64) {
            if (first < 0)
                first = long(frame / 4);
            last = long(frame / 4);
        }
    }
    // A single loud frame gives 0, so -1 is left to mean that nothing was heard.
    return first < 0 ? -1 : double(last - first) / 44100.0;
}

// A program directory of the services helper's own in a temporary folder,
// with its data/ folder, settings and file-type database beside it.
class ServicesProgram {
public:
    // Points the settings and data directories into the temporary folder for as long as the object
    // lives, so a test leaves the user's own file-type database alone.
    ServicesProgram()
        : mConfig("XDG_CONFIG_HOME", (mTemp / "config").c_str())
        , mData("XDG_DATA_HOME", (mTemp / "share").c_str())
    {
        // Creates program/ along with data/, which has to exist before the helper can be copied
        // in.
        std::filesystem::create_directories(mTemp / "program/data");
        std::filesystem::copy_file(ZEVRIN_SERVICES_HELPER, Program());
    }

    std::string Program() const { return mTemp / "program/zevrin_services_helper"; }
    std::string Data(const std::string& name) const { return mTemp / ("program/data/" + name); }
    std::string Output() const { return mTemp / "audio.raw"; }
    const TempDirectory& Temp() const { return mTemp; }

    // Runs "play" with SDL's disk audio driver writing to Output().
    int Play(double seconds, const std::vector<std::string>& names) const
    {
        std::vector<std::string> arguments = { Program(), "play", std::to_string(seconds) };
        arguments.insert(arguments.end(), names.begin(), names.end());
        // The variables hold only until this call returns; the helper inherits them because it
        // starts and ends within RunProgram.
        ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
        ScopedEnvironment file("SDL_DISKAUDIOFILE", Output().c_str());
        return zevrin::test::RunProgram(arguments);
    }

private:
    // Must stay the first member: the two below build their values from it, and being destroyed
    // last it outlives the settings that point into it.
    TempDirectory mTemp;
    ScopedEnvironment mConfig;
    ScopedEnvironment mData;
};

} // namespace

TEST(TApplicationServices, TypeTestsCompareTheWholeTypeOrItsSupertype)
{
    TempDirectory temp;
    std::string png = temp.Write("picture.png", "not really");
    std::string plain = temp.Write("plain", "no type");
    std::string bare = temp.Write("bare", "a supertype only");
    TApplication::SetType(png.c_str(), "image/png");
    // The bare supertype is a valid type with no slash, so "text" matches both as the whole type
    // and as the supertype.
    TApplication::SetType(bare.c_str(), "text");
    EXPECT_EQ(TypeAttribute(png), "image/png");

    struct Case {
        const char* name;
        std::string path;
        const char* type;
        bool isType;
        bool isSupertype;
    };
    // The comparison is exact and minds the case. The "im" row fails a check that only compares
    // the beginning of the type: the supertype has to end where the given text ends.
    const Case cases[] = {
        { "the whole type", png, "image/png", true, false },
        { "the supertype", png, "image", false, true },
        { "case matters", png, "IMAGE/PNG", false, false },
        { "case matters for the supertype", png, "Image", false, false },
        { "another subtype", png, "image/jpeg", false, false },
        { "a prefix of the supertype", png, "im", false, false },
        { "a file without a type", plain, "image/png", false, false },
        { "a file without a type, supertype", plain, "image", false, false },
        { "a type without a slash", bare, "text", true, true },
        { "a missing file", temp / "missing", "image/png", false, false },
        { "a missing file, supertype", temp / "missing", "image", false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TApplication::CheckType(c.path.c_str(), c.type), c.isType);
        EXPECT_EQ(TApplication::CheckSupertype(c.path.c_str(), c.type), c.isSupertype);
    }
    // A null path or type answers false.
    EXPECT_FALSE(TApplication::CheckType(png.c_str(), nullptr));
    EXPECT_FALSE(TApplication::CheckSupertype(nullptr, "image"));

    // Setting the type of a missing file makes none; a bad type changes
    // nothing.
    TApplication::SetType((temp / "missing").c_str(), "image/png");
    EXPECT_FALSE(std::filesystem::exists(temp / "missing"));
    TApplication::SetType(png.c_str(), "not a type");
    EXPECT_EQ(TypeAttribute(png), "image/png");
    TApplication::SetType(png.c_str(), "image/webp");
    EXPECT_TRUE(TApplication::CheckType(png.c_str(), "image/webp"));
}

TEST(TApplicationServices, LaunchFileOpensTheDocumentThroughXdgOpen)
{
    zevrin::test::FakeXdgOpen xdg;
    // Makes the documents folder the working directory, so the relative name below resolves there,
    // and so would a file made by running the name as a command.
    ScopedWorkingDirectory here(xdg.Documents());
    // The leading dash, spaces, quotes and $( ) must reach the opener as one unchanged argument; a
    // shell on the way would split or run it.
    std::string name = "-my $(touch pwned) 'picture'.png";
    std::string path = xdg.Temp().Write("documents/" + name, "picture");
    TApplication::LaunchFile(path.c_str());
    EXPECT_EQ(xdg.WaitForArguments(), std::vector<std::string> { path });
    // A relative path is the working directory's.
    TApplication::LaunchFile(name.c_str());
    EXPECT_EQ(xdg.WaitForArguments(), std::vector<std::string> { path });
    EXPECT_FALSE(std::filesystem::exists(xdg.Documents() + "/pwned"));

    // A missing path starts nothing: the roster refuses it before any
    // program runs, so there is nothing to wait for.
    TApplication::LaunchFile((xdg.Documents() + "/missing.png").c_str());
    TApplication::LaunchFile(nullptr);
    // The two launches above were recorded as well, so this relies on WaitForArguments leaving no
    // record behind.
    EXPECT_FALSE(std::filesystem::exists(xdg.Record()));
}

TEST(TApplicationServices, PlaySoundPlaysTheProgramsSoundsMixed)
{
    ServicesProgram program;
    // The shipped sound lasts 0.25 s; the same in the other formats.
    std::filesystem::copy_file(ZEVRIN_BINARY_ROOT "/bin/data/chime.wav", program.Data("chime.wav"));
    std::filesystem::copy_file(program.Data("chime.wav"), program.Data("tone.wav"));
    // The Ogg and FLAC files are encoded from the same wave, so the rows share one length and one
    // pair of limits.
    ASSERT_EQ(zevrin::test::RunProgram({ "oggenc", "-Q", "-o", program.Data("tone.ogg"), program.Data("tone.wav") }), 0);
    ASSERT_EQ(zevrin::test::RunProgram({ "flac", "-s", "-o", program.Data("tone.flac"), program.Data("tone.wav") }), 0);

    struct Case {
        const char* name;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        { "the shipped sound", { "chime.wav" } },
        { "WAV", { "tone.wav" } },
        { "Ogg Vorbis", { "tone.ogg" } },
        { "FLAC", { "tone.flac" } },
        // Played one after the other they would sound for 0.75 s.
        { "three at once, mixed", { "tone.wav", "tone.ogg", "tone.flac" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the last row's output, so the span measured belongs to this run.
        std::filesystem::remove(program.Output());
        ASSERT_EQ(program.Play(0.7, c.names), 0) << "the sound output came";
        // One sound lasts 0.25 s, and mixed sounds start close together, so the span stays between
        // 0.1 and 0.5 s. Three in a row would reach about 0.75 s.
        double span = SoundSpan(program.Output());
        EXPECT_GT(span, 0.1) << "sound was played";
        EXPECT_LT(span, 0.5) << "and mixed, not queued";
    }
}

TEST(TApplicationServices, PlaySoundOfWhatIsNoSoundPlaysNothing)
{
    ServicesProgram program;
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // helper starts.
    std::ofstream(program.Data("garbage.wav")) << "this is not a sound file";
    std::filesystem::create_directories(program.Data("folder.wav"));
    struct Case {
        const char* name;
        const char* sound;
    };
    const Case cases[] = {
        { "a missing name", "missing.wav" },
        { "a file that is no sound", "garbage.wav" },
        { "a folder", "folder.wav" },
        { "an empty name", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(program.Output());
        // The call returns once the sound was refused or started, so
        // nothing more can come when the program ends.
        ASSERT_EQ(program.Play(0, { c.sound }), 0);
        // The same -1 covers a missing output file and one that holds only silence.
        EXPECT_EQ(SoundSpan(program.Output()), -1) << "silence or no output at all";
    }
}

TEST(TApplicationServices, RegisterIconSetsTheDescriptionAndOnlyMissingIcons)
{
    ServicesProgram program;
    constexpr char kType[] = "image/x-zevrin-registered";
    const std::vector<uint8> large = ReadBytes(ZEVRIN_ICON_DIR "/large.cmap8");
    const std::vector<uint8> mini = ReadBytes(ZEVRIN_ICON_DIR "/mini.cmap8");
    // The raw icons hold one byte for a pixel and no header, so the sizes are 1024 and 256 bytes.
    ASSERT_EQ(large.size(), 32u * 32u);
    ASSERT_EQ(mini.size(), 16u * 16u);
    // Fetches an icon from the database as tightly packed pixels; a type without that icon yields
    // an empty vector, which matches none of the expected ones.
    auto iconOf = [&](icon_size which) {
        int32 side = int32(which);
        // The icon size is its side in pixels, and a BRect includes its right and bottom edges, so
        // 32 pixels run from 0 to 31.
        BBitmap icon(BRect(0, 0, float(side - 1), float(side - 1)), B_CMAP8);
        std::vector<uint8> pixels;
        if (BMimeType(kType).GetIcon(&icon, which) != B_OK)
            return pixels;
        for (int32 y = 0; y < side; y++) {
            // A bitmap row may be padded, so rows are found through BytesPerRow and only the first
            // side bytes of one are taken.
            const uint8* row = static_cast<const uint8*>(icon.Bits()) + y * icon.BytesPerRow();
            pixels.insert(pixels.end(), row, row + side);
        }
        return pixels;
    };
    auto description = [&] {
        char text[B_MIME_TYPE_LENGTH] = "";
        BMimeType(kType).GetShortDescription(text);
        return std::string(text);
    };

    // Neither icon yet: both come from the program's file.
    ASSERT_EQ(zevrin::test::RunProgram({ program.Program(), "register", kType, "Registered pictures" }), 0);
    EXPECT_EQ(description(), "Registered pictures");
    EXPECT_EQ(iconOf(B_LARGE_ICON), large);
    EXPECT_EQ(iconOf(B_MINI_ICON), mini);

    // Both there: only the description changes.
    BBitmap other(BRect(0, 0, 31, 31), B_CMAP8);
    // A plain icon of zeros stands for one the type already has; the second registration must
    // leave these pixels in place while it changes the description.
    std::memset(other.Bits(), 0, size_t(other.BitsLength()));
    ASSERT_EQ(BMimeType(kType).SetIcon(&other, B_LARGE_ICON), B_OK);
    ASSERT_EQ(zevrin::test::RunProgram({ program.Program(), "register", kType, "Renamed pictures" }), 0);
    EXPECT_EQ(description(), "Renamed pictures");
    EXPECT_EQ(iconOf(B_LARGE_ICON), std::vector<uint8>(32 * 32, 0)) << "an icon the type has is kept";
    EXPECT_EQ(iconOf(B_MINI_ICON), mini);

    // A type the program has no icons for gets its description only.
    ASSERT_EQ(zevrin::test::RunProgram({ program.Program(), "register", "image/x-zevrin-other", "Other" }), 0);
    char text[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(BMimeType("image/x-zevrin-other").GetShortDescription(text), B_OK);
    EXPECT_STREQ(text, "Other");
    BBitmap none(BRect(0, 0, 31, 31), B_CMAP8);
    // The lookup has to report a missing entry, which shows that registering did not store an icon
    // borrowed from the other type.
    EXPECT_EQ(BMimeType("image/x-zevrin-other").GetIcon(&none, B_LARGE_ICON), B_ENTRY_NOT_FOUND);
}

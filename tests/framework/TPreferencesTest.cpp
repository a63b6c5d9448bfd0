#include "framework/TPreferences.h"
#include "tests/imaging/TestSeed.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char kFileName[] = "Zevrin_settings";

// Each test gets a settings directory of its own through XDG_CONFIG_HOME.
class TPreferencesTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tprefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRoot = pattern;
        mSettings = mRoot + "/config";
        std::filesystem::create_directory(mSettings);
        const char* old = getenv("XDG_CONFIG_HOME");
        mHadOld = old != nullptr;
        if (mHadOld)
            mOld = old;
        UseSettingsDirectory(mSettings);
    }

    void TearDown() override
    {
        if (mHadOld)
            setenv("XDG_CONFIG_HOME", mOld.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(mRoot);
    }

    static void UseSettingsDirectory(const std::string& directory)
    {
        setenv("XDG_CONFIG_HOME", directory.c_str(), 1);
    }

    std::string SettingsFile() const { return mSettings + "/" + kFileName; }

    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The names in a directory, so that a test can see that no temporary
    // file was left behind.
    static std::vector<std::string> Entries(const std::string& directory)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string mRoot;
    std::string mSettings;
    std::string mOld;
    bool mHadOld = false;
};

template<typename T>
bool SameBits(const T& a, const T& b)
{
    return memcmp(&a, &b, sizeof(T)) == 0;
}

float FloatFromBits(uint32_t bits)
{
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

double DoubleFromBits(uint64_t bits)
{
    double value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

} // namespace

TEST_F(TPreferencesTest, EveryTypeSurvivesASaveAndALoadBitForBit)
{
    const float floats[] = { FloatFromBits(0x7fc12345), FloatFromBits(0xffa00001), -0.0f, 0.0f,
        FloatFromBits(1), INFINITY, -INFINITY, FLT_MAX, 1.0f / 3.0f };
    const double doubles[] = { DoubleFromBits(0x7ff8000000012345), DoubleFromBits(0xfff0000000000001), -0.0, 0.0,
        DoubleFromBits(1), INFINITY, -DBL_MAX, 0.1 };
    std::string longText(100000, 'x');
    for (size_t i = 0; i < longText.size(); i++)
        longText[i] = char(1 + i % 255);
    const std::string strings[] = { "", "de", "\xc3\x96"
                                              "ffnen",
        longText };
    const BRect rects[] = { BRect(100, 120, 499, 419), BRect(-0.0f, NAN, INFINITY, -INFINITY),
        BRect(FloatFromBits(0x7f800001), 1e-40f, -5, 7.25f) };
    const BPoint points[] = { BPoint(-0.0f, 0.0f), BPoint(NAN, -INFINITY), BPoint(12.5f, -3) };
    const int8 int8s[] = { -128, 127, 0 };
    const int16 int16s[] = { -32768, 32767 };
    const int32 int32s[] = { INT32_MIN, INT32_MAX, -1 };
    const int64 int64s[] = { INT64_MIN, INT64_MAX, 1 };

    auto key = [](const char* type, size_t index) { return std::string(type) + std::to_string(index); };
    {
        TPreferences prefs(kFileName);
        EXPECT_EQ(prefs.SetBool("yes", true), B_OK);
        EXPECT_EQ(prefs.SetBool("no", false), B_OK);
        for (size_t i = 0; i < std::size(floats); i++)
            EXPECT_EQ(prefs.SetFloat(key("f", i).c_str(), floats[i]), B_OK);
        for (size_t i = 0; i < std::size(doubles); i++)
            EXPECT_EQ(prefs.SetDouble(key("d", i).c_str(), doubles[i]), B_OK);
        for (size_t i = 0; i < std::size(strings); i++)
            EXPECT_EQ(prefs.SetString(key("s", i).c_str(), strings[i].c_str()), B_OK);
        for (size_t i = 0; i < std::size(rects); i++)
            EXPECT_EQ(prefs.SetRect(key("r", i).c_str(), rects[i]), B_OK);
        for (size_t i = 0; i < std::size(points); i++)
            EXPECT_EQ(prefs.SetPoint(key("p", i).c_str(), points[i]), B_OK);
        for (size_t i = 0; i < std::size(int8s); i++)
            EXPECT_EQ(prefs.SetInt8(key("i8_", i).c_str(), int8s[i]), B_OK);
        for (size_t i = 0; i < std::size(int16s); i++)
            EXPECT_EQ(prefs.SetInt16(key("i16_", i).c_str(), int16s[i]), B_OK);
        for (size_t i = 0; i < std::size(int32s); i++)
            EXPECT_EQ(prefs.SetInt32(key("i32_", i).c_str(), int32s[i]), B_OK);
        for (size_t i = 0; i < std::size(int64s); i++)
            EXPECT_EQ(prefs.SetInt64(key("i64_", i).c_str(), int64s[i]), B_OK);
    }
    EXPECT_EQ(Entries(mSettings), std::vector<std::string> { kFileName }) << "no temporary file is left";

    TPreferences prefs(kFileName);
    ASSERT_EQ(prefs.InitCheck(), B_OK);
    EXPECT_EQ(prefs.what, four_char_code("pref"));
    bool flag = false;
    EXPECT_EQ(prefs.GetBool("yes", &flag), B_OK);
    EXPECT_TRUE(flag);
    EXPECT_EQ(prefs.GetBool("no", &flag), B_OK);
    EXPECT_FALSE(flag);
    for (size_t i = 0; i < std::size(floats); i++) {
        SCOPED_TRACE(key("f", i));
        float value = 0;
        ASSERT_EQ(prefs.GetFloat(key("f", i).c_str(), &value), B_OK);
        EXPECT_TRUE(SameBits(value, floats[i])) << value << " against " << floats[i];
    }
    for (size_t i = 0; i < std::size(doubles); i++) {
        SCOPED_TRACE(key("d", i));
        double value = 0;
        ASSERT_EQ(prefs.GetDouble(key("d", i).c_str(), &value), B_OK);
        EXPECT_TRUE(SameBits(value, doubles[i])) << value << " against " << doubles[i];
    }
    for (size_t i = 0; i < std::size(strings); i++) {
        SCOPED_TRACE(key("s", i));
        const char* value = nullptr;
        ASSERT_EQ(prefs.GetString(key("s", i).c_str(), &value), B_OK);
        EXPECT_EQ(std::string(value), strings[i]);
    }
    for (size_t i = 0; i < std::size(rects); i++) {
        SCOPED_TRACE(key("r", i));
        BRect value;
        ASSERT_EQ(prefs.GetRect(key("r", i).c_str(), &value), B_OK);
        EXPECT_TRUE(SameBits(value.left, rects[i].left) && SameBits(value.top, rects[i].top)
            && SameBits(value.right, rects[i].right) && SameBits(value.bottom, rects[i].bottom));
    }
    for (size_t i = 0; i < std::size(points); i++) {
        SCOPED_TRACE(key("p", i));
        BPoint value;
        ASSERT_EQ(prefs.GetPoint(key("p", i).c_str(), &value), B_OK);
        EXPECT_TRUE(SameBits(value.x, points[i].x) && SameBits(value.y, points[i].y));
    }
    for (size_t i = 0; i < std::size(int8s); i++) {
        int8 value = 0;
        ASSERT_EQ(prefs.GetInt8(key("i8_", i).c_str(), &value), B_OK);
        EXPECT_EQ(value, int8s[i]);
    }
    for (size_t i = 0; i < std::size(int16s); i++) {
        int16 value = 0;
        ASSERT_EQ(prefs.GetInt16(key("i16_", i).c_str(), &value), B_OK);
        EXPECT_EQ(value, int16s[i]);
    }
    for (size_t i = 0; i < std::size(int32s); i++) {
        int32 value = 0;
        ASSERT_EQ(prefs.GetInt32(key("i32_", i).c_str(), &value), B_OK);
        EXPECT_EQ(value, int32s[i]);
    }
    for (size_t i = 0; i < std::size(int64s); i++) {
        int64 value = 0;
        ASSERT_EQ(prefs.GetInt64(key("i64_", i).c_str(), &value), B_OK);
        EXPECT_EQ(value, int64s[i]);
    }
}

TEST_F(TPreferencesTest, FirstRunStartsEmptyAndWritesTheFileAtExit)
{
    {
        TPreferences prefs(kFileName);
        EXPECT_EQ(prefs.InitCheck(), B_ENTRY_NOT_FOUND);
        EXPECT_TRUE(prefs.IsEmpty());
        const char* language = nullptr;
        EXPECT_NE(prefs.GetString("language", &language), B_OK);
        EXPECT_EQ(prefs.SetString("language", "Deutsch"), B_OK);
        EXPECT_FALSE(std::filesystem::exists(SettingsFile())) << "nothing is written before the exit";
    }
    TPreferences prefs(kFileName);
    EXPECT_EQ(prefs.InitCheck(), B_OK);
    const char* language = nullptr;
    ASSERT_EQ(prefs.GetString("language", &language), B_OK);
    EXPECT_STREQ(language, "Deutsch");
}

// A new account has no ~/.config: the first exit makes it, private to the
// user, so that the next run finds its settings.
TEST_F(TPreferencesTest, AMissingSettingsDirectoryIsMadeAtExit)
{
    std::string directory = mRoot + "/new-account/config";
    UseSettingsDirectory(directory);
    {
        TPreferences prefs(kFileName);
        EXPECT_NE(prefs.InitCheck(), B_OK);
        EXPECT_EQ(prefs.SetString("language", "Deutsch"), B_OK);
        EXPECT_FALSE(std::filesystem::exists(directory)) << "nothing is made before the exit";
    }
    struct stat info;
    ASSERT_EQ(stat(directory.c_str(), &info), 0) << directory << " was not made";
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    TPreferences prefs(kFileName);
    EXPECT_EQ(prefs.InitCheck(), B_OK);
    const char* language = nullptr;
    ASSERT_EQ(prefs.GetString("language", &language), B_OK);
    EXPECT_STREQ(language, "Deutsch");
}

TEST_F(TPreferencesTest, SetReplacesTheFirstValueOfItsType)
{
    TPreferences prefs(kFileName);
    EXPECT_EQ(prefs.SetInt32("count", 1), B_OK);
    EXPECT_EQ(prefs.SetInt32("count", 2), B_OK);
    type_code type = 0;
    int32 count = 0;
    ASSERT_EQ(prefs.GetInfo("count", &type, &count), B_OK);
    EXPECT_EQ(count, 1);
    int32 value = 0;
    EXPECT_EQ(prefs.GetInt32("count", &value), B_OK);
    EXPECT_EQ(value, 2);

    // A name that holds another type: the add is tried and its status given.
    EXPECT_EQ(prefs.SetString("count", "two"), prefs.AddString("count", "two"));
    EXPECT_NE(prefs.SetString("count", "two"), B_OK);
    const char* text = nullptr;
    EXPECT_NE(prefs.GetString("count", &text), B_OK);
    EXPECT_EQ(prefs.GetInt32("count", &value), B_OK);
    EXPECT_EQ(value, 2);
    EXPECT_NE(prefs.GetInt32("never set", &value), B_OK);
    EXPECT_EQ(prefs.SetString("null", nullptr), prefs.AddString("null", nullptr));
}

TEST_F(TPreferencesTest, DamagedOrForeignFilesStartEmptyAndAreRewritten)
{
    std::string valid;
    {
        TPreferences prefs(kFileName);
        prefs.SetInt32("kept", 7);
        prefs.SetString("text", "some text that makes the message longer");
    }
    valid = ReadFile(SettingsFile());
    ASSERT_FALSE(valid.empty());

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        { "zero bytes", "" },
        { "garbage", "this is not a settings file at all\n" },
        { "png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) },
        { "truncated", valid.substr(0, valid.size() / 2) },
        { "one byte short", valid.substr(0, valid.size() - 1) },
        { "bit flipped", std::string(1, char(valid[0] ^ 0x40)) + valid.substr(1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(SettingsFile(), c.bytes);
        {
            TPreferences prefs(kFileName);
            EXPECT_NE(prefs.InitCheck(), B_OK);
            EXPECT_TRUE(prefs.IsEmpty());
            EXPECT_EQ(prefs.what, four_char_code("pref"));
            prefs.SetInt32("after", 3);
        }
        TPreferences prefs(kFileName);
        EXPECT_EQ(prefs.InitCheck(), B_OK);
        int32 value = 0;
        EXPECT_EQ(prefs.GetInt32("after", &value), B_OK);
        EXPECT_EQ(value, 3);
    }
}

TEST_F(TPreferencesTest, UnusableSettingsPlacesKeepSettingsInMemoryAndDiskUntouched)
{
    enum Place { DirectoryAtFile,
        FileAtDirectory };
    struct Case {
        const char* name;
        Place place;
    };
    const Case cases[] = {
        { "a directory where the file should be", DirectoryAtFile },
        { "a file where the settings directory should be", FileAtDirectory },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string directory = mRoot + "/" + std::to_string(int(c.place));
        if (c.place == DirectoryAtFile) {
            std::filesystem::create_directories(directory + "/" + kFileName + "/inner");
        } else if (c.place == FileAtDirectory) {
            WriteFile(directory, "keep");
        }
        UseSettingsDirectory(directory);
        {
            TPreferences prefs(kFileName);
            EXPECT_NE(prefs.InitCheck(), B_OK);
            EXPECT_EQ(prefs.SetRect("w_pos", BRect(1, 2, 3, 4)), B_OK);
            BRect frame;
            EXPECT_EQ(prefs.GetRect("w_pos", &frame), B_OK);
            EXPECT_EQ(frame, BRect(1, 2, 3, 4));
        }
        switch (c.place) {
        case DirectoryAtFile:
            EXPECT_TRUE(std::filesystem::is_directory(directory + "/" + kFileName + "/inner"));
            EXPECT_EQ(Entries(directory), std::vector<std::string> { kFileName }) << "the temporary file is removed";
            break;
        case FileAtDirectory:
            EXPECT_EQ(ReadFile(directory), "keep");
            break;
        }
    }
}

TEST_F(TPreferencesTest, FileNamesThatNameNoFileWriteNothing)
{
    std::string absolute = mRoot + "/elsewhere";
    const char* names[] = { nullptr, "", absolute.c_str() };
    for (const char* name : names) {
        SCOPED_TRACE(name == nullptr ? "null" : name);
        {
            TPreferences prefs(name);
            EXPECT_NE(prefs.InitCheck(), B_OK);
            EXPECT_EQ(prefs.SetInt32("kept in memory", 1), B_OK);
            int32 value = 0;
            EXPECT_EQ(prefs.GetInt32("kept in memory", &value), B_OK);
            EXPECT_EQ(value, 1);
        }
        EXPECT_TRUE(Entries(mSettings).empty());
        EXPECT_EQ(Entries(mRoot), std::vector<std::string> { "config" });
    }
}

TEST_F(TPreferencesTest, KilledSavesNeverLeaveABrokenFile)
{
    // A payload large enough that a save takes a while, so that many kills
    // land inside one.
    const std::string payload(512 * 1024, 'p');
    {
        TPreferences prefs(kFileName);
        prefs.SetString("payload", payload.c_str());
        prefs.SetInt32("round", -1);
    }
    uint32 seed = TestSeed();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delay(0, 4000);
    SCOPED_TRACE("seed " + std::to_string(seed));

    const int kRuns = 200;
    int32 lastRound = -1;
    for (int run = 0; run < kRuns; run++) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Load and save for ever, each store a little different.
            for (int32 round = 0;; round++) {
                TPreferences prefs(kFileName);
                if (prefs.InitCheck() != B_OK)
                    _exit(3);
                prefs.SetInt32("round", round);
            }
        }
        // The kill's moment is what is random; nothing waits for the child.
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "run " << run << ": the child saw a broken file (status " << status << ")";

        TPreferences prefs(kFileName);
        ASSERT_EQ(prefs.InitCheck(), B_OK) << "run " << run;
        const char* text = nullptr;
        ASSERT_EQ(prefs.GetString("payload", &text), B_OK) << "run " << run;
        ASSERT_EQ(strlen(text), payload.size()) << "run " << run;
        ASSERT_EQ(prefs.GetInt32("round", &lastRound), B_OK) << "run " << run;
        // Each killed child may leave its own temporary file; clear them so
        // that they cannot hide a broken settings file.
        for (const std::string& name : Entries(mSettings)) {
            if (name != kFileName)
                std::filesystem::remove(mSettings + "/" + name);
        }
    }
    TPreferences prefs(kFileName);
    EXPECT_EQ(prefs.InitCheck(), B_OK);
}

TEST_F(TPreferencesTest, ThreadsSetAndGetAtOnce)
{
    TPreferences prefs(kFileName);
    const int32 kRounds = 3000;
    auto worker = [&prefs, kRounds](std::string mine, std::string theirs) {
        for (int32 i = 0; i < kRounds; i++) {
            EXPECT_EQ(prefs.SetInt32((mine + "_n").c_str(), i), B_OK);
            EXPECT_EQ(prefs.SetRect((mine + "_r").c_str(), BRect(0, 0, float(i), float(i))), B_OK);
            int32 value = -1;
            if (prefs.GetInt32((theirs + "_n").c_str(), &value) == B_OK) {
                EXPECT_LT(value, kRounds);
            }
            BRect frame;
            if (prefs.GetRect((theirs + "_r").c_str(), &frame) == B_OK) {
                EXPECT_EQ(frame.right, frame.bottom);
            }
            EXPECT_EQ(prefs.InitCheck(), B_ENTRY_NOT_FOUND);
        }
    };
    std::thread first(worker, "a", "b");
    std::thread second(worker, "b", "a");
    first.join();
    second.join();
    int32 value = 0;
    EXPECT_EQ(prefs.GetInt32("a_n", &value), B_OK);
    EXPECT_EQ(value, kRounds - 1);
    EXPECT_EQ(prefs.GetInt32("b_n", &value), B_OK);
    EXPECT_EQ(value, kRounds - 1);
}

namespace {

// The id of a process that has ended and been waited for, so that no
// process of that id exists (unless the system hands the id out again
// within the test, which it does only after going round all ids).
pid_t EndedProcessId()
{
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return child;
}

// A process that lives until the object is destroyed: it waits for the
// end of a pipe that only this object holds open.
class LiveProcess {
public:
    LiveProcess()
    {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        mChild = fork();
        if (mChild == 0) {
            close(ends[1]);
            char byte;
            while (read(ends[0], &byte, 1) < 0 && errno == EINTR) {
            }
            _exit(0);
        }
        close(ends[0]);
        mWriteEnd = ends[1];
    }

    ~LiveProcess()
    {
        if (mWriteEnd >= 0)
            close(mWriteEnd);
        int status = 0;
        while (mChild > 0 && waitpid(mChild, &status, 0) < 0 && errno == EINTR) {
        }
    }

    pid_t Id() const { return mChild; }

private:
    pid_t mChild = -1;
    int mWriteEnd = -1;
};

mode_t Permissions(const std::string& path)
{
    struct stat info = {};
    if (stat(path.c_str(), &info) != 0)
        return mode_t(-1);
    return info.st_mode & 07777;
}

std::string Temporary(const std::string& path, const std::string& id)
{
    return path + ".tmp-" + id;
}

} // namespace

// A settings file kept elsewhere and linked into the settings directory
// stays a link after a save, and what the save wrote is in the link's
// target, beside which the temporary file was made and renamed.
TEST_F(TPreferencesTest, ASymbolicLinkStaysALinkAndItsTargetIsWritten)
{
    struct Case {
        const char* name;
        // The link's text, relative to the settings directory or absolute.
        std::string link;
        // A second link inside the dotfiles folder, when not empty: the
        // first link names it, and it names the target.
        std::string middle;
        // The target's name in the dotfiles folder.
        std::string target;
        bool targetExists;
    };
    const std::string dotfiles = mRoot + "/dotfiles";
    const Case cases[] = {
        { "a relative link into another folder", "../dotfiles/Zevrin_settings", "", "Zevrin_settings", true },
        { "an absolute link", dotfiles + "/kept_settings", "", "kept_settings", true },
        { "a link to a link", "../dotfiles/middle", "kept_settings", "kept_settings", true },
        { "a link whose target is not there yet", "../dotfiles/new_settings", "", "new_settings", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dotfiles);
        std::filesystem::remove(SettingsFile());
        std::filesystem::create_directory(dotfiles);
        const std::string target = dotfiles + "/" + c.target;
        if (c.targetExists)
            WriteFile(target, "old bytes, no settings");
        if (!c.middle.empty())
            std::filesystem::create_symlink(c.middle, dotfiles + "/middle");
        std::filesystem::create_symlink(c.link, SettingsFile());
        // Temporary files of an ended process, beside the link (where
        // earlier saves made them) and beside the target.
        const std::string ended = std::to_string(EndedProcessId());
        WriteFile(Temporary(SettingsFile(), ended), "stale");
        WriteFile(Temporary(target, ended), "stale");

        {
            TPreferences prefs(kFileName);
            EXPECT_NE(prefs.InitCheck(), B_OK) << "the old bytes hold no settings";
            EXPECT_EQ(prefs.SetString("language", c.name), B_OK);
        }

        EXPECT_TRUE(std::filesystem::is_symlink(SettingsFile()));
        EXPECT_EQ(std::filesystem::read_symlink(SettingsFile()).string(), c.link);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)));
        EXPECT_EQ(Entries(mSettings), std::vector<std::string> { kFileName });
        std::vector<std::string> expected { c.target };
        if (!c.middle.empty())
            expected.push_back("middle");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Entries(dotfiles), expected);

        // Through the link, and from the target itself.
        TPreferences prefs(kFileName);
        ASSERT_EQ(prefs.InitCheck(), B_OK);
        const char* language = nullptr;
        ASSERT_EQ(prefs.GetString("language", &language), B_OK);
        EXPECT_STREQ(language, c.name);
        EXPECT_EQ(ReadFile(target), ReadFile(SettingsFile()));
    }
}

// The new file takes the old one's permissions: a file kept private stays
// private, through a link too, where the target's permissions count.
TEST_F(TPreferencesTest, ASaveKeepsTheFilesPermissions)
{
    struct Case {
        const char* name;
        mode_t permissions;
        bool throughLink;
    };
    const Case cases[] = {
        { "private", 0600, false },
        { "group-readable", 0640, false },
        { "read-only", 0444, false },
        { "everyone may read and write", 0666, false },
        { "private, behind a link", 0600, true },
    };
    const std::string target = mRoot + "/elsewhere_settings";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(SettingsFile());
        std::filesystem::remove(target);
        const std::string file = c.throughLink ? target : SettingsFile();
        if (c.throughLink)
            std::filesystem::create_symlink(target, SettingsFile());
        {
            TPreferences prefs(kFileName);
            prefs.SetInt32("round", 1);
        }
        ASSERT_EQ(chmod(file.c_str(), c.permissions), 0);
        {
            TPreferences prefs(kFileName);
            EXPECT_EQ(prefs.InitCheck(), B_OK);
            prefs.SetInt32("round", 2);
        }
        EXPECT_EQ(Permissions(file), c.permissions) << std::oct << Permissions(file) << " against " << c.permissions;
        EXPECT_EQ(std::filesystem::is_symlink(SettingsFile()), c.throughLink);
        TPreferences prefs(kFileName);
        int32 round = 0;
        EXPECT_EQ(prefs.GetInt32("round", &round), B_OK);
        EXPECT_EQ(round, 2);
    }
}

// A save removes the temporary files that saves of ended processes left,
// and nothing else: not the file of a process that still runs, nor any
// name that only looks like a temporary file's.
TEST_F(TPreferencesTest, ASaveRemovesTemporaryFilesOfEndedProcessesOnly)
{
    LiveProcess live;
    ASSERT_GT(live.Id(), 0);
    const std::string ended = std::to_string(EndedProcessId());
    const std::string endedToo = std::to_string(EndedProcessId());
    struct Case {
        std::string name;
        bool removed;
    };
    const std::string file = kFileName;
    const Case cases[] = {
        { Temporary(file, ended), true },
        { Temporary(file, std::to_string(live.Id())), false },
        { Temporary(file, "1"), false },
        { Temporary(file, "0" + ended), false },
        { Temporary(file, "+" + ended), false },
        { Temporary(file, ended + "x"), false },
        { Temporary(file, ""), false },
        { Temporary(file, "99999999999"), false },
        { Temporary("Other_settings", ended), false },
        { file + ".tmp" + ended, false },
    };
    for (const Case& c : cases)
        WriteFile(mSettings + "/" + c.name, "stale");
    // A folder of the right name is no temporary file.
    std::filesystem::create_directory(mSettings + "/" + Temporary(file, endedToo));
    {
        TPreferences prefs(kFileName);
        prefs.SetBool("saved", true);
    }
    std::vector<std::string> expected { kFileName, Temporary(file, endedToo) };
    for (const Case& c : cases) {
        if (!c.removed)
            expected.push_back(c.name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(mSettings), expected);
    TPreferences prefs(kFileName);
    bool saved = false;
    EXPECT_EQ(prefs.GetBool("saved", &saved), B_OK);
    EXPECT_TRUE(saved);
}

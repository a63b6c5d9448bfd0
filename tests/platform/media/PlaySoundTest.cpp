#include "platform/media/PlaySound.h"
#include "platform/kernel/Errors.h"
#include "platform/storage/EntryRef.h"

#include "tests/platform/storage/TempDirectory.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// A mono 16-bit WAV file of a tone lasting the given seconds.
std::string WriteTone(const TempDirectory& temp, const char* name, double seconds)
{
    const uint32 rate = 22050;
    uint32 samples = uint32(seconds * rate);
    std::vector<int16> data(samples);
    for (uint32 i = 0; i < samples; i++)
        data[i] = int16(3000 * std::sin(2 * 3.14159265 * 440 * i / rate));
    auto put32 = [](std::ofstream& out, uint32 v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [](std::ofstream& out, uint16 v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    std::string path = temp / name;
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    put32(out, 36 + samples * 2);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, rate);
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, samples * 2);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(samples * 2));
    return path;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The tests play into SDL's dummy audio driver, never a real sound card.
// The test properties ask for it too; this holds also when they do not
// reach the process.
class PlaySound : public testing::Test {
protected:
    static void SetUpTestSuite() { ::setenv("SDL_AUDIODRIVER", "dummy", 0); }
};

} // namespace

TEST_F(PlaySound, PlaysInTheBackgroundAndMixes)
{
    TempDirectory temp;
    entry_ref ref(WriteTone(temp, "beep.wav", 0.2).c_str());

    // More sounds than the mixer has channels at first, all at once.
    std::set<sound_handle> handles;
    for (int i = 0; i < 20; i++) {
        sound_handle handle = play_sound(&ref, true, false, true);
        ASSERT_GT(handle, 0) << "sound " << i;
        handles.insert(handle);
    }
    EXPECT_EQ(handles.size(), 20u) << "every sound has its own handle";
    for (sound_handle handle : handles)
        EXPECT_EQ(wait_for_sound(handle), B_OK);
    EXPECT_EQ(stop_sound(*handles.begin()), B_BAD_VALUE) << "a played sound is gone";

    // In the foreground the call returns once the sound has played.
    sound_handle handle = play_sound(&ref, true, false, false);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(stop_sound(handle), B_BAD_VALUE);
}

TEST_F(PlaySound, StopEndsASoundEarly)
{
    TempDirectory temp;
    entry_ref ref(WriteTone(temp, "long.wav", 20.0).c_str());
    auto start = std::chrono::steady_clock::now();
    sound_handle handle = play_sound(&ref, false, false, true);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(stop_sound(handle), B_OK);
    EXPECT_EQ(wait_for_sound(handle), B_OK);
    EXPECT_LT(SecondsSince(start), 10.0) << "the 20 s sound was stopped";
}

TEST_F(PlaySound, RefusesWhatIsNoSound)
{
    TempDirectory temp;
    entry_ref missing((temp / "missing.wav").c_str());
    entry_ref directory(temp.Path().c_str());
    entry_ref garbage(temp.Write("garbage.wav", "this is not a sound file at all").c_str());
    EXPECT_EQ(play_sound(&missing, true, false, true), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(play_sound(&directory, true, false, true), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(play_sound(&garbage, true, false, true), B_BAD_DATA);
    EXPECT_EQ(play_sound(nullptr, true, false, true), B_BAD_VALUE);
    EXPECT_EQ(stop_sound(0), B_BAD_VALUE);
    EXPECT_EQ(wait_for_sound(-5), B_BAD_VALUE);
}

// make_sound: writes the program directory's short sounds (22050 Hz, 16-bit
// mono WAV) into OUTPUT_DIR, for the programs built on the framework to play
// with TApplication::PlaySound(name):
//
//   chime.wav        a soft two-note chime (0.25 s)
//   image-saved.wav  the studio's "image saved": three notes rising
//                    through a major chord, with a touch of the octave
//                    above each (0.45 s)
//
//   make_sound OUTPUT_DIR
//
// Made at build time rather than kept as samples, so every byte of them
// comes from this file.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// A sine from `start` seconds on, dying away at `decay` per second, in the
// mix at `weight`. Its phase runs from the sound's start.
struct Note {
    double frequency;
    double start;
    double decay;
    double weight;
};

struct Sound {
    const char* name;
    double seconds;
    std::vector<Note> notes;
};

void Put16(std::ofstream& out, uint16_t value)
{
    char bytes[2] = { char(value & 0xff), char(value >> 8) };
    out.write(bytes, 2);
}

void Put32(std::ofstream& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.put(char((value >> shift) & 0xff));
}

bool Write(const Sound& sound, const std::string& path)
{
    uint32_t count = uint32_t(sound.seconds * kRate);
    std::vector<int16_t> samples(count);
    for (uint32_t i = 0; i < count; i++) {
        double t = double(i) / kRate;
        double mix = 0;
        for (const Note& note : sound.notes)
            if (t >= note.start)
                mix += note.weight * (std::sin(2 * kPi * note.frequency * t) * std::exp(-(t - note.start) * note.decay));
        // A short rise at the start avoids a click.
        double rise = std::min(1.0, t / 0.004);
        samples[i] = int16_t(std::lround(9000 * rise * mix));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write("RIFF", 4);
    Put32(out, 36 + count * 2);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // one channel
    Put32(out, kRate);
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, count * 2);
    for (int16_t sample : samples)
        Put16(out, uint16_t(sample));
    return bool(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sound OUTPUT_DIR\n");
        return 2;
    }
    const Sound sounds[] = {
        // E6, then a fifth above from a third of the way in.
        { "chime.wav", 0.25, { { 1318.5, 0, 14, 1 }, { 1975.5, 0.25 / 3, 16, 0.7 } } },
        // C6, E6 and G6 70 ms apart, the last one ringing longest; each
        // with its octave, quieter and dying faster, for a rounder tone.
        { "image-saved.wav", 0.45,
            { { 1046.5, 0, 18, 0.55 }, { 2093.0, 0, 30, 0.12 },
                { 1318.5, 0.07, 16, 0.6 }, { 2637.0, 0.07, 28, 0.12 },
                { 1568.0, 0.14, 10, 0.75 }, { 3136.0, 0.14, 24, 0.12 } } },
    };
    for (const Sound& sound : sounds) {
        std::string path = std::string(argv[1]) + "/" + sound.name;
        if (!Write(sound, path)) {
            std::fprintf(stderr, "make_sound: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

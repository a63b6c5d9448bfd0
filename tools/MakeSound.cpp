// make_sound: writes the program directory's short sound, a soft two-note
// chime (0.25 s, 22050 Hz, 16-bit mono WAV), for the programs built on the
// framework to play with TApplication::PlaySound("chime.wav").
//
//   make_sound OUTPUT
//
// Made at build time rather than kept as a sample, so every byte of it
// comes from this file.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr uint32_t kRate = 22050;
constexpr double kSeconds = 0.25;
constexpr double kPi = 3.14159265358979323846;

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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sound OUTPUT\n");
        return 2;
    }
    uint32_t count = uint32_t(kSeconds * kRate);
    std::vector<int16_t> samples(count);
    for (uint32_t i = 0; i < count; i++) {
        double t = double(i) / kRate;
        // E6, then a fifth above from a third of the way in, each dying
        // away; a short rise at the start avoids a click.
        double first = std::sin(2 * kPi * 1318.5 * t) * std::exp(-t * 14);
        double second = t > kSeconds / 3 ? std::sin(2 * kPi * 1975.5 * t) * std::exp(-(t - kSeconds / 3) * 16) : 0;
        double rise = std::min(1.0, t / 0.004);
        samples[i] = int16_t(std::lround(9000 * rise * (first + 0.7 * second)));
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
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
    if (!out) {
        std::fprintf(stderr, "make_sound: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// Reads arbitrary bytes with every MFile read, from memory and from disk.
// The first bytes of the input are a small program (which read, with which
// length), the rest is the data. Destinations are heap blocks of exactly
// the length given, so ASan sees any write past or before them.

#include "foundation/MFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const size_t kMaxInput = 1 << 16;
const size_t kProgramLength = 24;

// Lengths around every limit of the reads: none, one, the quoted-string and
// line limits, and the sizes the strings file uses.
const int32 kLengths[] = { -300, -1, 0, 1, 2, 3, 4, 10, 253, 254, 255, 256, 257, 1024 };

void Check(bool condition)
{
    if (!condition)
        abort();
}

void ReadInto(MFile& file, uint8_t op, int32 len)
{
    size_t blockSize = len > 0 ? size_t(len) : 1;
    char* dst = new char[blockSize];
    memset(dst, 0x5a, blockSize);
    bool read = false;
    switch (op % 3) {
    case 0:
        read = file.ReadString(len, dst);
        break;
    case 1:
        read = file.ReadLine(len, dst);
        break;
    default:
        read = file.ReadQuoteString(len, dst);
        break;
    }
    if (len <= 0)
        Check(!read && dst[0] == 0x5a);
    if (read)
        Check(strnlen(dst, blockSize) < blockSize);
    delete[] dst;
}

void Run(MFile& file, const uint8_t* program, size_t programLength)
{
    for (size_t i = 0; i < programLength; i++) {
        uint8_t op = program[i];
        int32 len = kLengths[(op >> 4) % (sizeof(kLengths) / sizeof(kLengths[0]))];
        int32 number;
        float real;
        bool flag;
        char c;
        MVector2 v2;
        MVector3 v3;
        switch (op % 16) {
        case 0:
            file.ReadInt(&number);
            break;
        case 1:
            file.ReadFloat(&real);
            break;
        case 2:
            file.ReadBool(&flag);
            break;
        case 3:
        case 4:
        case 5:
            ReadInto(file, op % 16 - 3, len);
            break;
        case 6:
            file.ReadVector2(&v2);
            break;
        case 7:
            file.ReadVector3(&v3);
            break;
        case 8:
            file.ReadChar(&c);
            break;
        case 9:
            file.ReadToNextChar(char(op >> 4));
            break;
        case 10:
            file.SkipLine();
            break;
        case 11:
            file.Mark();
            break;
        case 12:
            file.GoToMark();
            break;
        case 13:
            file.Rewind();
            break;
        default:
            file.AtEOF();
            break;
        }
    }
    // Reading on to the end always ends.
    int32 number;
    while (!file.AtEOF()) {
        if (!file.ReadInt(&number))
            file.SkipLine();
    }
}

const char* TempPath()
{
    static char path[] = "/tmp/FuzzMFile-XXXXXX";
    static bool made = false;
    if (!made) {
        int descriptor = mkstemp(path);
        Check(descriptor >= 0);
        close(descriptor);
        made = true;
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > kMaxInput)
        return 0;
    size_t programLength = size < kProgramLength ? size : kProgramLength;
    const uint8_t* data = bytes + programLength;
    size_t dataSize = size - programLength;

    // A heap copy of exactly the data, so that a read past it is seen.
    char* buffer = new char[dataSize > 0 ? dataSize : 1];
    memcpy(buffer, data, dataSize);
    {
        MFile memory;
        Check(memory.OpenMem(buffer, int32(dataSize), true));
        Run(memory, bytes, programLength);
    }
    delete[] buffer;

    FILE* file = fopen(TempPath(), "wb");
    Check(file != nullptr);
    Check(fwrite(data, 1, dataSize, file) == dataSize);
    fclose(file);
    MFile disk;
    Check(disk.OpenDisk(TempPath(), true));
    Run(disk, bytes, programLength);
    return 0;
}

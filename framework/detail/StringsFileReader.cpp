#include "framework/detail/StringsFileReader.h"

namespace {

// The integer of a header record.
constexpr int32 kHeaderId = -1;

} // namespace

bool StringsFileReader::Open(const char* path)
{
    return mFile.OpenDisk(path, true);
}

StringsFileReader::Record StringsFileReader::Next()
{
    while (!mFile.AtEOF()) {
        int32 value = 0;
        if (!mFile.ReadInt(&value)) {
            mFile.SkipLine();
            continue;
        }
        if (value == kHeaderId) {
            if (!mFile.ReadQuoteString(sizeof(mName), mName))
                continue;
            return Record::Header;
        }
        mId = value;
        return Record::Entry;
    }
    return Record::End;
}

bool StringsFileReader::ReadText(char (&text)[kMaxText + 2])
{
    return mFile.ReadQuoteString(sizeof(text), text);
}

void StringsFileReader::SkipEntry()
{
    mFile.SkipLine();
}

// StringsFileReader: the one reader of the strings file's grammar, shared by
// the string table (TApplication::LoadAppStrings) and the language dialog's
// list (TLangDlg), so that the two can never read one file differently.
// Internal to the framework.
//
// The file is a sequence of records, each an integer and a quoted text:
// the integer -1 starts a language's section and its text names the
// language; any other integer is an entry's id and its text the entry.
// Wherever a record should begin and no integer can be read, the rest of
// that line is skipped, so comments and blank lines cost nothing.
//
// Next gives one record at a time. A header comes with its name already
// read; an entry comes with only its id, and the caller then either reads
// its text (ReadText) or passes it by (SkipEntry), which skips the rest of
// the line the id is on: an entry text that runs over several lines then
// leaves its later lines to be read as records.
//
// A reader is used by one thread at a time.

#pragma once

#include "foundation/MFile.h"
#include "platform/kernel/SupportDefs.h"

class StringsFileReader {
public:
    // The longest language name and entry text read, in bytes.
    static constexpr int32 kMaxName = 254;
    static constexpr int32 kMaxText = 1022;

    enum class Record {
        // Name() holds the language's name.
        Header,
        // Id() holds the entry's id; ReadText or SkipEntry comes next.
        Entry,
        // The end of the file.
        End,
    };

    // Opens the strings file at path, as the data-file reader opens a file
    // for reading: paths up to the platform's limit, no directories.
    bool Open(const char* path);

    // The next record. A header whose name cannot be read (no quotes, or
    // more than kMaxName bytes) is no record: reading goes on after what
    // it consumed.
    Record Next();
    const char* Name() const { return mName; }
    int32 Id() const { return mId; }

    // The text of the entry that Next gave, into text of kMaxText + 2
    // bytes. False when it cannot be read (no quotes, or too long); reading
    // then goes on from where the text was cut off.
    bool ReadText(char (&text)[kMaxText + 2]);
    // Passes the entry by: the rest of its line is skipped.
    void SkipEntry();

private:
    MFile mFile;
    char mName[kMaxName + 2] = {};
    int32 mId = 0;
};

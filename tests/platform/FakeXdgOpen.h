// A stand-in for xdg-open, for the tests of opening documents: a script
// first on the PATH that records the arguments it was given. Made and
// removed by one test on its main thread.

#pragma once

#include "tests/platform/ScopedEnvironment.h"
#include "tests/platform/interface/ControlTestSupport.h"
#include "tests/platform/storage/TempDirectory.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zevrin::test {

// A stand-in for xdg-open on the PATH that records its arguments, NUL after
// each, behind their count, into the file named by $ZEVRIN_TEST_RECORD. It
// writes under another name and renames, so a record that exists is whole.
class FakeXdgOpen {
public:
    FakeXdgOpen()
        : mPath("PATH", (mTemp / "bin" + ":/usr/bin:/bin").c_str())
        , mRecordName("ZEVRIN_TEST_RECORD", (mTemp / "record").c_str())
    {
        std::filesystem::create_directories(mTemp / "bin");
        std::string script = mTemp.Write("bin/xdg-open",
            "#!/bin/sh\n"
            "printf '%s\\0' \"$#\" \"$@\" > \"$ZEVRIN_TEST_RECORD.part\"\n"
            "mv \"$ZEVRIN_TEST_RECORD.part\" \"$ZEVRIN_TEST_RECORD\"\n");
        ::chmod(script.c_str(), 0755);
        std::filesystem::create_directories(mTemp / "documents");
    }

    std::string Record() const { return mTemp / "record"; }
    std::string Documents() const { return mTemp / "documents"; }
    const TempDirectory& Temp() const { return mTemp; }

    // The arguments of the last run, once it has written them; empty when
    // none came before the deadline.
    std::vector<std::string> WaitForArguments() const
    {
        std::vector<std::string> arguments;
        if (!zevrin::test::WaitFor([&] { return std::filesystem::exists(Record()); }))
            return arguments;
        std::ifstream in(Record(), std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string field;
        std::istringstream fields(all);
        std::getline(fields, field, '\0');
        while (std::getline(fields, field, '\0'))
            arguments.push_back(field);
        std::filesystem::remove(Record());
        return arguments;
    }

private:
    TempDirectory mTemp;
    ScopedEnvironment mPath;
    ScopedEnvironment mRecordName;
};

}

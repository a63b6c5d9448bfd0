// A fresh directory under the system's temporary directory for one test,
// removed with everything in it when the test ends. The path is canonical
// (no symbolic link in it), so paths the kit hands back compare equal.

#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempDirectory {
public:
    TempDirectory()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zevrin-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            mPath = std::filesystem::canonical(pattern).string();
    }
    ~TempDirectory()
    {
        std::error_code ignored;
        if (!mPath.empty())
            std::filesystem::remove_all(mPath, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& Path() const { return mPath; }
    std::string operator/(const std::string& leaf) const { return mPath + "/" + leaf; }

    // Writes a file below the directory and returns its path.
    std::string Write(const std::string& leaf, const std::string& content) const
    {
        std::string path = *this / leaf;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

private:
    std::string mPath;
};

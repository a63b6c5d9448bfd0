// Environment variables and the working directory changed for one scope
// of a test, put back when it ends. Used on the test's main thread.

#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value)
        : mName(name)
    {
        if (const char* old = std::getenv(name))
            mOld = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (mOld)
            ::setenv(mName, mOld->c_str(), 1);
        else
            ::unsetenv(mName);
    }

private:
    const char* mName;
    std::optional<std::string> mOld;
};

// Changes the working directory for one scope.
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const std::string& path)
        : mOld(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~ScopedWorkingDirectory() { std::filesystem::current_path(mOld); }

private:
    std::filesystem::path mOld;
};

// Runs another program for a test and waits for it: an argument vector,
// never a shell, so names with spaces or quotes in them reach it whole.
// Its standard output goes to a file when one is named. Used on the
// test's main thread.

#pragma once

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace zevrin::test {

// The program's exit status, or -1 when it could not be started or did
// not exit normally.
inline int RunProgram(const std::vector<std::string>& arguments, const std::string& outputPath = "",
    char** environment = environ)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!outputPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ImageMagick, by its full path: these machines may put a stand-in called
// convert earlier on the PATH.
inline constexpr char kImageMagick[] = "/usr/bin/convert";

// The pixels of an image file as ImageMagick decodes them, 8-bit RGBA,
// row after row; empty when it could not.
inline std::vector<unsigned char> DecodeWithImageMagick(const std::string& path, const std::string& scratchPath)
{
    std::vector<unsigned char> pixels;
    if (RunProgram({ kImageMagick, path, "-depth", "8", "rgba:" + scratchPath }) != 0)
        return pixels;
    FILE* file = std::fopen(scratchPath.c_str(), "rb");
    if (file == nullptr)
        return pixels;
    unsigned char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        pixels.insert(pixels.end(), buffer, buffer + got);
    std::fclose(file);
    return pixels;
}

}

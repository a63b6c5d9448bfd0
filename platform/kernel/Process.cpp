#include "platform/kernel/detail/Process.h"

#include "platform/kernel/Errors.h"
#include "platform/kernel/detail/System.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace detail {

status_t SpawnProcess(const std::vector<std::string>& arguments, ChildOutput output, pid_t* pid)
{
    if (arguments.empty() || arguments[0].empty() || pid == nullptr)
        return B_BAD_VALUE;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return B_NO_MEMORY;
    int error = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (error == 0 && output == ChildOutput::Discarded) {
        error = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (error == 0)
            error = posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    if (error == 0)
        error = posix_spawnp(pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return StatusForErrno(error);
}

status_t WaitForProcess(pid_t pid, int* exitCode)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return StatusForErrno(errno);
    }
    if (exitCode != nullptr)
        *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return B_OK;
}

void ReapInBackground(pid_t pid)
{
    try {
        std::thread([pid] { WaitForProcess(pid, nullptr); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: wait here rather than leave a zombie.
        WaitForProcess(pid, nullptr);
    }
}

}

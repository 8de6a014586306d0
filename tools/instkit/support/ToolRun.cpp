#include "ToolRun.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

RunEnd RunTool(const std::vector<std::string>& arguments, const std::string& log, const std::string& described,
               int& status, unsigned timeoutSeconds, const volatile sig_atomic_t* interrupted)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error)
        throw std::runtime_error("Couldn't run " + described + ": " + std::strerror(error));
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    RunEnd end = RUN_EXITED;
    int waitStatus = 0;
    for (;;) {
        pid_t done = waitpid(pid, &waitStatus, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long elapsedMs = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
        bool stopped = interrupted && *interrupted;
        if (stopped || (timeoutSeconds && elapsedMs >= timeoutSeconds * 1000LL)) {
            end = stopped ? RUN_INTERRUPTED : RUN_TIMED_OUT;
            kill(pid, SIGKILL);
            while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    return end;
}

std::string ToolOutputTail(const std::string& log)
{
    std::ifstream file(log, std::ios::binary);
    std::ostringstream read;
    read << file.rdbuf();
    std::string text = read.str();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    size_t lines = 0, at = text.size();
    while (at > 0 && lines < 4)
        if (text[--at] == '\n')
            ++lines;
    return text.substr(at ? at + 1 : 0);
}

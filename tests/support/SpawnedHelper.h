#pragma once
// A helper executable spawned (not forked) with one argument, its standard output read
// until it says "ready", and SIGKILLed at the end of the scope whatever happens.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace testing_support {

class SpawnedHelper {
  public:
    SpawnedHelper(std::string program, std::string argument) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        char* argv[] = {program.data(), argument.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
    }
    ~SpawnedHelper() {
        Kill();
        if (out_ >= 0) close(out_);
    }
    SpawnedHelper(const SpawnedHelper&) = delete;
    SpawnedHelper& operator=(const SpawnedHelper&) = delete;

    // The helper's output up to "ready", or what it wrote before it stopped.
    std::string WaitForReady() {
        std::string text;
        while (pid_ > 0 && text.find("ready") == std::string::npos) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 60000) <= 0) break;  // a hung helper fails the test instead of hanging it
            char buffer[256];
            ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    // The wait status after SIGKILL.
    int Kill() {
        if (pid_ <= 0) return 0;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    bool Started() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
};

}  // namespace testing_support

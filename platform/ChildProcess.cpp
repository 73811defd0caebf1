/*
 * Starts a program with posix_spawnp, with its input from /dev/null, and waits for it up to a
 * deadline. FileActions owns the spawn's file actions, Reaped wraps waitpid so that signal
 * interrupts are retried, and WaitUntil checks for the end until the deadline, sleeping on a
 * process descriptor when the kernel gives one. A child that runs past the deadline is killed
 * along with its process group, then reaped.
 */
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/SpawnAttributes.h"
#include "platform/UniqueFd.h"

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

class FileActions {
public:
    FileActions() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

// True once the child has ended (reaped into `status`).
bool Reaped(pid_t pid, int& status, int flags) {
    for (;;) {
        pid_t r = ::waitpid(pid, &status, flags);
        if (r == pid) return true;
        // A wait cut short by a signal is retried; any other error, or 0 from WNOHANG while the
        // child still runs, gives false.
        if (r < 0 && errno == EINTR) continue;
        return false;
    }
}

// Waits until the child ends or the deadline passes; the process descriptor lets the
// wait sleep in poll, else it looks again every 20 ms.
bool WaitUntil(pid_t pid, Clock::time_point deadline, int& status) {
    // If pidfd_open fails it returns -1, and the loop then falls back to sleeping.
    UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    for (;;) {
        if (Reaped(pid, status, WNOHANG)) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        if (pidfd.get() >= 0) {
            pollfd p{pidfd.get(), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
        } else {
            // Without a descriptor, checks again every 20 ms, or sooner when the deadline is
            // closer than that.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 20)));
        }
    }
}

}  // namespace

std::optional<int> RunChildProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
    if (argv.empty()) return std::nullopt;
    std::vector<char*> args = ArgumentPointers(argv);
    SpawnAttributes attributes(true);
    FileActions actions;
    pid_t pid = 0;
    // A program that cannot be found or started fails here.
    if (::posix_spawnp(&pid, args[0], actions.get(), attributes.get(), args.data(), environ) != 0) return std::nullopt;
    int status = 0;
    if (!WaitUntil(pid, Clock::now() + limit, status)) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        // A blocking wait reaps the killed child.
        Reaped(pid, status, 0);
        return std::nullopt;
    }
    // A child ended by a signal has no exit code.
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

}  // namespace platform

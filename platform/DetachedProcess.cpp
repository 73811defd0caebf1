/*
 * Starts a program with posix_spawn and leaves it running on its own. SpawnAttributes owns one
 * attribute set that clears the signal mask and resets every signal to its default. It frees that
 * set when it leaves scope. StartDetachedProcess builds a null-ended argv pointing into the
 * caller's strings and spawns argv[0] as a path, with no PATH search. It then hands the pid to a
 * detached thread that waits for it.
 */
#include "platform/DetachedProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace platform {
namespace {

// The attributes every started program gets: signals at their defaults and none
// blocked, whatever the starting thread had (a toolkit's loop may block some).
class SpawnAttributes {
public:
    SpawnAttributes() {
        ::posix_spawnattr_init(&attr_);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&attr_, &none);
        ::posix_spawnattr_setsigdefault(&attr_, &all);
        ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &attr_; }

private:
    posix_spawnattr_t attr_{};
};

}  // namespace

bool StartDetachedProcess(const std::vector<std::string>& args) {
    if (args.empty()) return false;
    std::vector<char*> argv;
    // The const_cast only fits posix_spawn's char* signature; the pointers stay valid because args
    // outlives the call.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    SpawnAttributes attributes;
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, attributes.get(), argv.data(), environ) != 0) return false;
    std::thread([pid] {
        int status = 0;
        // waitpid is retried only when a signal interrupts it; any other error ends the thread.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace platform

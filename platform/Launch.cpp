#include "platform/Launch.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "platform/SpawnAttributes.h"

extern char** environ;

namespace platform {

bool LaunchDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args = ArgumentPointers(argv);
    SpawnAttributes attributes;
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, attributes.get(), args.data(), environ) != 0) return false;
    // The opener usually hands the address over and ends at once, a program started
    // from the tray launcher runs on; either way reap it so no zombie stays behind.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool OpenInBrowser(const std::string& url) { return LaunchDetached({"xdg-open", url}); }

}  // namespace platform

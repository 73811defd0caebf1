#pragma once
// Debian's nginx run by a test or a benchmark on 127.0.0.1, with everything it writes in
// a folder of its own.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/TestSupport.h"
#include "tests/service/RawConnection.h"

namespace test {

inline std::string NginxBinary() {
    for (const char* path : {"/usr/sbin/nginx", "/usr/local/sbin/nginx"})
        if (access(path, X_OK) == 0) return path;
    return {};
}

inline int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

inline std::string PortOf(const std::string& hostPort) { return hostPort.substr(hostPort.find(':') + 1); }

// nginx in the foreground as one process (no worker that changes user), everything it
// writes kept in its own folder.
class Nginx {
public:
    // `config` makes the configuration for nginx's folder.
    Nginx(const std::string& binary, const std::function<std::string(const std::string&)>& config) : dir_("norvale-nginx") {
        test::WriteFile(dir_ / "nginx.conf", config(dir_.path()));
        pid_ = fork();
        if (pid_ == 0) {
            execl(binary.c_str(), binary.c_str(), "-p", dir_.path().c_str(), "-e", (dir_ / "error.log").c_str(), "-c",
                  (dir_ / "nginx.conf").c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Nginx() {
        if (pid_ > 0) {
            kill(pid_, SIGQUIT);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Waits until nginx answers on `hostPort`; false when it ended instead.
    bool WaitReady(const std::string& hostPort) {
        for (int i = 0; i < 100; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            test::RawConnection probe(hostPort);
            if (probe.ok()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    std::string ErrorLog() const { return test::ReadFile(dir_ / "error.log"); }
    const std::string& dir() const { return dir_.path(); }

private:
    test::TempDir dir_;
    pid_t pid_ = -1;
};

}  // namespace test

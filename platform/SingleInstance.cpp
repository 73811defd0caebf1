#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/Folders.h"

namespace platform {
namespace {

constexpr char kRaiseRequest[] = "raise\n";

socklen_t MakeAddress(const std::string& name, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // abstract namespace: leading zero byte, no file on disk
    size_t n = std::min(name.size(), sizeof addr.sun_path - 2);
    std::memcpy(addr.sun_path + 1, name.data(), n);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

bool SameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

void SendRaise(const std::string& name) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un addr{};
    socklen_t len = MakeAddress(name, addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && SameUser(fd)) {
        ssize_t ignored = ::send(fd, kRaiseRequest, sizeof kRaiseRequest - 1, MSG_NOSIGNAL);
        (void)ignored;
        char ack;
        ssize_t got = ::recv(fd, &ack, 1, 0);  // wait until the first instance has taken the request
        (void)got;
    }
    ::close(fd);
}

}  // namespace

SingleInstance::SingleInstance(std::string name, std::function<void()> onRaise)
    : name_(std::move(name)), onRaise_(std::move(onRaise)) {}

SingleInstance::~SingleInstance() {
    if (listener_.joinable()) {
        char stop = 1;
        ssize_t ignored = ::write(wakeFd_[1], &stop, 1);
        (void)ignored;
        listener_.join();
    }
    for (int fd : {listenFd_, wakeFd_[0], wakeFd_[1]})
        if (fd >= 0) ::close(fd);
}

std::string SingleInstance::DefaultName(const std::string& base) {
    // Different settings folders are different profiles; each may run once.
    size_t profile = std::hash<std::string>{}(ConfigFolder());
    return base + "." + std::to_string(::getuid()) + "." + std::to_string(profile);
}

SingleInstance::Role SingleInstance::Acquire() {
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return Role::Failed;
    sockaddr_un addr{};
    socklen_t len = MakeAddress(name_, addr);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        int err = errno;
        ::close(listenFd_);
        listenFd_ = -1;
        if (err != EADDRINUSE) return Role::Failed;
        SendRaise(name_);
        return Role::Secondary;
    }
    if (::listen(listenFd_, 4) != 0 || ::pipe2(wakeFd_, O_CLOEXEC) != 0) return Role::Failed;
    listener_ = std::thread([this] { Listen(); });
    return Role::Primary;
}

void SingleInstance::Listen() {
    while (true) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        char request[16] = {};
        pollfd in{client, POLLIN, 0};
        // a peer that connects and says nothing must not block the listener
        if (SameUser(client) && ::poll(&in, 1, 1000) == 1 &&
            ::recv(client, request, sizeof request - 1, 0) > 0 &&
            std::strcmp(request, kRaiseRequest) == 0) {
            if (onRaise_) onRaise_();
            ssize_t ignored = ::send(client, "k", 1, MSG_NOSIGNAL);
            (void)ignored;
        }
        ::close(client);
    }
}

}  // namespace platform

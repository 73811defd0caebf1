/*
 * Keeps one process per name through an abstract Unix socket. Bind claims the name and starts a
 * listener thread. Listen polls the socket and a wake pipe, serving one client at a time through
 * Serve, until the destructor writes to the pipe or a Release answer closes the socket. Send is
 * the asker's side: connect, check the peer's user, send a word plus '\n', then wait for one byte.
 */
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

// A request must fit in one read of this many bytes, line feed included.
constexpr std::size_t kLongestRequest = 15;
// How long either side waits for the other's words.
constexpr int kAnswerWaitMs = 5000;
constexpr int kRequestWaitMs = 1000;

// The zeroed first byte of sun_path makes the address abstract. The returned length counts only
// the name bytes, so no terminator is needed. Names longer than sun_path less two bytes are cut.
socklen_t MakeAddress(const std::string& name, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // abstract namespace: leading zero byte, no file on disk
    size_t n = std::min(name.size(), sizeof addr.sun_path - 2);
    std::memcpy(addr.sun_path + 1, name.data(), n);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

// SO_PEERCRED gives the peer's uid as of connect; a failed query counts as another user.
bool SameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

bool Readable(int fd, int waitMs) {
    pollfd in{fd, POLLIN, 0};
    return ::poll(&in, 1, waitMs) == 1;
}

// The word of a request ("raise\n" gives "raise"); empty when it is not one.
std::string RequestWord(int client) {
    // The buffer is zeroed with one spare byte, so strchr always stops inside it. A word without
    // '\n' in the first read gives empty.
    char request[kLongestRequest + 1] = {};
    // a peer that connects and says nothing must not block the listener
    if (!Readable(client, kRequestWaitMs) || ::recv(client, request, kLongestRequest, 0) <= 0) return {};
    const char* end = std::strchr(request, '\n');
    return end ? std::string(request, static_cast<std::size_t>(end - request)) : std::string();
}

// Owns a socket descriptor and closes it on scope exit; a failed socket() leaves -1.
class Socket {
public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

SingleInstance::~SingleInstance() {
    if (listener_.joinable()) {
        char stop = 1;
        // Wakes the listener's poll through the pipe's read end so join returns.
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
    // Example: base "app", uid 1000 and folder hash 42 give "app.1000.42".
    return base + "." + std::to_string(::getuid()) + "." + std::to_string(profile);
}

SingleInstance::Delivery SingleInstance::Send(const std::string& name, const std::string& word) {
    Socket socket;
    if (socket.get() < 0) return Delivery::Refused;
    sockaddr_un addr{};
    socklen_t len = MakeAddress(name, addr);
    // Any connect failure, not only a missing listener, reads as NoHolder.
    if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&addr), len) != 0) return Delivery::NoHolder;
    // another user's process squatting on the name learns nothing from us
    if (!SameUser(socket.get())) return Delivery::Refused;
    const std::string request = word + "\n";
    char answer = 0;
    // wait until the holder has acted on the request
    if (::send(socket.get(), request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()) ||
        !Readable(socket.get(), kAnswerWaitMs) || ::recv(socket.get(), &answer, 1, 0) != 1)
        return Delivery::Refused;
    return Delivery::Done;
}

SingleInstance::Role SingleInstance::Bind() {
    if (listener_.joinable()) return Role::Failed;  // holds the name already, or gave it up
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return Role::Failed;
    sockaddr_un addr{};
    socklen_t len = MakeAddress(name_, addr);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        int err = errno;
        ::close(listenFd_);
        listenFd_ = -1;
        // After Secondary, `listenFd_` is back at -1 and no thread is started, so Bind may be
        // called again.
        return err == EADDRINUSE ? Role::Secondary : Role::Failed;
    }
    // The wake pipe is made only once, on the first successful bind.
    if (::listen(listenFd_, 4) != 0 || (wakeFd_[0] < 0 && ::pipe2(wakeFd_, O_CLOEXEC) != 0)) return Role::Failed;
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
        // Any event on the wake pipe, including hang-up, ends the listener.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        const bool released = Serve(client);
        ::close(client);
        if (released) return;
    }
}

bool SingleInstance::Serve(int client) {
    // A refused client gets no byte, so the asker's recv sees the close and reports Refused.
    if (!SameUser(client)) return false;
    const std::string word = RequestWord(client);
    const Answer answer = word.empty() || !onRequest_ ? Answer::Refuse : onRequest_(word);
    if (answer == Answer::Refuse) return false;
    // Closing the socket before answering frees the abstract name, so the asker's Bind can succeed
    // as soon as it reads the byte.
    if (answer == Answer::Release) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
    ssize_t ignored = ::send(client, "k", 1, MSG_NOSIGNAL);
    (void)ignored;
    return answer == Answer::Release;
}

}  // namespace platform

/*
 * Wraps one accepted TCP socket, made nonblocking, with optional TLS through OpenSSL. Every wait
 * goes through WaitFor, which polls in slices of at most 100 ms so both the deadline and
 * g_serverStopping are noticed. ReceiveMore appends incoming bytes to in_. SendAll and SendFile
 * wait through WaitWritable, which counts a client as stalled only when the kernel's outgoing
 * queue did not shrink within stallMs. With TLS, Handshake must succeed before reading or writing.
 */
#include "ConnectionSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "HttpConnection.h"

namespace {

// Waits are cut into slices so that a stopping server is noticed quickly.
constexpr int kSliceMs = 100;
// File data on a TLS connection passes through this much at a time.
constexpr size_t kFileBuffer = 256 * 1024;

int MillisecondsUntil(ConnectionSocket::Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ConnectionSocket::Clock::now()).count();
    // Clamped to 0..100 ms; a passed deadline gives 0, so poll returns at once.
    return static_cast<int>(std::clamp<long long>(left, 0, kSliceMs));
}

}  // namespace

bool ServerStopping() { return g_serverStopping.load(); }

ConnectionSocket::ConnectionSocket(int fd, SSL_CTX* tls) : fd_(fd) {
    // Nonblocking, so send and recv return EAGAIN instead of blocking, and every wait goes through
    // poll with a deadline.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
    // Answers are written as head and body; without this the body waits for the
    // client's delayed acknowledgement of the head on every kept-alive request.
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (tls) {
        ssl_.reset(SSL_new(tls));
        if (ssl_) SSL_set_fd(ssl_.get(), fd_);
    }
}

ConnectionSocket::~ConnectionSocket() {
    // The SSL object refers to the descriptor, so it is freed first.
    ssl_.reset();
    close(fd_);
}

bool ConnectionSocket::WaitFor(Wait what, Clock::time_point deadline) const {
    for (;;) {
        if (ServerStopping()) return false;
        pollfd p{fd_, static_cast<short>(what == Wait::Read ? POLLIN : POLLOUT), 0};
        int ms = MillisecondsUntil(deadline);
        int rc = poll(&p, 1, ms);
        if (rc > 0) return true;
        if (rc < 0 && errno != EINTR) return false;
        // A timed-out slice or EINTR loops until the deadline passes. For example, 250 ms left
        // polls for 100, 100 and then 50 ms before returning false.
        if (Clock::now() >= deadline) return false;
    }
}

bool ConnectionSocket::Handshake(Clock::time_point deadline) {
    if (!ssl_) return true;
    for (;;) {
        // On a nonblocking socket SSL_accept reports WANT_READ or WANT_WRITE. AwaitTls waits for
        // that and the loop retries.
        int rc = SSL_accept(ssl_.get());
        if (rc == 1) return true;
        if (!AwaitTls(rc, deadline)) return false;
    }
}

bool ConnectionSocket::AwaitTls(int rc, Clock::time_point deadline) const {
    int error = SSL_get_error(ssl_.get(), rc);
    if (error == SSL_ERROR_WANT_READ) return WaitFor(Wait::Read, deadline);
    if (error == SSL_ERROR_WANT_WRITE) return WaitFor(Wait::Write, deadline);
    // Any other TLS error is final.
    return false;
}

// TLS can hold decrypted bytes already taken from the socket, which poll would not report.
bool ConnectionSocket::Pending() const { return ssl_ && SSL_pending(ssl_.get()) > 0; }

bool ConnectionSocket::ReceiveMore(Clock::time_point deadline) {
    char chunk[16384];
    for (;;) {
        if (ServerStopping()) return false;
        ssize_t n;
        if (ssl_) {
            int r = SSL_read(ssl_.get(), chunk, sizeof chunk);
            if (r > 0) {
                in_.append(chunk, static_cast<size_t>(r));
                // Returns after the first chunk; the caller calls again if it needs more.
                return true;
            }
            if (!AwaitTls(r, deadline)) return false;
            continue;
        }
        n = recv(fd_, chunk, sizeof chunk, 0);
        if (n > 0) {
            in_.append(chunk, static_cast<size_t>(n));
            return true;
        }
        // Zero means the client closed its side.
        if (n == 0) return false;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (!WaitFor(Wait::Read, deadline)) return false;
    }
}

bool ConnectionSocket::WaitForData(int ms) {
    // Buffered or pending bytes count as ready without polling.
    if (!in_.empty() || Pending()) return true;
    return WaitFor(Wait::Read, Clock::now() + std::chrono::milliseconds(ms));
}

// The kernel reports room to write only when a third of the send buffer is free; with a
// buffer grown to megabytes a client reading at 50 kB/s gets there only every half
// minute. A client is stalled only when it took nothing (the queue did not shrink).
bool ConnectionSocket::WaitWritable(int stallMs) const {
    int queued = Queued();
    for (;;) {
        if (WaitFor(Wait::Write, Clock::now() + std::chrono::milliseconds(stallMs))) return true;
        int now = Queued();
        // With 4 MB queued and 3 MB left after stallMs the wait goes on; if 3 MB is still queued
        // after the next stallMs, the client is stalled. An ioctl failure (-1) also ends the wait.
        if (ServerStopping() || now < 0 || now >= queued) return false;
        queued = now;
    }
}

int ConnectionSocket::Queued() const {
    int queued = 0;
    return ioctl(fd_, SIOCOUTQ, &queued) == 0 ? queued : -1;
}

bool ConnectionSocket::SendAll(const char* data, size_t size, int stallMs) {
    size_t done = 0;
    while (done < size) {
        // At most 1 MiB per call, which also keeps the int cast for SSL_write in range.
        size_t piece = std::min<size_t>(size - done, 1 << 20);
        if (ssl_) {
            int w = SSL_write(ssl_.get(), data + done, static_cast<int>(piece));
            if (w > 0) {
                done += static_cast<size_t>(w);
                continue;
            }
            // WANT_WRITE uses the stall-aware wait. Other wants, such as WANT_READ, wait through
            // AwaitTls for at most stallMs.
            if (SSL_get_error(ssl_.get(), w) == SSL_ERROR_WANT_WRITE ? !WaitWritable(stallMs)
                                                                      : !AwaitTls(w, Clock::now() + std::chrono::milliseconds(stallMs)))
                return false;
            continue;
        }
        ssize_t n = send(fd_, data + done, piece, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (!WaitWritable(stallMs)) return false;
    }
    return true;
}

bool ConnectionSocket::SendFile(int fd, std::uint64_t offset, size_t count, int stallMs) {
    if (ssl_) {
        // Allocated once per thread and reused by every later TLS file send on that thread.
        thread_local std::unique_ptr<char[]> buffer(new char[kFileBuffer]);
        while (count > 0) {
            ssize_t n = pread(fd, buffer.get(), std::min(count, kFileBuffer), static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            // A read of zero means the file ended before count bytes, so the send fails.
            if (n <= 0 || !SendAll(buffer.get(), static_cast<size_t>(n), stallMs)) return false;
            offset += static_cast<std::uint64_t>(n);
            count -= static_cast<size_t>(n);
        }
        return true;
    }
    off_t at = static_cast<off_t>(offset);
    while (count > 0) {
        if (ServerStopping()) return false;
        // sendfile advances at itself; each call sends at most 1 GiB.
        ssize_t n = sendfile(fd_, fd, &at, std::min<size_t>(count, 1 << 30));
        if (n > 0) {
            count -= static_cast<size_t>(n);
            continue;
        }
        if (n == 0) return false;  // the file became shorter
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        if (!WaitWritable(stallMs)) return false;
    }
    return true;
}

void ConnectionSocket::CloseGracefully() {
    // close_notify and a write half-close come first. Reads are then drained for up to 500 ms or 1
    // MiB, because closing with unread data pending makes the kernel send a reset.
    if (ssl_) SSL_shutdown(ssl_.get());
    shutdown(fd_, SHUT_WR);
    auto until = Clock::now() + std::chrono::milliseconds(500);
    char sink[16384];
    size_t dropped = 0;
    while (dropped < (1u << 20) && WaitFor(Wait::Read, until)) {
        ssize_t n = recv(fd_, sink, sizeof sink, 0);
        // EINTR and EAGAIN keep draining; end of stream or any other error stops.
        if (n <= 0 && !(n < 0 && (errno == EINTR || errno == EAGAIN))) break;
        if (n > 0) dropped += static_cast<size_t>(n);
    }
}

void ConnectionSocket::Address(bool remote, std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int rc = remote ? getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len)
                    : getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    // On failure ip and port are left as they were.
    if (rc != 0) return;
    char host[NI_MAXHOST];
    char serv[NI_MAXSERV];
    // The numeric flags turn the address into text without any name lookup.
    if (getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, serv, sizeof serv,
                    NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host;
        port = std::atoi(serv);
    }
}

std::string ConnectionSocket::PeerAddress() const {
    std::string ip;
    int port = 0;
    Address(true, ip, port);
    // Only the address is returned; the port is discarded.
    return ip;
}

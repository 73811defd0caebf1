#include "HttpConnection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

std::atomic<bool> g_serverStopping{false};

namespace {

constexpr int kReadTimeoutMs = 10000;
constexpr int kWriteTimeoutMs = 10000;
constexpr int kKeepAliveMs = 5000;
constexpr size_t kMaxGetBody = 1 << 20;

thread_local std::string t_rawRequest;

struct SslDeleter {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// One accepted connection: a socket, optionally wrapped in TLS, with a small read buffer.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}

    bool is_readable() const override { return HasBuffered() || WaitReadable(kReadTimeoutMs); }
    bool is_writable() const override {
        pollfd p{fd_, POLLOUT, 0};
        return poll(&p, 1, kWriteTimeoutMs) > 0 && !(p.revents & (POLLERR | POLLHUP));
    }

    ssize_t read(char* ptr, size_t size) override {
        if (pos_ == len_) {
            if (!is_readable()) return -1;
            ssize_t n = ReadSome(buffer_, sizeof buffer_);
            if (n <= 0) return n;
            pos_ = 0;
            len_ = static_cast<size_t>(n);
        }
        size_t n = std::min(size, len_ - pos_);
        std::memcpy(ptr, buffer_ + pos_, n);
        t_rawRequest.append(ptr, n);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        size_t done = 0;
        while (done < size) {
            if (!is_writable()) return -1;
            ssize_t n;
            if (ssl_) {
                int w = SSL_write(ssl_, ptr + done, static_cast<int>(std::min<size_t>(size - done, 1 << 20)));
                n = w > 0 ? w : -1;
            } else {
                n = send(fd_, ptr + done, size - done, MSG_NOSIGNAL);
                if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            }
            if (n <= 0) return -1;
            done += static_cast<size_t>(n);
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
    socket_t socket() const override { return fd_; }

    // Waits up to `ms` for the next request to begin.
    bool WaitForNextRequest(int ms, const httplib::Server& server) const {
        for (int waited = 0; waited < ms && server.is_running() && !g_serverStopping; waited += 100) {
            if (HasBuffered() || WaitReadable(100)) return true;
        }
        return false;
    }

    bool ReadExactly(std::string& out, size_t n) {
        out.resize(n);
        size_t got = 0;
        while (got < n) {
            ssize_t r = read(out.data() + got, n - got);
            if (r <= 0) return false;
            got += static_cast<size_t>(r);
        }
        return true;
    }

private:
    bool HasBuffered() const { return pos_ < len_ || (ssl_ && SSL_pending(ssl_) > 0); }
    bool WaitReadable(int ms) const {
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, ms) > 0;
    }
    ssize_t ReadSome(char* out, size_t size) {
        if (ssl_) {
            int r = SSL_read(ssl_, out, static_cast<int>(size));
            return r > 0 ? r : (SSL_get_error(ssl_, r) == SSL_ERROR_ZERO_RETURN ? 0 : -1);
        }
        ssize_t r;
        do {
            r = recv(fd_, out, size, 0);
        } while (r < 0 && errno == EINTR);
        return r;
    }
    void Address(bool remote, std::string& ip, int& port) const {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        int rc = remote ? getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len)
                        : getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        if (rc != 0) return;
        char host[NI_MAXHOST];
        char serv[NI_MAXSERV];
        if (getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, serv, sizeof serv,
                        NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            ip = host;
            port = std::atoi(serv);
        }
    }

    int fd_;
    SSL* ssl_;
    char buffer_[16384];
    size_t pos_ = 0;
    size_t len_ = 0;
};

}  // namespace

HttpConnectionServer::HttpConnectionServer(SSL_CTX* tls) : tls_(tls) {}

const std::string& HttpConnectionServer::CurrentRawRequest() { return t_rawRequest; }

bool HttpConnectionServer::process_and_close_socket(socket_t sock) {
    std::unique_ptr<SSL, SslDeleter> ssl;
    bool ok = true;
    if (tls_) {
        ssl.reset(SSL_new(tls_));
        ok = ssl && SSL_set_fd(ssl.get(), sock) == 1 && SSL_accept(ssl.get()) == 1;
    }
    if (ok) {
        ConnectionStream stream(sock, ssl.get());
        for (int count = 0; count < 100; ++count) {
            if (!stream.WaitForNextRequest(count == 0 ? kReadTimeoutMs : kKeepAliveMs, *this)) break;
            t_rawRequest.clear();
            bool closed = false;
            bool bodyOk = true;
            bool handled = process_request(stream, count == 99, closed, [&](httplib::Request& req) {
                // GET and HEAD may carry a body; httplib leaves it on the wire.
                if ((req.method == "GET" || req.method == "HEAD") && req.has_header("Content-Length")) {
                    size_t n = std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10);
                    bodyOk = n <= kMaxGetBody && stream.ReadExactly(req.body, n);
                    if (!bodyOk) req.set_header("X-Norvale-Bad-Body", "1");
                }
                req.ranges.clear();
            });
            if (!handled || closed || !bodyOk) break;
        }
        if (ssl) SSL_shutdown(ssl.get());
    }
    shutdown(sock, SHUT_RDWR);
    close(sock);
    return ok;
}

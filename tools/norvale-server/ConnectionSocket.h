#pragma once
#include <openssl/ssl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

// One accepted connection, plain or TLS, on a non-blocking socket: every wait has a
// deadline, so a client that sends or reads slowly holds nothing past its time-out.
class ConnectionSocket {
public:
    using Clock = std::chrono::steady_clock;

    // Takes the socket (closed by the destructor); `tls` is not owned, null for plain HTTP.
    ConnectionSocket(int fd, SSL_CTX* tls);
    ~ConnectionSocket();
    ConnectionSocket(const ConnectionSocket&) = delete;
    ConnectionSocket& operator=(const ConnectionSocket&) = delete;

    // The TLS handshake (nothing for plain HTTP), complete before `deadline`.
    bool Handshake(Clock::time_point deadline);

    // Bytes received and not yet taken.
    std::string& buffer() { return in_; }
    // Receives more bytes into buffer(); false on end of stream, error or deadline.
    bool ReceiveMore(Clock::time_point deadline);
    // Waits up to `ms` for the first byte of a next request; false when none came.
    bool WaitForData(int ms);

    // Sends everything; false when the peer takes nothing for `stallMs` or the server stops.
    bool SendAll(const char* data, size_t size, int stallMs);
    // Sends `count` bytes of the open file `fd` from `offset`, with the same rule: the
    // kernel copies them (sendfile) on a plain connection; on a TLS one they go through
    // one buffer the thread reuses.
    bool SendFile(int fd, std::uint64_t offset, size_t count, int stallMs);

    // Ends the connection so that an answer already sent reaches the client even when
    // it is still sending: shut the sending side, then read and drop for a short while.
    void CloseGracefully();

    int fd() const { return fd_; }
    std::string PeerAddress() const;
    void Address(bool remote, std::string& ip, int& port) const;

private:
    enum class Wait { Read, Write };
    bool WaitFor(Wait what, Clock::time_point deadline) const;
    // After a TLS call that could not finish: waits for what it needs; false: give up.
    bool AwaitTls(int rc, Clock::time_point deadline) const;
    bool WaitWritable(int stallMs) const;
    int Queued() const;  // bytes sent and not yet acknowledged; -1 when unknown
    bool Pending() const;

    int fd_;
    struct SslFree {
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };
    std::unique_ptr<SSL, SslFree> ssl_;
    std::string in_;
};

// Set when the process is stopping; every wait of a connection watches it.
bool ServerStopping();

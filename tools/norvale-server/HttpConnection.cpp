/*
 * Serves each accepted connection on its own thread. A slot is taken for the peer, or a plain 503
 * is sent. Then the TLS handshake runs, and RequestReader reads each request whole. NormalHead
 * rebuilds its head, and httplib's process_request handles it through a RequestStream that reads
 * only that one request and writes to the socket. Thread-local state ties the static helpers to
 * the calling thread's connection: CurrentRawRequest returns the current request's bytes, and
 * SendFileBody puts file bytes on the socket itself, then lets the stream count them without
 * sending them again.
 */
#include "HttpConnection.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cassert>
#include <cstring>

#include "ConnectionSocket.h"
#include "RequestReader.h"

// Once set, the stream refuses to write, the 408 for a half-read request is no longer sent and
// connections are not closed gracefully.
std::atomic<bool> g_serverStopping{false};

namespace {

// The request with index 999 is passed to httplib as the last of its connection.
constexpr int kMaxRequestsPerConnection = 1000;

// Refreshed for every request read, even a refused or incomplete one, so the journal sees exactly
// what arrived.
thread_local std::string t_rawRequest;
// The connection this thread serves, and the bytes of the body already sent on it
// around httplib (SendFileBody), which the stream then counts without sending again.
thread_local ConnectionSocket* t_socket = nullptr;
thread_local size_t t_sentAround = 0;
// A copy of limits_.writeTimeoutMs for the static SendFileBody, which has no server object to read
// it from.
thread_local int t_writeTimeoutMs = 0;

// Only the statuses this layer sends itself have a phrase; any other reads "Error".
const char* StatusText(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 417: return "Expectation Failed";
        case 431: return "Request Header Fields Too Large";
        case 503: return "Service Unavailable";
        default: return "Error";
    }
}

// An answer the connection layer gives on its own, after which the connection ends.
void SendRefusal(ConnectionSocket& socket, int status, const std::string& reason, int stallMs) {
    std::string body = "{\"error\":\"" + reason + "\"}\n";
    std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + StatusText(status) +
                         "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\nConnection: close\r\n";
    if (status == 503) answer += "Retry-After: 5\r\n";
    answer += "\r\n" + body;
    socket.SendAll(answer.data(), answer.size(), stallMs);
}

// The stream httplib works on: it reads the one request already taken from the
// connection, and writes through to the connection.
class RequestStream : public httplib::Stream {
public:
    RequestStream(ConnectionSocket& socket, std::string request, const ServerLimits& limits)
        : socket_(socket), request_(std::move(request)), limits_(limits) {}

    // httplib sees the end of input once the single request is consumed, so it never waits on the
    // socket for more.
    bool is_readable() const override { return pos_ < request_.size(); }
    bool is_writable() const override { return !g_serverStopping; }
    ssize_t read(char* ptr, size_t size) override {
        size_t n = std::min(size, request_.size() - pos_);
        std::memcpy(ptr, request_.data() + pos_, n);
        pos_ += n;
        return static_cast<ssize_t>(n);
    }
    // Right after SendFileBody, the sink's write carries only a count of bytes already on the
    // socket. It is acknowledged, t_sentAround is reset and nothing is sent. A failed send returns
    // -1, which stops the answer.
    ssize_t write(const char* ptr, size_t size) override {
        if (t_sentAround > 0) {
            assert(t_sentAround == size);
            t_sentAround = 0;
            return static_cast<ssize_t>(size);
        }
        return socket_.SendAll(ptr, size, limits_.writeTimeoutMs) ? static_cast<ssize_t>(size) : -1;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { socket_.Address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { socket_.Address(false, ip, port); }
    socket_t socket() const override { return socket_.fd(); }

private:
    ConnectionSocket& socket_;
    std::string request_;
    size_t pos_ = 0;
    const ServerLimits& limits_;
};

// For GET and HEAD the body stays out of the stream and is put into req.body by the setup callback
// below.
bool TakesBodyThroughHttplib(const std::string& method) { return method != "GET" && method != "HEAD"; }

}  // namespace

HttpConnectionServer::HttpConnectionServer(SSL_CTX* tls, const ServerLimits& limits, ConnectionSlots& slots)
    : tls_(tls), limits_(limits), slots_(slots) {
    // One pool thread per allowed connection plus 64, e.g. 200 connections give 264 threads, so
    // connections over the slot limit still get a thread to be refused on.
    int threads = limits.maxConnections + 64;
    new_task_queue = [threads] { return new ConnectionQueue(threads); };
}

void HttpConnectionServer::WidenListenQueue(int port) const {
    // httplib keeps its socket to itself; find it among the process's listening sockets.
    for (int fd = 3; fd < 1024; ++fd) {
        int listening = 0;
        socklen_t size = sizeof listening;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) continue;
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) continue;
        int bound = addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                                               : ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
        // A second listen on a socket already listening changes its backlog; every listening
        // socket bound to the port, IPv4 or IPv6, is widened.
        if (bound == port) ::listen(fd, SOMAXCONN);
    }
}

const std::string& HttpConnectionServer::CurrentRawRequest() { return t_rawRequest; }

std::string HttpConnectionServer::RangeHeader(const httplib::Request& req) { return req.get_header_value("X-Norvale-Range"); }

bool HttpConnectionServer::SendFileBody(httplib::DataSink& sink, int fd, std::uint64_t offset, size_t length) {
    if (!t_socket || !t_socket->SendFile(fd, offset, length, t_writeTimeoutMs)) return false;
    // httplib counts the body through the sink: it hears of the bytes, the stream skips them.
    static const char counted = 0;
    // Set just before the sink write so RequestStream::write recognises it; its assert expects the
    // whole length to reach it in one write.
    t_sentAround = length;
    return sink.write(&counted, length);
}

// Returns false when the peer is refused for want of a slot or the handshake fails, true for every
// other ending.
bool HttpConnectionServer::process_and_close_socket(socket_t sock) {
    ConnectionSocket socket(sock, tls_);
    t_socket = &socket;
    t_writeTimeoutMs = limits_.writeTimeoutMs;
    // Clears t_socket on every return, so a later SendFileBody on this thread finds no socket
    // rather than a destroyed one.
    struct Forget {
        ~Forget() { t_socket = nullptr; }
    } forget;
    std::string client = socket.PeerAddress();
    if (ConnectionQueue::t_refuseHere || !slots_.Acquire(client)) {
        // Said in the clear even on the TLS port: no handshake is spent on it.
        ConnectionSocket plain(dup(sock), nullptr);
        // Sent on a duplicate descriptor without TLS, giving up after 100 ms of stalling.
        SendRefusal(plain, 503, "too many connections", 100);
        return false;
    }
    // Returns the slot on every later exit, a failed handshake included.
    struct Release {
        ConnectionSlots& slots;
        const std::string& client;
        ~Release() { slots.Release(client); }
    } release{slots_, client};

    auto now = ConnectionSocket::Clock::now;
    if (!socket.Handshake(now() + std::chrono::milliseconds(limits_.readTimeoutMs))) return false;
    RequestReader reader(socket, limits_);
    for (int count = 0; count < kMaxRequestsPerConnection; ++count) {
        // The first request gets the read time-out to begin, later ones the keep-alive time;
        // silence ends the connection.
        if (!socket.WaitForData(count == 0 ? limits_.readTimeoutMs : limits_.keepAliveMs)) break;
        IncomingRequest incoming;
        ReadOutcome outcome = reader.Read(incoming);
        t_rawRequest = incoming.raw;
        if (outcome.kind == ReadOutcome::Refused) {
            SendRefusal(socket, outcome.status, outcome.reason, limits_.writeTimeoutMs);
            socket.CloseGracefully();
            return true;
        }
        if (outcome.kind != ReadOutcome::Request) {
            // The client went quiet or away in the middle of a request.
            if (!incoming.raw.empty() && !g_serverStopping) SendRefusal(socket, 408, "request incomplete", 1000);
            break;
        }
        std::string request = NormalHead(incoming);
        std::string getBody;
        if (TakesBodyThroughHttplib(incoming.method))
            request += incoming.body;
        else
            getBody = std::move(incoming.body);
        RequestStream stream(socket, std::move(request), limits_);
        bool closed = false;
        // Clearing the ranges httplib parsed keeps it from cutting the answer; handlers read Range
        // as X-Norvale-Range instead.
        bool handled = process_request(stream, count + 1 == kMaxRequestsPerConnection, closed, [&](httplib::Request& req) {
            req.body = std::move(getBody);
            req.ranges.clear();
        });
        if (!handled || closed) break;
    }
    if (!g_serverStopping) socket.CloseGracefully();
    return true;
}

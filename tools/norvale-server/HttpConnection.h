#pragma once
#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "ConnectionQueue.h"
#include "ServerLimits.h"

// An httplib server that reads each request itself before httplib sees it: the head
// and body must arrive within the read time-out and stay within the size limits
// (refused with 400, 408, 413, 414 or 431 and the connection closed, nothing buffered
// beyond the limit), chunked bodies are counted as they arrive, and a body is always
// read whole before any answer. Each connection runs on its own thread, plain or TLS,
// within the connection limits. The body of a GET request (the client sends its mode
// that way) is handed to the handlers, and Range headers are left to them (read them
// with RangeHeader), so that a fault can ignore them and an error page is never cut
// into a range.
class HttpConnectionServer : public httplib::Server {
public:
    // `tls` is not owned; null serves plain HTTP. `slots` is shared by all listeners.
    HttpConnectionServer(SSL_CTX* tls, const ServerLimits& limits, ConnectionSlots& slots);
    bool secure() const { return tls_ != nullptr; }
    // httplib listens with a queue of 5: when hundreds of clients connect at once, the
    // rest of them would wait for their connection requests to be sent again (1 s, 3 s,
    // 7 s). Gives the bound socket of `port` the system's longest queue.
    void WidenListenQueue(int port) const;

    // The bytes received for the request being handled on this thread (head and body),
    // exactly as they came over the connection (after TLS).
    static const std::string& CurrentRawRequest();
    // The request's Range header as the client sent it.
    static std::string RangeHeader(const httplib::Request& req);
    // Sends `length` bytes of the open file `fd` from `offset` as the next part of the
    // body `sink` writes, straight from the file to the connection (see
    // ConnectionSocket::SendFile). False when the client is gone or stalled.
    static bool SendFileBody(httplib::DataSink& sink, int fd, std::uint64_t offset, size_t length);

private:
    bool process_and_close_socket(socket_t sock) override;

    SSL_CTX* tls_;
    const ServerLimits& limits_;
    ConnectionSlots& slots_;
};

// Set when the process is stopping; long answers (rate-limited, delayed) watch it.
extern std::atomic<bool> g_serverStopping;

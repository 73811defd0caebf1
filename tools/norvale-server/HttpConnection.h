#pragma once
#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <string>

// An httplib server that runs each connection over its own stream, plain or TLS.
// It differs from httplib's own connection loop in two ways that the update client
// needs: the body of a GET request (the client sends its mode that way) is read into
// the request, and Range headers are left to the handlers, so that a fault can ignore
// them and an error page is never cut into a range.
class HttpConnectionServer : public httplib::Server {
public:
    // `tls` is not owned; null serves plain HTTP.
    explicit HttpConnectionServer(SSL_CTX* tls);
    bool secure() const { return tls_ != nullptr; }

    // The bytes received for the request being handled on this thread (head and body),
    // exactly as they came over the connection (after TLS).
    static const std::string& CurrentRawRequest();

private:
    bool process_and_close_socket(socket_t sock) override;

    SSL_CTX* tls_;
};

// Set when the process is stopping; long answers (rate-limited, delayed) watch it.
extern std::atomic<bool> g_serverStopping;

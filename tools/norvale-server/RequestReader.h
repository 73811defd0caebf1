#pragma once
#include <string>
#include <utility>
#include <vector>

#include "ConnectionSocket.h"
#include "ServerLimits.h"

// One request read whole from a connection: head and body, within the limits, before
// anything is answered. The head is handed on in a normal form (body length known,
// no transfer coding, no "Expect"), so that nothing of a body is ever left on the
// connection to be taken for the next request.
struct IncomingRequest {
    std::string method, target, version;
    std::vector<std::pair<std::string, std::string>> headers;  // as received, minus the framing ones
    std::string body;                                          // de-chunked
    std::string raw;                                           // the bytes as they came
};

struct ReadOutcome {
    enum Kind { Request, Closed, Refused } kind = Closed;
    int status = 0;  // with Refused: the error status to answer before closing
    std::string reason;
};

class RequestReader {
public:
    RequestReader(ConnectionSocket& socket, const ServerLimits& limits) : socket_(socket), limits_(limits) {}

    // Reads the next request; the whole of it must arrive within the read time-out.
    ReadOutcome Read(IncomingRequest& request);

    // The body limit of a request: result reports and fault rules get more room.
    static size_t BodyLimit(const std::string& method, const std::string& target, const ServerLimits& limits);

private:
    ReadOutcome ReadHead(IncomingRequest& request, std::string& contentLength, std::string& transferEncoding,
                         bool& expectContinue);
    ReadOutcome ReadChunked(IncomingRequest& request, size_t limit);
    // A line (without its line end) of at most `max` bytes; Refused with `status` when longer.
    ReadOutcome Line(std::string& line, size_t max, int status);
    bool Take(std::string& out, size_t n);

    ConnectionSocket& socket_;
    const ServerLimits& limits_;
    ConnectionSocket::Clock::time_point deadline_;
    std::string* raw_ = nullptr;
};

// The head of a request for httplib: request line, the headers kept, the body length.
std::string NormalHead(const IncomingRequest& request);

ReadOutcome Refuse(int status, std::string reason);

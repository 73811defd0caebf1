/*
 * Reads one HTTP/1.x request from the ConnectionSocket's buffer under a single deadline for the
 * whole request. Read first runs ReadHead, which checks the request line and each header against
 * the limits. It holds Content-Length, Transfer-Encoding and Expect apart from the kept headers.
 * Then the body is taken by length or de-chunked, after an optional 100 Continue. Every byte
 * consumed is also appended to the request's raw copy through raw_. A failed receive yields a
 * Closed outcome and a limit breach a Refused one with its status.
 */
#include "RequestReader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// Bounds a chunk-size line, extensions included.
constexpr size_t kChunkLineMax = 1024;
// Bounds each trailer line and also the trailer fields' total length.
constexpr size_t kTrailerMax = 8 * 1024;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text) {
    size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = text.find_last_not_of(" \t");
    return text.substr(a, b - a + 1);
}

// At most 18 digits keeps the value below 10^18, so the later strtoull never overflows.
bool AllDigits(const std::string& text) {
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Needs exactly two spaces, a method of capital letters only and version HTTP/1.1 or HTTP/1.0;
// "GET /a HTTP/1.1" passes, "GET  /a HTTP/1.1" (a double space) fails.
bool ParseRequestLine(const std::string& line, IncomingRequest& request) {
    size_t a = line.find(' ');
    size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    if (b == std::string::npos || line.find(' ', b + 1) != std::string::npos) return false;
    request.method = line.substr(0, a);
    request.target = line.substr(a + 1, b - a - 1);
    request.version = line.substr(b + 1);
    bool token = !request.method.empty() && std::all_of(request.method.begin(), request.method.end(), [](char c) {
        return std::isupper(static_cast<unsigned char>(c)) != 0;
    });
    return token && !request.target.empty() && (request.version == "HTTP/1.1" || request.version == "HTTP/1.0");
}

}  // namespace

ReadOutcome Refuse(int status, std::string reason) {
    ReadOutcome outcome;
    outcome.kind = ReadOutcome::Refused;
    outcome.status = status;
    outcome.reason = std::move(reason);
    return outcome;
}

// The query is cut off first; the status path gets the report limit for any method, the faults
// path only for POST, so "/_norvale/faults/clear" keeps the API limit.
size_t RequestReader::BodyLimit(const std::string& method, const std::string& target, const ServerLimits& limits) {
    std::string path = target.substr(0, target.find('?'));
    bool large = path == "/update/v1/server/session/status" || (method == "POST" && path == "/_norvale/faults");
    return large ? limits.maxReportBody : limits.maxApiBody;
}

// Receives until at least n bytes are buffered, then moves exactly n into out and the raw copy;
// false when the deadline passes or the peer goes away.
bool RequestReader::Take(std::string& out, size_t n) {
    std::string& in = socket_.buffer();
    while (in.size() < n)
        if (!socket_.ReceiveMore(deadline_)) return false;
    out.append(in, 0, n);
    raw_->append(in, 0, n);
    in.erase(0, n);
    return true;
}

// searched skips the part already scanned on the next pass. Because end is the index of the
// newline, a trailing CR counts toward max: with max 2, "\r\n" and "x\r\n" pass but "xy\r\n" is
// refused. A failed receive returns a default outcome, which is Closed.
ReadOutcome RequestReader::Line(std::string& line, size_t max, int status) {
    std::string& in = socket_.buffer();
    size_t searched = 0;
    for (;;) {
        size_t end = in.find('\n', searched);
        if (end != std::string::npos) {
            if (end > max) return Refuse(status, "line too long");
            line.assign(in, 0, end);
            raw_->append(in, 0, end + 1);
            in.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            ReadOutcome ok;
            ok.kind = ReadOutcome::Request;
            return ok;
        }
        if (in.size() > max) return Refuse(status, "line too long");
        searched = in.size();
        if (!socket_.ReceiveMore(deadline_)) return {};
    }
}

ReadOutcome RequestReader::ReadHead(IncomingRequest& request, std::string& contentLength, std::string& transferEncoding,
                                    bool& expectContinue) {
    std::string line;
    ReadOutcome step = Line(line, limits_.maxRequestLine, 414);
    if (step.kind != ReadOutcome::Request) return step;
    if (!ParseRequestLine(line, request)) return Refuse(400, "malformed request line");
    size_t headBytes = line.size();
    for (;;) {
        // The room left for the next header line shrinks with every header; the request line
        // counts without its line end, each header with two bytes for CRLF.
        size_t room = limits_.maxHead > headBytes ? limits_.maxHead - headBytes : 0;
        step = Line(line, room, 431);
        if (step.kind != ReadOutcome::Request) return step;
        if (line.empty()) break;
        headBytes += line.size() + 2;
        // Checked before the line is parsed, so the field past the count limit is refused whatever
        // it holds.
        if (request.headers.size() >= limits_.maxHeaderCount) return Refuse(431, "too many header fields");
        size_t colon = line.find(':');
        // A line starting with a space or tab, a folded continuation, is refused, as is one
        // without a name before the colon.
        if (colon == std::string::npos || colon == 0 || line[0] == ' ' || line[0] == '\t')
            return Refuse(400, "malformed header field");
        std::string name = line.substr(0, colon);
        if (name.find_first_of(" \t") != std::string::npos) return Refuse(400, "malformed header field");
        std::string value = Trim(line.substr(colon + 1));
        std::string key = Lower(name);
        if (key == "content-length") {
            // A repeated Content-Length passes only with the same value; "5" then "05" is refused.
            if (!AllDigits(value) || (!contentLength.empty() && contentLength != value))
                return Refuse(400, "bad Content-Length");
            contentLength = value;
        } else if (key == "transfer-encoding") {
            transferEncoding = Lower(value);
        } else if (key == "expect") {
            if (Lower(value) != "100-continue") return Refuse(417, "unsupported expectation");
            expectContinue = true;
        } else if (key.rfind("x-norvale-", 0) == 0) {
            // names the server uses among its own handlers
        } else {
            request.headers.emplace_back(name, value);
        }
    }
    ReadOutcome ok;
    ok.kind = ReadOutcome::Request;
    return ok;
}

ReadOutcome RequestReader::ReadChunked(IncomingRequest& request, size_t limit) {
    for (;;) {
        std::string line;
        ReadOutcome step = Line(line, kChunkLineMax, 400);
        if (step.kind != ReadOutcome::Request) return step;
        std::string digits = Trim(line.substr(0, line.find(';')));
        if (digits.empty() || digits.size() > 15 || !std::all_of(digits.begin(), digits.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0;
            }))
            return Refuse(400, "bad chunk size");
        size_t size = std::strtoull(digits.c_str(), nullptr, 16);
        // The room left under the limit, e.g. limit 1000 with 900 bytes taken refuses any chunk
        // over 100; min keeps the subtraction from wrapping.
        if (size > limit - std::min(limit, request.body.size())) return Refuse(413, "request body too large");
        if (size == 0) break;
        if (!Take(request.body, size)) return {};
        // Only an empty line, CRLF or a bare LF, may follow a chunk's data.
        step = Line(line, 2, 400);
        if (step.kind != ReadOutcome::Request) return step;
        if (!line.empty()) return Refuse(400, "bad chunk end");
    }
    // Trailer fields are read and dropped.
    size_t trailer = 0;
    for (;;) {
        std::string line;
        ReadOutcome step = Line(line, kTrailerMax, 431);
        if (step.kind != ReadOutcome::Request) return step;
        // The blank line ends the trailer; step is a Request outcome here.
        if (line.empty()) return step;
        trailer += line.size();
        if (trailer > kTrailerMax) return Refuse(431, "trailer too large");
    }
}

ReadOutcome RequestReader::Read(IncomingRequest& request) {
    request = IncomingRequest{};
    raw_ = &request.raw;
    // One deadline for head and body together, so a slow trickle cannot stretch the request past
    // the read time-out.
    deadline_ = ConnectionSocket::Clock::now() + std::chrono::milliseconds(limits_.readTimeoutMs);
    std::string contentLength, transferEncoding;
    bool expectContinue = false;
    ReadOutcome step = ReadHead(request, contentLength, transferEncoding, expectContinue);
    if (step.kind != ReadOutcome::Request) return step;

    size_t limit = BodyLimit(request.method, request.target, limits_);
    bool chunked = !transferEncoding.empty();
    // Any coding but plain chunked, or a coding together with Content-Length, is refused outright.
    if (chunked && (transferEncoding != "chunked" || !contentLength.empty()))
        return Refuse(400, "unsupported transfer coding");
    size_t length = contentLength.empty() ? 0 : std::strtoull(contentLength.c_str(), nullptr, 10);
    if (length > limit) return Refuse(413, "request body too large");
    // Sent only after the size check, so an oversized body is refused with 413 before the client
    // sends it, and never for a request without a body or for HTTP/1.0.
    if (expectContinue && (chunked || length > 0) && request.version == "HTTP/1.1") {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        if (!socket_.SendAll(kContinue, sizeof kContinue - 1, limits_.writeTimeoutMs)) return {};
    }
    if (chunked) return ReadChunked(request, limit);
    if (length > 0 && !Take(request.body, length)) return {};
    return step;
}

std::string NormalHead(const IncomingRequest& request) {
    std::string head = request.method + " " + request.target + " " + request.version + "\r\n";
    for (const auto& [name, value] : request.headers) {
        // httplib would answer an unreadable Range itself before the request's body is
        // known; the handlers read it under another name and decide.
        if (Lower(name) == "range")
            head += "X-Norvale-Range: " + value + "\r\n";
        else
            head += name + ": " + value + "\r\n";
    }
    // Added for every request, 0 when there is no body, so httplib never looks for more bytes on
    // the stream.
    head += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
    return head + "\r\n";
}

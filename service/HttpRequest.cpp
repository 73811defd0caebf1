#include "service/HttpRequest.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/DebugOutput.h"
#include "service/CurlEasy.h"
#include "service/ServerAnswers.h"
#include "service/TextHelpers.h"
#include "service/UrlHelpers.h"

namespace {

struct Exchange {
    CURL* curl = nullptr;
    std::string rawHeaders;  // of the last response (interim answers are dropped)
    std::string body;
    bool tooLarge = false;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    size_t n = size * count;
    if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) exchange->rawHeaders.clear();
    exchange->rawHeaders.append(data, n);
    return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* exchange = static_cast<Exchange*>(user);
    long status = 0;
    curl_easy_getinfo(exchange->curl, CURLINFO_RESPONSE_CODE, &status);
    // The body of any other status is never read.
    if (status != 200) return size * count;
    // The parser takes no more than this; a longer answer is cut off here rather than
    // held whole in memory first.
    if (exchange->body.size() + size * count > kMaxAnswerSize) {
        exchange->tooLarge = true;
        return 0;
    }
    exchange->body.append(data, size * count);
    return size * count;
}

// The access token is a credential: it goes only to the host it was issued for.
bool IsHostBound(const std::string& line) { return line.size() >= 15 && strncasecmp(line.c_str(), "x-access-token:", 15) == 0; }

void ReportFailure(CURLcode code) {
    char message[260];
    std::snprintf(message, sizeof message, "%s", curl_easy_strerror(code));
    char line[400];
    std::snprintf(line, sizeof line, "Error (CInternetException) [%d] : %s", static_cast<int>(code), message);
    platform::DebugOutput(line);
}

const char* VerbName(int verb) {
    static const char* const names[] = {"POST", "GET", "HEAD", "PUT", "LINK", "DELETE", "UNLINK"};
    return verb >= 0 && verb <= kVerbUnlink ? names[verb] : "GET";
}

}  // namespace

std::string HttpRequest(std::string url, std::string referer, std::string headers, std::string body, int verb,
                        long* status) {
    if (status) *status = 0;
    std::string escaped = UrlEncode(AnsiToUtf8(url));
    CurlEasy curl("UPDATE_CLIENT");
    if (!curl) {
        ReportFailure(CURLE_FAILED_INIT);
        return {};
    }
    // The scheme of the URL decides on TLS; only that scheme is allowed for this request.
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, StartsWithHttps(url) ? "https" : "http");
    curl.SetUrl(escaped);
    curl.LimitTotalTime();
    if (!referer.empty()) curl_easy_setopt(curl.get(), CURLOPT_REFERER, referer.c_str());
    std::vector<std::string> lines, hostBound;
    for (std::string& line : SplitHeaderBlock(headers)) (IsHostBound(line) ? hostBound : lines).push_back(std::move(line));
    curl.SetHeaderLines(lines, hostBound);
    if (verb == kVerbHead) {
        curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    } else {
        // The body and its terminating zero byte.
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size() + 1));
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
        if (verb != kVerbPost) curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, VerbName(verb));
    }
    Exchange exchange;
    exchange.curl = curl.get();
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &exchange);
    CURLcode code = curl.Perform();
    if (status) *status = curl.Status();
    if (code != CURLE_OK) {
        ReportFailure(exchange.tooLarge ? CURLE_FILESIZE_EXCEEDED : code);
        return {};
    }
    if (curl.Status() != 200) return {};
    // The answer counts as UTF-8 only when its headers say "charset=utf-8" in these letters.
    bool utf8 = exchange.rawHeaders.find("charset=utf-8") != std::string::npos;
    std::string joined;
    joined.reserve(exchange.body.size());
    for (char c : exchange.body)
        if (c != '\r' && c != '\n') joined += c;
    return utf8 ? ConvertLeniently(joined, "UTF-8", platform::kProgramCodePage) : joined;
}

namespace {

struct MemoryFill {
    unsigned char* buffer = nullptr;
    std::size_t filled = 0;
    bool tooLarge = false;
};

size_t OnMemoryData(char* data, size_t size, size_t count, void* user) {
    auto* fill = static_cast<MemoryFill*>(user);
    size_t n = size * count;
    if (fill->filled + n >= kMemoryDownloadSize) {
        fill->tooLarge = true;
        return 0;  // ends the transfer: a cut picture is of no use
    }
    std::memcpy(fill->buffer + fill->filled, data, n);
    fill->filled += n;
    return n;
}

}  // namespace

std::unique_ptr<unsigned char[]> DownloadToMemory(const std::string& url, std::size_t& count) {
    count = 0;
    CurlEasy curl("UPDATE_CLIENT");
    if (!curl) return nullptr;
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, StartsWithHttps(url) ? "https" : "http");
    curl.SetUrl(url);
    curl.LimitTotalTime();
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    auto buffer = std::make_unique<unsigned char[]>(kMemoryDownloadSize);
    MemoryFill fill;
    fill.buffer = buffer.get();
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, OnMemoryData);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &fill);
    // A redirect's own body is not the picture.
    CURLcode code = curl.Perform([&fill] { fill.filled = 0; });
    if (code != CURLE_OK || fill.tooLarge) return nullptr;
    count = fill.filled;
    return buffer;
}

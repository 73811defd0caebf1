#pragma once
#include <cstddef>
#include <memory>
#include <string>

// HTTP verbs in the numbering the callers use.
enum HttpVerb : int {
    kVerbPost = 0,
    kVerbGet = 1,
    kVerbHead = 2,
    kVerbPut = 3,
    kVerbLink = 4,
    kVerbDelete = 5,
    kVerbUnlink = 6,
};

// Sends one request and returns the answer's body in the program's code page with
// every CR and LF removed, or an empty text when the exchange failed or the status was
// not 200. The URL (program code page) is converted to UTF-8 and escaped with
// `UrlEncode` before it is sent; the body goes out followed by one zero byte; the header
// block is made of complete "Name: value\r\n" lines. A failure writes
// "Error (CInternetException) [%d] : %s" to the debugger output. `status`, when given,
// receives the answer's status code (0 when no answer came).
std::string HttpRequest(std::string url, std::string referer, std::string headers, std::string body, int verb,
                        long* status = nullptr);

// The size of the buffer `DownloadToMemory` fills.
inline constexpr std::size_t kMemoryDownloadSize = 2097152;

// Fetches a small resource (a vehicle picture) into a buffer of `kMemoryDownloadSize`
// bytes. `count` is set to 0 first, then to the bytes filled. Null when the request
// failed, the status was not a success, or the resource does not fit below the limit.
std::unique_ptr<unsigned char[]> DownloadToMemory(const std::string& url, std::size_t& count);

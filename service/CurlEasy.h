#pragma once
#include <curl/curl.h>

#include <string>
#include <vector>

// Prepares libcurl once per process; true when the network can be used. The
// executable calls it at start-up; every request calls it too, so it is never missed.
bool InitNetwork();

// How long a request may wait before it counts as failed: the connection must be made
// within `connectSeconds`, and a transfer that moves less than one byte a second for
// `stallSeconds` is ended. They stand in for the time-outs of the system's HTTP stack.
struct NetworkLimits {
    long connectSeconds = 20;
    long stallSeconds = 60;
};
void SetNetworkLimits(const NetworkLimits& limits);
NetworkLimits GetNetworkLimits();

// One easy handle with the options every request of the program shares: no proxy,
// HTTP and HTTPS only, certificates always verified against the system's CA store plus
// the CA file named by NORVALE_CA_FILE, the connect time-out and the stall limit.
class CurlEasy {
public:
    explicit CurlEasy(const char* userAgent);
    ~CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    CURL* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // Sends exactly these header lines (each without CR LF), in this order, after the
    // ones libcurl writes itself; an empty value is sent as "Name:".
    void SetHeaderLines(const std::vector<std::string>& lines);

private:
    CURL* handle_;
    curl_slist* headers_ = nullptr;
};

// Splits a header block ("Name: value\r\n..." lines) into its non-empty lines.
std::vector<std::string> SplitHeaderBlock(const std::string& block);

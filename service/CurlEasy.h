#pragma once
#include <curl/curl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/StopCondition.h"

// Prepares libcurl once per process; true when the network can be used. The
// executable calls it at start-up; every request calls it too, so it is never missed.
bool InitNetwork();

// How long a request may wait before it counts as failed: the connection must be made
// within `connectSeconds`, and a transfer that moves less than one byte a second for
// `stallSeconds` is ended. An API call (`CurlEasy::LimitTotalTime`) also ends after
// `apiSeconds` in all; a file download has no such limit.
struct NetworkLimits {
    long connectSeconds = 20;
    long stallSeconds = 60;
    long apiSeconds = 30;
};
void SetNetworkLimits(const NetworkLimits& limits);
NetworkLimits GetNetworkLimits();

// Redirects followed per request at most.
inline constexpr int kMaxRedirects = 5;

// One easy handle with the options every request of the program shares: no proxy,
// HTTP and HTTPS only, certificates always verified against the system's CA store plus
// the CA file named by NORVALE_CA_FILE, the connect time-out and the stall limit.
// Its transfer ends within a tenth of a second once the stop condition of the thread
// that created it holds (a worker's stop, or the program closing).
class CurlEasy {
public:
    explicit CurlEasy(const char* userAgent);
    // One whose transfer ends once `stop` holds, whatever thread runs it.
    CurlEasy(const char* userAgent, StopCondition stop);
    ~CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    CURL* get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // Readies the handle for another request to be set up from scratch (URL, headers,
    // method) under the network limits in force now: the connection of the last one stays open for it when the server kept it,
    // as the curl tool reuses one connection for its URLs.
    void StartNewRequest();

    void SetUrl(const std::string& url);
    // Sends exactly these header lines (each without CR LF), in this order, after the
    // ones libcurl writes itself; an empty value is sent as "Name:". `hostBound` lines
    // (a credential) go only to the host of the URL set first, never after a redirect
    // to another host.
    void SetHeaderLines(const std::vector<std::string>& lines, const std::vector<std::string>& hostBound = {});
    // Ends the transfer after NetworkLimits::apiSeconds in all.
    void LimitTotalTime();

    // Runs the transfer, following up to kMaxRedirects redirects (never from https to
    // http); ends it with CURLE_ABORTED_BY_CALLBACK once the stop condition holds. A
    // handle that sets its own progress function must return non-zero from it when
    // `Stopped()`. `beforeRedirect` runs before each further request.
    CURLcode Perform(const std::function<void()>& beforeRedirect = nullptr);
    bool Stopped() const { return stop_.StopRequested(); }
    // The status of the last answer (0 without one).
    long Status() const;

private:
    // The limits in force now (SetNetworkLimits), for each request.
    void ApplyLimits();
    CURLcode PerformOnce();
    void ApplyHeaders(bool withHostBound);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    struct MultiDeleter {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };

    CURL* handle_;
    // Runs the transfers and keeps their connections for the next request.
    std::unique_ptr<CURLM, MultiDeleter> multi_;
    curl_slist* headers_ = nullptr;
    std::vector<std::string> lines_;
    std::vector<std::string> hostBound_;
    std::string firstUrl_;
    std::string url_;
    StopCondition stop_;
};

// Splits a header block ("Name: value\r\n..." lines) into its non-empty lines.
std::vector<std::string> SplitHeaderBlock(const std::string& block);

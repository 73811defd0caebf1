/*
 * Wraps one libcurl easy handle with the options shared by all requests, and process-wide network
 * limits read under a mutex at each request. A request goes StartNewRequest (when the handle is
 * reused), SetUrl, SetHeaderLines, LimitTotalTime, then Perform. Perform follows redirects itself,
 * running PerformOnce for each hop. PerformOnce drives the transfer through a kept multi handle,
 * polling the stop condition between waits. SplitHeaderBlock turns a CRLF header block into the
 * lines SetHeaderLines takes.
 */
#include "service/CurlEasy.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>

#include "service/CurlEasyExtraCa.h"
#include "service/UrlHelpers.h"

namespace {

// Guarded by g_limitsMutex, so a SetNetworkLimits call from another thread takes effect at the
// next ApplyLimits or LimitTotalTime.
std::mutex g_limitsMutex;
NetworkLimits g_limits;

// How often an idle transfer looks at its stop condition.
constexpr int kStopPollMs = 50;

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Host and port of a URL ("" when it cannot be parsed).
std::string HostOf(const std::string& url) {
    // The deleter frees the parsed URL on every return path.
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
    char* host = nullptr;
    char* port = nullptr;
    std::string result;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) result = host;
    // CURLU_DEFAULT_PORT fills in the scheme's port, so an https URL without a port and one naming
    // port 443 both end in ":443" and compare equal.
    if (curl_url_get(parsed.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) result += ":" + std::string(port);
    curl_free(host);
    curl_free(port);
    return result;
}

// Only these statuses are followed; any other answer is returned as it is.
bool IsRedirect(long status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

}  // namespace

bool InitNetwork() {
    static std::once_flag once;
    static bool ok = false;
    // curl_global_init runs once even when threads race here; a failure is cached and never
    // retried.
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

void SetNetworkLimits(const NetworkLimits& limits) {
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    g_limits = limits;
}

NetworkLimits GetNetworkLimits() {
    std::lock_guard<std::mutex> lock(g_limitsMutex);
    return g_limits;
}

CurlEasy::CurlEasy(const char* userAgent) : CurlEasy(userAgent, StopCondition::Current()) {}

CurlEasy::CurlEasy(const char* userAgent, StopCondition stop)
    : handle_(InitNetwork() ? curl_easy_init() : nullptr), stop_(std::move(stop)) {
    if (!handle_) return;
    curl_easy_setopt(handle_, CURLOPT_USERAGENT, userAgent);
    curl_easy_setopt(handle_, CURLOPT_PROXY, "");
    curl_easy_setopt(handle_, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
    TrustExtraCa(handle_);
    ApplyLimits();
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &CurlEasy::OnProgress);
    curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, this);
    // Progress must be switched on for libcurl to call OnProgress at all; without it a stop is
    // noticed only by the poll loop.
    curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
}

CurlEasy::~CurlEasy() {
    if (handle_) curl_easy_cleanup(handle_);
    multi_.reset();  // after the easy handle, which leaves its connections to the multi
    if (headers_) curl_slist_free_all(headers_);
}

void CurlEasy::ApplyLimits() {
    const NetworkLimits limits = GetNetworkLimits();
    curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    // With stallSeconds 60, a transfer moving under 1 byte a second for 60 seconds is ended.
    curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
}

// Clears firstUrl_ so the next SetUrl becomes the first URL again. Also undoes what a previous
// request changed: the redirect's narrowed protocol, the method, and the total time-out.
// LimitTotalTime must therefore be called again after this.
void CurlEasy::StartNewRequest() {
    ApplyLimits();
    firstUrl_.clear();
    url_.clear();
    lines_.clear();
    hostBound_.clear();
    curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle_, CURLOPT_TIMEOUT, 0L);
}

// A non-zero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK.
int CurlEasy::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<CurlEasy*>(self)->Stopped() ? 1 : 0;
}

void CurlEasy::SetUrl(const std::string& url) {
    // Redirects also go through SetUrl, but firstUrl_ keeps the original host that host-bound
    // headers belong to.
    if (firstUrl_.empty()) firstUrl_ = url;
    url_ = url;
    curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
}

void CurlEasy::LimitTotalTime() { curl_easy_setopt(handle_, CURLOPT_TIMEOUT, GetNetworkLimits().apiSeconds); }

void CurlEasy::SetHeaderLines(const std::vector<std::string>& lines, const std::vector<std::string>& hostBound) {
    lines_ = lines;
    hostBound_ = hostBound;
    ApplyHeaders(true);
}

void CurlEasy::ApplyHeaders(bool withHostBound) {
    if (headers_) curl_slist_free_all(headers_);
    headers_ = nullptr;
    std::vector<std::string> all = lines_;
    if (withHostBound) all.insert(all.end(), hostBound_.begin(), hostBound_.end());
    for (const std::string& line : all) {
        std::string entry = line;
        // libcurl drops "Name:" and "Name: " lines; "Name;" sends the header empty.
        size_t colon = entry.find(':');
        // For example, "X-Empty: " becomes "X-Empty;".
        if (colon != std::string::npos && entry.find_first_not_of(" \t", colon + 1) == std::string::npos)
            entry = entry.substr(0, colon) + ";";
        headers_ = curl_slist_append(headers_, entry.c_str());
    }
    // Send no header of libcurl's own choice: no "Accept: */*", no "Expect: 100-continue".
    headers_ = curl_slist_append(headers_, "Accept:");
    headers_ = curl_slist_append(headers_, "Expect:");
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
}

long CurlEasy::Status() const {
    long status = 0;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// Runs the transfer through a multi handle, so that an idle transfer (a server that
// accepted and stays silent) still looks at the stop condition every kStopPollMs.
CURLcode CurlEasy::PerformOnce() {
    // A stop that already holds returns before any connection is made.
    if (Stopped()) return CURLE_ABORTED_BY_CALLBACK;
    // Created once and kept, so its connection cache serves the following requests of this handle.
    if (!multi_) multi_.reset(curl_multi_init());
    CURLM* multi = multi_.get();
    if (!multi || curl_multi_add_handle(multi, handle_) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    // Stays as the abort code when the loop ends by a stop, without a done message.
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (;;) {
        int running = 0;
        // A multi-level failure is reported as a receive error.
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_RECV_ERROR;
            break;
        }
        int queued = 0;
        bool done = false;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            result = message->data.result;
            done = true;
        }
        if (done || running == 0 || Stopped()) break;
        // Waits at most kStopPollMs for socket activity, which bounds how long a stop goes
        // unnoticed.
        curl_multi_poll(multi, nullptr, 0, kStopPollMs, nullptr);
    }
    // Removing the handle every time lets the next PerformOnce add it again, for a redirect or the
    // next request.
    curl_multi_remove_handle(multi, handle_);
    return result;
}

CURLcode CurlEasy::Perform(const std::function<void()>& beforeRedirect) {
    // At most kMaxRedirects + 1 transfers run; with 5, a sixth redirect answer returns
    // CURLE_TOO_MANY_REDIRECTS.
    for (int redirects = 0;; ++redirects) {
        CURLcode code = PerformOnce();
        if (code != CURLE_OK || !IsRedirect(Status())) return code;
        char* location = nullptr;
        curl_easy_getinfo(handle_, CURLINFO_REDIRECT_URL, &location);
        // A redirect status without a target is returned as CURLE_OK, with that status left in
        // Status().
        if (!location) return code;
        std::string next = location;
        if (redirects == kMaxRedirects) return CURLE_TOO_MANY_REDIRECTS;
        // url_ is the current hop, so a fall from https to http is refused at any hop of the
        // chain.
        if (StartsWithHttps(url_) && !StartsWithHttps(next)) return CURLE_UNSUPPORTED_PROTOCOL;
        curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, StartsWithHttps(next) ? "https" : "http");
        // Host-bound lines are sent only when the next host and port equal those of the first URL.
        ApplyHeaders(HostOf(next) == HostOf(firstUrl_));
        // A "see other" answer is fetched with a plain GET.
        if (Status() == 303) curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
        SetUrl(next);
        // Runs after the next URL is set and before its transfer, for example to reset a buffer.
        if (beforeRedirect) beforeRedirect();
    }
}

// Empty lines are dropped, so "A: 1\r\n\r\nB: 2" gives "A: 1" and "B: 2"; a lone "\n" does not
// split lines.
std::vector<std::string> SplitHeaderBlock(const std::string& block) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < block.size()) {
        size_t end = block.find("\r\n", start);
        if (end == std::string::npos) end = block.size();
        if (end > start) lines.push_back(block.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

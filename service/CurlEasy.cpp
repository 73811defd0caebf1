#include "service/CurlEasy.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <mutex>

namespace {

std::mutex g_limitsMutex;
NetworkLimits g_limits;

// Adds the CA file of NORVALE_CA_FILE to the system's store that libcurl loaded.
CURLcode AddExtraCa(CURL*, void* sslContext, void*) {
    const char* file = std::getenv("NORVALE_CA_FILE");
    if (!file || !*file) return CURLE_OK;
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (!store || X509_STORE_load_locations(store, file, nullptr) != 1) return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

}  // namespace

bool InitNetwork() {
    static std::once_flag once;
    static bool ok = false;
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

CurlEasy::CurlEasy(const char* userAgent) : handle_(InitNetwork() ? curl_easy_init() : nullptr) {
    if (!handle_) return;
    NetworkLimits limits = GetNetworkLimits();
    curl_easy_setopt(handle_, CURLOPT_USERAGENT, userAgent);
    curl_easy_setopt(handle_, CURLOPT_PROXY, "");
    curl_easy_setopt(handle_, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(handle_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle_, CURLOPT_SSL_CTX_FUNCTION, AddExtraCa);
    curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
}

CurlEasy::~CurlEasy() {
    if (handle_) curl_easy_cleanup(handle_);
    if (headers_) curl_slist_free_all(headers_);
}

void CurlEasy::SetHeaderLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        std::string entry = line;
        // libcurl drops "Name:" and "Name: " lines; "Name;" sends the header empty.
        size_t colon = entry.find(':');
        if (colon != std::string::npos && entry.find_first_not_of(" \t", colon + 1) == std::string::npos)
            entry = entry.substr(0, colon) + ";";
        headers_ = curl_slist_append(headers_, entry.c_str());
    }
    // Send no header the design does not: no "Accept: */*", no "Expect: 100-continue".
    headers_ = curl_slist_append(headers_, "Accept:");
    headers_ = curl_slist_append(headers_, "Expect:");
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
}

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

/*
 * Percent-encodes bytes for URLs, splits a URL into host and path, and tests for an "https"
 * prefix. SplitUrl trims the text with TrimSpaces first, so surrounding blanks never reach the
 * host.
 */
#include "service/UrlHelpers.h"

#include <cctype>

#include "service/TextHelpers.h"

std::string UrlEncode(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        // ':' and '/' stay as they are, so a whole path keeps its separators; a blank becomes
        // "%20".
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == ':' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

HostAndPath SplitUrl(std::string_view url) {
    std::string text = TrimSpaces(url);
    size_t scheme = text.rfind("https://", 0) == 0 ? 8 : text.rfind("http://", 0) == 0 ? 7 : 0;
    size_t slash = text.find('/', scheme + 1);
    HostAndPath result;
    result.host = text.substr(scheme, slash == std::string::npos ? std::string::npos : slash - scheme);
    if (slash != std::string::npos) result.path = text.substr(slash);
    result.path = result.path.substr(0, result.path.find('#'));
    result.host = result.host.substr(0, result.host.find(':'));
    result.path = result.path.substr(0, result.path.find('?'));
    if (!result.path.empty() && result.path[0] == '/') result.path.erase(0, 1);
    return result;
}

bool StartsWithHttps(std::string_view url) {
    static const char https[] = "https";
    if (url.size() < 5) return false;
    // Each of the first five characters is lowercased before comparing, so "HTTP:" fails at its
    // fifth character.
    for (size_t i = 0; i < 5; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != https[i]) return false;
    return true;
}

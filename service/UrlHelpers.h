#pragma once
#include <string>
#include <string_view>

// Every byte outside "0-9A-Za-z-._:/" written as "%" and two upper-case hex digits.
std::string UrlEncode(std::string_view bytes);

// Host (without port) and path (without leading "/", query and fragment) of a URL.
struct HostAndPath {
    std::string host;
    std::string path;
};
HostAndPath SplitUrl(std::string_view url);

// True when the first five characters are "https" in any case.
bool StartsWithHttps(std::string_view url);

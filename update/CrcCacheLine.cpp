/*
 * Parses cache values by trying the four-field stamped form first and falling back to the
 * two-field form, then writes either form back.
 */
#include "update/CrcCacheLine.h"

#include <cstdlib>

namespace {

bool IsNumber(const std::string& text, bool allowSign) {
    size_t start = allowSign && !text.empty() && text[0] == '-' ? 1 : 0;
    // Requires one to 20 digits after an optional leading minus, so "" and "-" both fail.
    return text.size() > start && text.size() <= 20 && text.find_first_not_of("0123456789", start) == std::string::npos;
}

// The stamped form, taken from the right so that a "|" inside the path stays in it.
std::optional<CrcCacheValue> ParseStamped(const std::string& value) {
    size_t third = value.rfind('|');
    // A bar at index 0 would make the next search start at npos, which means the whole string, so
    // it means no path.
    if (third == std::string::npos || third == 0) return std::nullopt;
    size_t second = value.rfind('|', third - 1);
    if (second == std::string::npos || second == 0) return std::nullopt;
    size_t first = value.rfind('|', second - 1);
    if (first == std::string::npos || first == 0) return std::nullopt;
    std::string crc = value.substr(first + 1, second - first - 1);
    std::string size = value.substr(second + 1, third - second - 1);
    std::string mtime = value.substr(third + 1);
    // The CRC may have at most ten digits, and only the time may carry a sign: "a|1|2|-3" gives
    // time -3.
    if (!IsNumber(crc, false) || crc.size() > 10 || !IsNumber(size, false) || !IsNumber(mtime, true)) return std::nullopt;
    CrcCacheValue parsed;
    parsed.path = value.substr(0, first);
    parsed.crc = static_cast<std::uint32_t>(std::strtoul(crc.c_str(), nullptr, 10));
    parsed.stamp = platform::FileStamp{std::strtoull(size.c_str(), nullptr, 10), std::strtoll(mtime.c_str(), nullptr, 10)};
    return parsed;
}

}  // namespace

std::optional<CrcCacheValue> ParseCrcCacheValue(const std::string& value) {
    if (auto stamped = ParseStamped(value)) return stamped;
    size_t bar = value.find('|');
    // "a|b|c" fails the stamped form, so it falls back: the path is "a" and strtoul reads "b|c" as
    // 0.
    if (bar == std::string::npos || bar == 0 || bar + 1 == value.size()) return std::nullopt;
    CrcCacheValue parsed;
    parsed.path = value.substr(0, bar);
    parsed.crc = static_cast<std::uint32_t>(std::strtoul(value.c_str() + bar + 1, nullptr, 10));
    return parsed;
}

std::string FormatCrcCacheValue(const CrcCacheValue& value) {
    std::string text = value.path + "|" + std::to_string(value.crc);
    if (value.stamp) text += "|" + std::to_string(value.stamp->size) + "|" + std::to_string(value.stamp->modifiedNs);
    return text;
}

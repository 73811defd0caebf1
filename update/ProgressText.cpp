/*
 * Builds the update screen's progress texts: sizes with binary units, file paths shortened around
 * their file name, and a speed with the remaining time derived from one sample of bytes and
 * elapsed time.
 */
#include "update/ProgressText.h"

#include <cstdio>

#include "frame/Log.h"

namespace {

// The size with its unit after the number.
std::string WithUnit(double value, int decimals, const char* unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f%s", decimals, value, unit);
    return text;
}

}  // namespace

std::string FormatSize(std::uint64_t bytes) {
    const double b = static_cast<double>(bytes);
    // The thresholds are powers of 1024: 1536 bytes gives 1.50KB, while 1023 gives 1023Byte with
    // no decimals.
    if (bytes < 1024) return WithUnit(b, 0, "Byte");
    if (bytes < 1048576) return WithUnit(b / 1024, 2, "KB");
    if (bytes < 1073741824) return WithUnit(b / 1048576, 2, "MB");
    return WithUnit(b / 1073741824, 2, "GB");
}

std::string ShortenPath(const std::string& path, std::size_t maxLength) {
    if (path.size() <= maxLength) return path;
    const std::string head = path.substr(0, 1) == "/" ? "/" : "";
    const std::size_t lastSeparator = path.find_last_of('/');
    const std::string name = lastSeparator == std::string::npos ? path : path.substr(lastSeparator + 1);
    constexpr std::size_t kDots = 3;
    std::string result;
    // A path without any '/' always lands here, since its name alone is longer than maxLength.
    // Example: at maxLength 20, a long name under "/" keeps its last 16 characters behind "/...".
    if (name.size() + 6 > maxLength || head.size() + kDots + name.size() + 1 > maxLength) {
        const std::size_t keep = maxLength > head.size() + kDots ? maxLength - head.size() - kDots : 0;
        result = head + "..." + name.substr(name.size() > keep ? name.size() - keep : 0);
    } else {
        // The end keeps the separator before the name, so the name reads as one.
        const std::string tail = path.substr(lastSeparator);
        // Example: "/home/user/docs/report.pdf" at 20 has tail "/report.pdf" of 11 characters, so
        // front is 20-1-3-11=5, giving "/home/.../report.pdf".
        const std::size_t front = maxLength - head.size() - kDots - tail.size();
        result = head + path.substr(head.size(), front) + "..." + tail;
    }
    DebugLog("%s[%d]", result.c_str(), __LINE__);
    return result;
}

std::string FormatRemainingTime(std::uint64_t seconds) {
    // 3725 seconds gives h=1 and m=2; the seconds are dropped once hours show.
    const int h = static_cast<int>(seconds / 3600), m = static_cast<int>(seconds / 60 % 60),
              s = static_cast<int>(seconds % 60);
    char text[48];
    if (h != 0)
        std::snprintf(text, sizeof text, "%d시간 %d분", h, m);
    else if (m != 0)
        std::snprintf(text, sizeof text, "%d분 %d초", m, s);
    else
        std::snprintf(text, sizeof text, "%d초", s);
    return text;
}

std::string FormatSpeedText(std::uint64_t bytes, std::uint64_t elapsedMs, std::uint64_t remainingBytes) {
    const double seconds = static_cast<double>(elapsedMs) / 1000.0;
    // A zero elapsed time gives speed 0 and remaining 0 instead of dividing by zero. Example:
    // 2097152 bytes in 1000 ms is 2.00 MB/sec, and 4194304 bytes left take 2 seconds.
    const double speed = seconds > 0 ? static_cast<double>(bytes) / seconds : 0.0;
    const std::uint64_t remaining = speed > 0 ? static_cast<std::uint64_t>(static_cast<double>(remainingBytes) / speed) : 0;
    const std::string time = FormatRemainingTime(remaining);
    char text[64];
    if (speed / 1024 / 1024 < 1)
        std::snprintf(text, sizeof text, "%.2f KB/sec,  %s", speed / 1024, time.c_str());
    else
        std::snprintf(text, sizeof text, "%.2f MB/sec,  %s", speed / 1024 / 1024, time.c_str());
    return text;
}

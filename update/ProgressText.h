#pragma once
#include <cstdint>
#include <string>

// The texts of the update screen's progress.

// "512Byte", "1.50KB", "3.25MB", "5.00GB".
std::string FormatSize(std::uint64_t bytes);

// A path of at most `maxLength` characters as it is; a longer one keeps its root "/",
// as much of its leading folders as fits, "..." and its end with the whole file name,
// `maxLength` characters in all. A name too long for that keeps only its end.
std::string ShortenPath(const std::string& path, std::size_t maxLength);

// The remaining time: "%d시간 %d분", "%d분 %d초" or "%d초".
std::string FormatRemainingTime(std::uint64_t seconds);

// The speed and remaining-time text from a sample: `bytes` done in `elapsedMs`, with
// `remainingBytes` still to come: "%.2f KB/sec,  <time>" below 1 MB/s, else
// "%.2f MB/sec,  <time>". At most 63 characters.
std::string FormatSpeedText(std::uint64_t bytes, std::uint64_t elapsedMs, std::uint64_t remainingBytes);

#pragma once
#include <cstdint>
#include <mutex>
#include <string>

// The result reports: one line each, appended with O_APPEND and flushed to disk before
// the client hears "stored". When the file would grow past `maxBytes` it is renamed to
// "<file>.1" (older ones move up to "<file>.<keep>", the oldest is dropped) and a new
// one begins.
class ReportLog {
public:
    ReportLog(std::string path, std::uint64_t maxBytes, int keep) : path_(std::move(path)), maxBytes_(maxBytes), keep_(keep) {}
    bool Append(const std::string& line);

private:
    void Rotate();

    const std::string path_;
    const std::uint64_t maxBytes_;
    const int keep_;
    std::mutex mutex_;
};

/*
 * Reads the clock on POSIX systems: a monotonic millisecond count, the local time broken into
 * parts, and seconds since 1970.
 */
#include "platform/Clock.h"

#include <ctime>

namespace platform {

std::uint64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole seconds times 1000, plus nanoseconds cut down to milliseconds; for example, 5 s and
    // 2999999 ns give 5002.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

LocalTime LocalTimeNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm parts{};
    localtime_r(&ts.tv_sec, &parts);
    LocalTime t;
    // struct tm counts years from 1900 and months from 0.
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.dayOfWeek = parts.tm_wday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    return t;
}

std::int64_t UnixSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace platform

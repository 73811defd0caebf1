#pragma once
#include <cstdint>

namespace platform {

// Milliseconds of a monotonic clock; only differences are meaningful.
std::uint64_t MonotonicMs();

struct LocalTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int dayOfWeek = 0;  // 0 = Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

LocalTime LocalTimeNow();

// Seconds since 1970, as the C library's time() gives them.
std::int64_t UnixSeconds();

}  // namespace platform

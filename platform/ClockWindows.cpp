/*
 * Reads the clock on Windows from the system's tick count and local time, and takes seconds since
 * 1970 from the C library.
 */
#include "platform/Clock.h"

#include <windows.h>

#include <ctime>

namespace platform {

// Milliseconds since the system started.
std::uint64_t MonotonicMs() { return GetTickCount64(); }

LocalTime LocalTimeNow() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    LocalTime t;
    t.year = now.wYear;
    t.month = now.wMonth;
    t.day = now.wDay;
    // Windows also counts weekdays from 0 = Sunday, so no shift is needed.
    t.dayOfWeek = now.wDayOfWeek;
    t.hour = now.wHour;
    t.minute = now.wMinute;
    t.second = now.wSecond;
    t.millisecond = now.wMilliseconds;
    return t;
}

std::int64_t UnixSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace platform

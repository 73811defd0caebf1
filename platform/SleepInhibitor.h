#pragma once
#include <mutex>

namespace platform {

// Keeps the computer from suspending while held: a "sleep" and "idle" inhibitor lock
// of the login manager (logind over the system bus). Without a login manager (a
// container, a test machine) holding it simply has no effect. On Windows every Hold
// restarts the system's and the display's idle timers, so a holder renews it within
// the shortest sleep time (the keep-awake worker does every minute). Thread-safe.
class SleepInhibitor {
public:
    SleepInhibitor() = default;
    ~SleepInhibitor();
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    // Takes the lock if it is not held yet; true when it is held now.
    bool Hold(const char* why);
    void Release();
    bool Held() const;

private:
    mutable std::mutex mutex_;
#ifdef _WIN32
    bool held_ = false;
#else
    int fd_ = -1;
#endif
};

}  // namespace platform

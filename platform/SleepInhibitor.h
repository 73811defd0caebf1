#pragma once
#include <mutex>

namespace platform {

// Keeps the computer from suspending while held: a "sleep" and "idle" inhibitor lock
// of the login manager (logind over the system bus). Without a login manager (a
// container, a test machine) holding it simply has no effect. Thread-safe.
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
    int fd_ = -1;
};

}  // namespace platform

#include "platform/SleepInhibitor.h"

#include <windows.h>

namespace platform {

SleepInhibitor::~SleepInhibitor() { Release(); }

bool SleepInhibitor::Hold(const char*) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Without ES_CONTINUOUS the call only restarts the idle timers and leaves no state on
    // the calling thread, so any thread may renew or release it.
    held_ = SetThreadExecutionState(ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED) != 0 || held_;
    return held_;
}

void SleepInhibitor::Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = false;
}

bool SleepInhibitor::Held() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
}

}  // namespace platform

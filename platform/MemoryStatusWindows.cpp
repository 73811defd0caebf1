#include "platform/MemoryStatus.h"

#include <windows.h>

#include <algorithm>

namespace platform {

MemoryStatus CurrentMemoryStatus() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return {};
    // What the system can still commit (free memory plus free page file) stands for the
    // free memory and swap of Linux.
    return MemoryStatus{status.ullAvailPhys, std::max(status.ullAvailPhys, status.ullAvailPageFile)};
}

}  // namespace platform

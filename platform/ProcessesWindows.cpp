/*
 * Answers the process questions on Windows by opening the process for SYNCHRONIZE only.
 */
#include "platform/Processes.h"

#include <windows.h>

#include "platform/UniqueHandle.h"

namespace platform {

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

bool ProcessRuns(long pid) {
    if (pid <= 0) return false;
    HANDLE raw = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!raw) return GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to open
    UniqueHandle process(raw);
    // A zero wait times out only while the process still runs; an exited one is signalled.
    return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace platform

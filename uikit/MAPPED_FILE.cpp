/*
 * Maps a whole existing file through platform::MappedRegion and copies data into it without ever
 * growing it. Open chooses read or write access from the mode, Write advances a running count of
 * bytes written, and every failure goes to one process-wide hook.
 */
#include "uikit/MAPPED_FILE.h"

#include <strings.h>

#include <cstring>

namespace {
void IgnoreReport(const char*) {}
// Process-wide: one hook serves every MAPPED_FILE, and a null hook passed to SetErrorHook restores
// the silent default.
MAPPED_FILE::ErrorHook g_errorHook = IgnoreReport;
}  // namespace

void MAPPED_FILE::SetErrorHook(ErrorHook hook) { g_errorHook = hook ? hook : IgnoreReport; }

void MAPPED_FILE::Report(const char* text) { g_errorHook(text); }

int MAPPED_FILE::Open(const char* path, const char* mode) {
    // Opening an object that is already open counts as an error, and the earlier mapping is closed
    // as well, so the object ends up closed.
    if (IsOpen()) {
        Report("already open!");
        Close();
        return 0;
    }
    if (!path || !mode) return 0;
    // Only "r", in any case, maps read-only; every other mode string maps for writing.
    writable_ = strcasecmp(mode, "r") != 0;
    switch (region_.Open(path, writable_)) {
        case platform::MappedRegion::Failure::Open: Report(path); return 0;
        case platform::MappedRegion::Failure::Map: Report("m_hMap"); return 0;
        case platform::MappedRegion::Failure::None: break;
    }
    path_ = path;
    written_ = 0;
    return 1;
}

long long MAPPED_FILE::Write(const void* data, std::size_t elementSize, std::size_t count, long long offset) {
    if (!IsOpen() || !writable_ || !data || elementSize == 0) return -1;
    std::size_t bytes = elementSize * count;
    // A product that wraps around becomes the largest size_t, so the room check below rejects it.
    if (count != 0 && bytes / count != elementSize) bytes = static_cast<std::size_t>(-1);
    std::size_t start = offset >= 0 ? static_cast<std::size_t>(offset) : written_;
    // The room left is what has not been written yet; an explicit offset must also
    // keep the copy inside the file.
    if (bytes > Size() - written_ || start > Size() || bytes > Size() - start) {
        Report("overflow write");
        Close();
        return 0;
    }
    std::memcpy(region_.Data() + start, data, bytes);
    written_ += bytes;
    return static_cast<long long>(bytes);
}

void MAPPED_FILE::Close() {
    region_.Close();
    path_.clear();
    written_ = 0;
}

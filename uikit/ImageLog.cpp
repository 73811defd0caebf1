/*
 * Sends formatted decoder diagnostics to one hook; messages longer than 511 characters are
 * truncated, and nothing is formatted while no hook is set.
 */
#include "uikit/ImageLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
std::atomic<ImageLogHook> g_hook{nullptr};
}

void SetImageLogHook(ImageLogHook hook) { g_hook = hook; }

void ImageLog(const char* format, ...) {
    // The hook is read once, so it cannot change between the check and the call.
    ImageLogHook hook = g_hook;
    if (!hook) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    hook(line);
}

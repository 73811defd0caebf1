/*
 * Writes text to standard error only when NORVALE_DEBUG_OUTPUT is exactly "1"; the variable is
 * read once, on the first call.
 */
#include "platform/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

void DebugOutput(const char* text) {
    static const bool enabled = [] {
        const char* v = std::getenv("NORVALE_DEBUG_OUTPUT");
        return v && std::strcmp(v, "1") == 0;
    }();
    if (enabled && text) std::fputs(text, stderr);
}

}  // namespace platform

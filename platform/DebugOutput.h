#pragma once

namespace platform {

// The debugger output: standard error when NORVALE_DEBUG_OUTPUT=1, else nothing.
void DebugOutput(const char* text);

}  // namespace platform

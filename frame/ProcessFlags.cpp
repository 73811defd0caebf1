/*
 * Defines the three process-wide flags, each false at start and after ResetProcessFlags.
 */
#include "frame/ProcessFlags.h"

std::atomic<bool> g_isQuitting{false};
std::atomic<bool> g_stopKeepAwake{false};
std::atomic<bool> g_quitRequested{false};

void ResetProcessFlags() {
    g_isQuitting = false;
    g_stopKeepAwake = false;
    g_quitRequested = false;
}

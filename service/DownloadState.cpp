/*
 * Holds the shared download state and event hook; SendDownloadEvent drops events while no hook is
 * installed.
 */
#include "service/DownloadState.h"

std::atomic<int> g_downloadState{kDownloadIdle};
std::atomic<DownloadEventFn> g_pfnDownloadEvent{nullptr};

void SendDownloadEvent(int code, std::uint32_t a, std::uint32_t b, const char* text) {
    if (DownloadEventFn fn = g_pfnDownloadEvent.load()) fn(code, a, b, text);
}

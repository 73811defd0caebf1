#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace platform {
class WindowHost;
}

// Carries the download worker's events (and the downloader's, sent on the worker's
// thread) to the UI thread, in the order they were sent, without making the worker wait.
// Events 40 and 41 come once per 20 KiB block: while the UI thread has not taken them
// yet, consecutive 40s are added up and only the last 41 is kept; they go over with the
// next other event at the latest. A fast download thus costs the UI thread one task per
// loop turn, never one per block.
namespace DownloadEventRelay {

using Sink = std::function<void(int code, std::uint32_t a, std::uint32_t b, const std::string& text)>;

// Routes the download events to `sink`, run on the host's UI thread.
void Install(platform::WindowHost* host, Sink sink);
// Stops routing; events sent later, or not yet run, are dropped.
void Uninstall();

// The event callback the downloader and the worker send through.
void Forward(int code, std::uint32_t a, std::uint32_t b, const char* text);
// Runs `task` on the UI thread after every event sent before it.
void PostTask(std::function<void()> task);

}  // namespace DownloadEventRelay

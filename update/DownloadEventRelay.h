#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace platform {
class WindowHost;
}

// The download's route to the UI thread: the downloader sends through a plain function
// (`g_pfnDownloadEvent`), which hands the download worker's events (and the downloader's,
// sent on the worker's thread) to the JobEventRelay installed here. Events 40 and 41
// come once per 20 KiB block: while the UI thread has not taken them yet, the 40s are
// added up and only the last 41 is kept; they go over with the next other event at the
// latest.
namespace DownloadEventRelay {

using Sink = std::function<void(int code, std::uint32_t a, std::uint32_t b, const std::string& text)>;

// Routes the download events to `sink`, run on the host's UI thread; the route installed
// before is cut.
void Install(platform::WindowHost* host, Sink sink);
// Stops routing; events sent later, or not yet run, are dropped.
void Uninstall();

// The event callback the downloader and the worker send through.
void Forward(int code, std::uint32_t a, std::uint32_t b, const char* text);
// Runs `task` on the UI thread after every event sent before it.
void PostTask(std::function<void()> task);

}  // namespace DownloadEventRelay

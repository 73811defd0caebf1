#include "update/DownloadEventRelay.h"

#include <memory>
#include <mutex>

#include "platform/WindowHost.h"
#include "service/DownloadState.h"
#include "update/FileSizeParts.h"
#include "update/UpdateState.h"

namespace DownloadEventRelay {
namespace {

// The byte and progress events not yet handed over.
struct Folded {
    std::uint64_t bytes = 0;
    bool hasBytes = false;
    bool hasProgress = false;
    std::uint32_t progressLow = 0, progressHigh = 0;
    std::string progressName;
};

// One installation: tasks posted for an older one find it gone and do nothing.
struct Route {
    platform::WindowHost* host = nullptr;
    Sink sink;
    std::mutex mutex;  // guards the fields below
    Folded folded;
    bool flushPosted = false;
    std::uint64_t generation = 0;  // grows whenever the folded events leave with another event
};

std::mutex g_routeMutex;
std::shared_ptr<Route> g_route;

std::shared_ptr<Route> Current() {
    std::lock_guard<std::mutex> lock(g_routeMutex);
    return g_route;
}

bool Alive(const std::shared_ptr<Route>& route) { return Current() == route; }

void Deliver(const Route& route, const Folded& folded) {
    if (folded.hasBytes)
        SendInEventParts(folded.bytes, [&](std::uint32_t part) { route.sink(kEventBytes, part, 0, {}); });
    if (folded.hasProgress) route.sink(kEventFileProgress, folded.progressLow, folded.progressHigh, folded.progressName);
}

// Posts `task` after the folded events, which leave with it; the caller holds the lock.
void PostAfterFolded(const std::shared_ptr<Route>& route, std::function<void()> task) {
    Folded folded = std::move(route->folded);
    route->folded = Folded{};
    route->flushPosted = false;
    ++route->generation;
    route->host->Post([route, folded = std::move(folded), task = std::move(task)] {
        if (!Alive(route)) return;
        Deliver(*route, folded);
        task();
    });
}

// The folded events leave when the UI thread gets to them; until then more fold in.
void PostFlushLocked(const std::shared_ptr<Route>& route) {
    if (route->flushPosted) return;
    route->flushPosted = true;
    const std::uint64_t generation = route->generation;
    route->host->Post([route, generation] {
        if (!Alive(route)) return;
        Folded folded;
        {
            std::lock_guard<std::mutex> lock(route->mutex);
            // Already gone out ahead of a later event.
            if (route->generation != generation) return;
            folded = std::move(route->folded);
            route->folded = Folded{};
            route->flushPosted = false;
        }
        Deliver(*route, folded);
    });
}

}  // namespace

void Install(platform::WindowHost* host, Sink sink) {
    auto route = std::make_shared<Route>();
    route->host = host;
    route->sink = std::move(sink);
    {
        std::lock_guard<std::mutex> lock(g_routeMutex);
        g_route = std::move(route);
    }
    g_pfnDownloadEvent = &Forward;
}

void Uninstall() {
    std::lock_guard<std::mutex> lock(g_routeMutex);
    g_route.reset();
}

void Forward(int code, std::uint32_t a, std::uint32_t b, const char* text) {
    const std::shared_ptr<Route> route = Current();
    if (!route || !route->host) return;
    std::lock_guard<std::mutex> lock(route->mutex);
    Folded& folded = route->folded;
    switch (code) {
        case kEventBytes:
            folded.bytes += a;
            folded.hasBytes = true;
            PostFlushLocked(route);
            return;
        case kEventFileProgress:
            folded.hasProgress = true;
            folded.progressLow = a;
            folded.progressHigh = b;
            folded.progressName = text ? text : "";
            PostFlushLocked(route);
            return;
        default: {
            std::string copy = text ? text : "";
            PostAfterFolded(route, [route, code, a, b, copy = std::move(copy)] { route->sink(code, a, b, copy); });
        }
    }
}

void PostTask(std::function<void()> task) {
    const std::shared_ptr<Route> route = Current();
    if (!route || !route->host) return;
    std::lock_guard<std::mutex> lock(route->mutex);
    PostAfterFolded(route, std::move(task));
}

}  // namespace DownloadEventRelay

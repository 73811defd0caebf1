#include "update/DownloadEventRelay.h"

#include <memory>
#include <mutex>

#include "service/DownloadState.h"
#include "update/JobEventRelay.h"

namespace DownloadEventRelay {
namespace {

// The downloader sends through a plain function, so the relay of the download now
// running is kept here; one installed later cuts the one before.
std::mutex g_routeMutex;
std::shared_ptr<JobEventRelay> g_route;

std::shared_ptr<JobEventRelay> Current() {
    std::lock_guard<std::mutex> lock(g_routeMutex);
    return g_route;
}

void Replace(std::shared_ptr<JobEventRelay> route) {
    std::lock_guard<std::mutex> lock(g_routeMutex);
    if (g_route) g_route->Cut();
    g_route = std::move(route);
}

}  // namespace

void Install(platform::WindowHost* host, Sink sink) {
    Replace(std::make_shared<JobEventRelay>(
        host, std::move(sink),
        std::vector<JobEventRelay::FoldRule>{{kEventBytes, JobEventRelay::Fold::Sum},
                                             {kEventFileProgress, JobEventRelay::Fold::Newest}}));
    g_pfnDownloadEvent = &Forward;
}

void Uninstall() { Replace(nullptr); }

void Forward(int code, std::uint32_t a, std::uint32_t b, const char* text) {
    if (const std::shared_ptr<JobEventRelay> route = Current()) route->Send(code, a, b, text ? text : "");
}

void PostTask(std::function<void()> task) {
    if (const std::shared_ptr<JobEventRelay> route = Current()) route->Post(std::move(task));
}

}  // namespace DownloadEventRelay

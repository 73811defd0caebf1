#include "frame/ExitReport.h"

#include <chrono>
#include <future>
#include <thread>
#include <utility>

#include "frame/StopCondition.h"

namespace {
std::function<void()> g_keptReport;
}  // namespace

void KeepExitReport(std::function<void()> send) { g_keptReport = std::move(send); }

void SendKeptExitReport(int waitMs) {
    std::function<void()> send = std::exchange(g_keptReport, nullptr);
    if (!send) return;
    // The program's stop was requested before the window went; the report's transfers
    // watch only this source, so they run until sent or cut off here.
    StopSource stop;
    std::promise<void> done;
    std::future<void> sent = done.get_future();
    std::thread sender([&send, &done, condition = stop.OwnerOnlyCondition()] {
        ScopedThreadStop scoped(condition);
        send();
        done.set_value();
    });
    if (sent.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready) stop.RequestStop();
    sender.join();
}

#include "frame/Workers.h"

#include <chrono>
#include <thread>

WorkerThread g_hCopyThread;
WorkerThread g_hDownladThread;
WorkerThread g_hSpareThread;
WorkerThread g_hFormatThread;
WorkerThread g_hSdDeleteThread;
std::atomic<bool> g_copyAborted{false};

namespace {
std::function<void()> g_stopHooks[4];

void StopOne(WorkerThread& worker, WorkerKind kind) {
    if (!worker.Valid()) return;
    if (kind == WorkerKind::Copy) {
        // The copy worker sets g_copyAborted when it sees the quit flag; one between two
        // files or already finishing never does, so its own end also counts.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCopyAbortWaitMs);
        while (!g_copyAborted && worker.Running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!worker.WaitFor(kWorkerEndWaitMs)) worker.Abandon();
    if (const auto& hook = g_stopHooks[static_cast<int>(kind)]) hook();
}
}  // namespace

void SetWorkerStopHook(WorkerKind kind, std::function<void()> hook) {
    g_stopHooks[static_cast<int>(kind)] = std::move(hook);
}

int StopAllWorkers() {
    StopOne(g_hCopyThread, WorkerKind::Copy);
    StopOne(g_hDownladThread, WorkerKind::Download);
    StopOne(g_hSpareThread, WorkerKind::Spare);
    StopOne(g_hFormatThread, WorkerKind::Format);
    return 1;
}

#include "frame/KeepAwakeWorker.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "frame/ProcessFlags.h"
#include "platform/SleepInhibitor.h"
#include "platform/WindowHost.h"

namespace {

platform::SleepInhibitor& Inhibitor() {
    static platform::SleepInhibitor inhibitor;
    return inhibitor;
}

void KeepSystemAwake(bool on) {
    if (on)
        Inhibitor().Hold("Updating the navigation SD card");
    else
        Inhibitor().Release();
    if (platform::WindowHost* host = platform::WindowHost::Current())
        host->Post([host, on] { host->InhibitScreenSaver(on); });
}

std::atomic<KeepAwakeAction> g_action{KeepSystemAwake};

void Run(KeepAwakeWorker* record) {
    int count = 0;
    bool renewed = false;
    for (;;) {
        if (record->stop || g_stopKeepAwake) break;
        ++count;
        if (count > record->periodSeconds) {
            g_action.load()(true);
            renewed = true;
            count = 0;
        }
        // One second, cut short by StopAndWait; the program-wide flag alone is seen at
        // the next second. A single wait instead of small steps: an idle screen that keeps
        // the computer awake should not wake ten times a second for it.
        std::unique_lock<std::mutex> lock(record->wakeMutex);
        record->wake.wait_for(lock, std::chrono::seconds(1), [record] { return record->stop || g_stopKeepAwake; });
    }
    if (renewed) g_action.load()(false);
    record->threadId = 0;
}

}  // namespace

void SetKeepAwakeAction(KeepAwakeAction action) { g_action = action ? action : KeepSystemAwake; }

bool KeepAwakeWorker::Start() {
    if (IsRunning()) return true;
    stop = false;
    threadId = std::hash<std::thread::id>{}(std::this_thread::get_id()) | 1;
    if (!thread.Start([this] { Run(this); })) {
        threadId = 0;
        return false;
    }
    return true;
}

void KeepAwakeWorker::StopAndWait() {
    {
        std::lock_guard<std::mutex> lock(wakeMutex);
        stop = true;
    }
    wake.notify_all();
    if (!thread.WaitFor(2000)) thread.Abandon();
}

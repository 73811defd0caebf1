#include "frame/KeepAwakeWorker.h"

#include <chrono>
#include <functional>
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
        // One second in small steps, so that stopping is quick.
        for (int i = 0; i < 10 && !record->stop && !g_stopKeepAwake; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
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
    stop = true;
    if (!thread.WaitFor(2000)) thread.Abandon();
}

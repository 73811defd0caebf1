#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/StopCondition.h"
#include "frame/WorkerThread.h"
#include "service/DownloadControl.h"
#include "update/JobEventRelay.h"

namespace platform {
class WindowHost;
}

// What a job's body is handed when it starts; valid on the job's thread until the body
// returns.
struct JobContext {
    StopCondition stop;   // the job's own stop, or the program closing
    StopCondition pause;  // the job's pause (a job that has none never sees it)
    std::shared_ptr<JobEventRelay> relay;

    // Any thread: an event for the UI thread, after those sent before it.
    void Send(int code, std::uint32_t a, std::uint32_t b, const std::string& text) const {
        relay->Send(code, a, b, text);
    }
    // The downloader's stop, pause and event sink for this job.
    DownloadControl Download() const;
};

// One piece of the update's work (the download, the format, the delete, the copy) on a
// thread of its own. Every run gets a new stop and pause and a new route for its events
// to the UI thread; its body's parameters are whatever it captured when it started. The
// completion the body returns runs on the UI thread once, after every event of the run,
// unless the run was stopped. A job is never killed: one that does not end in time is
// abandoned and ends by itself at its next look at its stop.
// Start, Stop, RequestPause: UI thread only.
class UpdateJob {
public:
    // Returns the completion to run on the UI thread, or nothing.
    using Body = std::function<std::function<void()>(const JobContext&)>;

    // Events of a code in `rules` fold while the UI thread has not taken them
    // (JobEventRelay).
    explicit UpdateJob(std::vector<JobEventRelay::FoldRule> rules = {});
    ~UpdateJob();
    UpdateJob(const UpdateJob&) = delete;
    UpdateJob& operator=(const UpdateJob&) = delete;

    // Starts `body`; its events go to `sink` on the UI thread of `host` (without a host
    // they are dropped, and so is the completion). A previous run gets up to
    // kJobStopWaitMs to end when it was asked to stop or pause, a moment otherwise; false
    // when it still runs or the thread cannot start.
    bool Start(platform::WindowHost* host, JobEventRelay::Sink sink, Body body);

    bool Running() const { return thread_.Running(); }
    // Waits up to `ms` for the run to end; true when none runs.
    bool WaitFor(int ms) { return thread_.WaitFor(ms); }
    // The body sees it at its next look at its pause; the run goes on otherwise.
    void RequestPause() { pause_.RequestStop(); }
    bool PauseRequested() const { return pause_.StopRequested(); }
    // Asks the run to stop, drops its events and its completion not yet run, and waits
    // up to `waitMs` for it; one still running then is abandoned (false).
    bool Stop(int waitMs = kJobStopWaitMs);

    static constexpr int kJobStopWaitMs = 2000;

private:
    const std::vector<JobEventRelay::FoldRule> rules_;
    WorkerThread thread_;
    StopSource stop_;
    StopSource pause_;
    std::shared_ptr<JobEventRelay> relay_;
};

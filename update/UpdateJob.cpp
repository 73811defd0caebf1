/*
 * Runs one body per start on the job's worker thread. Each start waits for the previous run, cuts
 * that run's relay, and makes fresh stop and pause sources and a new relay. The body gets a
 * context built from these. The completion the body returns is posted through the relay only when
 * the run was not stopped.
 */
#include "update/UpdateJob.h"

#include <cassert>

namespace {
// A run that finished its work may still be leaving its thread when the next starts.
constexpr int kFinishingWaitMs = 100;
}  // namespace

DownloadControl JobContext::Download() const {
    DownloadControl control;
    control.stop = stop;
    control.pause = pause;
    // The lambda captures its own shared pointer to the relay, so the relay lives as long as the
    // downloader keeps this sink; a null text is sent as an empty one.
    control.events = [relay = relay](int code, std::uint32_t a, std::uint32_t b, const char* text) {
        relay->Send(code, a, b, text ? text : "");
    };
    return control;
}

UpdateJob::UpdateJob(std::vector<JobEventRelay::FoldRule> rules) : rules_(std::move(rules)) {}

UpdateJob::~UpdateJob() { Stop(); }

bool UpdateJob::Start(platform::WindowHost* host, JobEventRelay::Sink sink, Body body) {
    assert(body);
    if (thread_.Valid()) {
        const bool asked = stop_.StopRequested() || pause_.StopRequested();
        if (!thread_.WaitFor(asked ? kJobStopWaitMs : kFinishingWaitMs)) return false;
    }
    // Cutting the old relay before replacing it keeps late events of the previous run away from
    // the new sink.
    if (relay_) relay_->Cut();
    stop_ = StopSource();
    pause_ = StopSource();
    relay_ = std::make_shared<JobEventRelay>(host, std::move(sink), rules_);
    JobContext context{stop_.Condition(), pause_.OwnerOnlyCondition(), relay_};
    return thread_.Start([context = std::move(context), body = std::move(body)] {
        ScopedThreadStop scoped(context.stop);
        std::function<void()> completion = body(context);
        if (completion && !context.stop.StopRequested()) context.relay->Post(std::move(completion));
    });
}

bool UpdateJob::Stop(int waitMs) {
    // The stop is requested and the relay cut before the wait, so nothing the run sends while
    // ending reaches the UI.
    stop_.RequestStop();
    if (relay_) relay_->Cut();
    if (!thread_.Valid() || thread_.WaitFor(waitMs)) return true;
    // Left running, the body still sees its stop at its next look.
    thread_.Abandon();
    return false;
}

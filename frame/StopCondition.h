#pragma once
#include <atomic>
#include <memory>

// When a piece of work must end early: its owner asked it to stop, or the program is
// closing. Every transfer and every wait of a worker watches one, so a worker ends
// within a tenth of a second of either.
class StopCondition {
public:
    // Stops only when the program closes.
    StopCondition() = default;

    bool StopRequested() const;
    // Sleeps up to `ms`; returns false as soon as a stop is requested (a request made
    // through a StopSource or RequestProgramStop wakes it at once), true when the whole
    // time passed.
    bool Wait(int ms) const;

    // The stop condition of the calling thread: a BackgroundTask's worker sees its
    // task's, any other thread one that stops only when the program closes.
    static StopCondition Current();
    // Never holds, not even when the program closes (a pause nobody can ask for).
    static StopCondition Never() { return StopCondition(nullptr, false); }

private:
    friend class StopSource;
    StopCondition(std::shared_ptr<const std::atomic<bool>> flag, bool programStops)
        : flag_(std::move(flag)), programStops_(programStops) {}
    std::shared_ptr<const std::atomic<bool>> flag_;
    bool programStops_ = true;
};

// The owner's side of a stop condition; copies of the condition share its request.
class StopSource {
public:
    StopSource();
    void RequestStop();
    bool StopRequested() const { return *flag_; }
    StopCondition Condition() const { return StopCondition(flag_, true); }
    // A condition that only this source ends, for work that runs on after the program's
    // stop (the report sent on closing).
    StopCondition OwnerOnlyCondition() const { return StopCondition(flag_, false); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

// Makes `stop` the calling thread's stop condition while it lives.
class ScopedThreadStop {
public:
    explicit ScopedThreadStop(StopCondition stop);
    ~ScopedThreadStop();
    ScopedThreadStop(const ScopedThreadStop&) = delete;
    ScopedThreadStop& operator=(const ScopedThreadStop&) = delete;

private:
    StopCondition previous_;
};

// The program is closing: sets g_isQuitting and wakes every waiting worker.
void RequestProgramStop();

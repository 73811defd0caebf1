#pragma once
#include <functional>

// The pause between two attempts of a server call. On the UI thread the loop keeps
// running meanwhile (timers, paints, input, posted tasks), so the window keeps drawing;
// on any other thread the caller sleeps. The wait ends early at the calling thread's
// stop (StopCondition::Current(): a job's own stop on its thread, the program's closing
// on the others) or when `stop` says so. True when the whole time has passed.
bool WaitBeforeRetry(int milliseconds, const std::function<bool()>& stop = {});

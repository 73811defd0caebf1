#pragma once
#include <functional>

// The pause between two attempts of a server call. On the UI thread the loop keeps
// running meanwhile (timers, paints, input, posted tasks), so the window keeps drawing;
// on any other thread the caller sleeps. The wait ends early when the program is
// closing or `stop` says so. True when the whole time has passed.
bool WaitBeforeRetry(int milliseconds, const std::function<bool()>& stop = {});

#pragma once
#include <atomic>

// Set when the program is closing; workers and timers watch it.
extern std::atomic<bool> g_isQuitting;
// Set when keep-awake workers must end.
extern std::atomic<bool> g_stopKeepAwake;
// Set when the user has chosen to end the program; the screens' ticks then do nothing.
extern std::atomic<bool> g_quitRequested;

// Back to the values at start-up (tests start each case from them).
void ResetProcessFlags();

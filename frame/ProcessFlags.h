#pragma once
#include <atomic>

// Set when the program is closing; workers and timers watch it.
extern std::atomic<bool> g_isQuitting;
// Set when keep-awake workers must end.
extern std::atomic<bool> g_stopKeepAwake;

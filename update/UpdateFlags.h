#pragma once
#include <atomic>

// Process-wide values of the update workflow shared by its screen and its workers.

// Set by a pause request and by the download worker when it leaves early; cleared when
// a download worker starts.
extern std::atomic<bool> g_downloadStopFlag;

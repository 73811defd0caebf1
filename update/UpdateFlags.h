#pragma once
#include <atomic>

// Process-wide values of the update workflow that screens of other subsystems read.

// Set when the update screen took the copy worker's final request: the card holds the
// new files. Cleared when an update screen is created.
extern std::atomic<bool> g_copyFinished;
// Set when the number of removable drives changed: the next draw of the update screen
// makes its format toggle again.
extern std::atomic<bool> g_rebuildFormatToggle;
// Set by a pause request and by the download worker when it leaves early; cleared when
// a download worker starts.
extern std::atomic<bool> g_downloadStopFlag;
// Set when the card was unmounted after a good copy and may be pulled out now.
extern std::atomic<bool> g_cardEjected;

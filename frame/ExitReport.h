#pragma once
#include <functional>

// The result report and the session end that closing sends to the server. The exit
// sequence only keeps them; they go out after the window is gone, on a thread of their
// own, and the program waits for them at most `waitMs` before cutting them off: a server
// that stopped answering holds neither the window nor the program's end for the 30 s
// limit of each call. A report that was cut off is kept for the next start by the
// function itself (the executable's wiring).
inline constexpr int kExitReportWaitMs = 1000;

// Keeps `send` for SendKeptExitReport (replacing one kept before).
void KeepExitReport(std::function<void()> send);

// Runs the kept report, if any, and waits for it at most `waitMs`; its transfers are
// stopped after that and end within a tenth of a second. Call it once the window is gone.
void SendKeptExitReport(int waitMs = kExitReportWaitMs);

#pragma once
#include <string_view>

// The two diagnostic logs. Both are callable from any thread; failures to write are ignored.
//
// TraceLog: every line goes to the debugger output, and to "debug_log.txt" in the
//   user folder when that file existed at start-up (it is emptied then).
// DebugLog: every line is appended to "__DEBUG__.txt" in the user folder with a
//   millisecond time stamp; the file is emptied at the first line of each run.

void TraceLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One line for both logs: the trace log gets it as it stands, the debug log with the
// caller's source line appended ("text[123]"). The line comes from __builtin_LINE()
// rather than std::source_location, which would also put every caller's full source
// path into the program.
void LogBoth(std::string_view line, int sourceLine = __builtin_LINE());
// The same for a formatted line; called through LOG_BOTH, which passes the source line.
void LogBothFormat(int sourceLine, const char* format, ...) __attribute__((format(printf, 2, 3)));
#define LOG_BOTH(...) LogBothFormat(__LINE__, __VA_ARGS__)

// Opens "debug_log.txt" for writing (truncating it) when it exists and no trace
// stream is open yet.
void OpenTraceLog();
void CloseTraceLog();

// Where the logs live; the application sets it to the user folder at start-up,
// before the first line is written.
void SetLogFolder(const char* folder);

// Starts a new run of the logs as if the process had just started: the next DebugLog
// empties its file. Used by tests that check the per-run reset.
void ResetLogsForNewRun();

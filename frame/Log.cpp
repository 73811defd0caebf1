#include "frame/Log.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "frame/LogBatch.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/Folders.h"

namespace {

constexpr int kTraceLimit = 1023;
constexpr int kDebugLimit = 9999;

struct LogState {
    std::mutex mutex;
    std::string folder;
    FILE* trace = nullptr;
    // The debug log stays open between lines: opening and closing the file around every
    // line cost more than the work logged (a 10,000-file check logs 20,000 lines). Each
    // line is still flushed at once, so the file is complete if the program ends
    // abruptly, except inside a batch, which flushes at its end.
    FILE* debug = nullptr;
    std::string debugPath;
    bool debugFirstCall = true;
    int batches = 0;  // batches open now
};

// A larger buffer than stdio's default, so that a batch of lines goes out in few writes.
constexpr std::size_t kLogBuffer = 64 * 1024;

// Callers hold the state's mutex.
void FlushLocked(LogState& s, FILE* file) {
    if (s.batches == 0) std::fflush(file);
}

LogState& State() {
    static LogState state;
    return state;
}

// Callers hold the state's mutex.
std::string FolderLocked(LogState& s) {
    if (s.folder.empty()) s.folder = platform::UserDataFolder();
    return s.folder;
}

void CloseDebugFileLocked(LogState& s) {
    if (s.debug) std::fclose(s.debug);
    s.debug = nullptr;
}

// The open debug log, emptied at the first line of a run; null when it cannot be opened
// (the line is then lost, and the next line tries again).
FILE* DebugFileLocked(LogState& s) {
    std::string path = FolderLocked(s) + "/__DEBUG__.txt";
    if (s.debug && path == s.debugPath) return s.debug;
    CloseDebugFileLocked(s);
    if (s.debugFirstCall) {
        s.debugFirstCall = false;
        platform::RemoveFile(path);
    }
    s.debug = std::fopen(path.c_str(), "a+te");  // not inherited by the programs we start
    if (s.debug) std::setvbuf(s.debug, nullptr, _IOFBF, kLogBuffer);
    s.debugPath = path;
    return s.debug;
}

}  // namespace

void SetLogFolder(const char* folder) {
    std::lock_guard lock(State().mutex);
    State().folder = folder ? folder : "";
}

void OpenTraceLog() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::string path = FolderLocked(s) + "/debug_log.txt";
    if (s.trace || !platform::PathExists(path)) return;
    s.trace = std::fopen(path.c_str(), "wt");
    if (s.trace) std::setvbuf(s.trace, nullptr, _IOFBF, kLogBuffer);
}

void CloseTraceLog() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.trace) std::fclose(s.trace);
    s.trace = nullptr;
}

void TraceLog(const char* format, ...) {
    // one byte more than the message limit so that the newline always fits
    char text[kTraceLimit + 2] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, kTraceLimit + 1, format, args);
    va_end(args);
    size_t len = std::char_traits<char>::length(text);
    if (len == 0 || text[len - 1] != '\n') text[len] = '\n';

    platform::DebugOutput(text);

    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.trace) return;
    platform::LocalTime t = platform::LocalTimeNow();
    std::fprintf(s.trace, "%02d-%02d %02dh %02dm %02ds : ", t.month, t.day, t.hour, t.minute, t.second);
    std::fputs(text, s.trace);
    FlushLocked(s, s.trace);
}

void DebugLog(const char* format, ...) {
    char message[kDebugLimit + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);

    platform::LocalTime t = platform::LocalTimeNow();
    static char line[20000];  // guarded by the state's mutex below
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    std::snprintf(line, sizeof line, "%04d-%02d-%02d %02d:%02d:%02d.%03ld %s", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, static_cast<long>(t.millisecond), message);
    FILE* file = DebugFileLocked(s);
    if (!file) return;
    std::fprintf(file, "%s\n", line);
    FlushLocked(s, file);
}

void LogBoth(std::string_view line, int sourceLine) {
    LogBothFormat(sourceLine, "%.*s", static_cast<int>(line.size()), line.data());
}

void LogBothFormat(int sourceLine, const char* format, ...) {
    // Formatted once at the larger limit; each log then cuts it at its own.
    static_assert(kDebugLimit >= kTraceLimit);
    char text[kDebugLimit + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    TraceLog("%s", text);
    DebugLog("%s[%d]", text, sourceLine);
}

void BeginLogBatch() {
    std::lock_guard lock(State().mutex);
    ++State().batches;
}

void EndLogBatch() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    assert(s.batches > 0);
    if (--s.batches > 0) return;
    if (s.trace) std::fflush(s.trace);
    if (s.debug) std::fflush(s.debug);
}

void ResetLogsForNewRun() {
    CloseTraceLog();
    std::lock_guard lock(State().mutex);
    CloseDebugFileLocked(State());
    State().debugFirstCall = true;
}

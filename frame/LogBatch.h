#pragma once

// While a batch is open (BeginLogBatch without its EndLogBatch yet, on any thread) the
// lines of frame/Log.h are written to the open log files without a flush each; the end
// of the last batch flushes them. For loops that log a line or two for each of many
// files (the check of a list of 100,000 files), where a flush per line costs more than
// the work logged.
void BeginLogBatch();
void EndLogBatch();

// A log batch for the life of the object.
class LogBatch {
public:
    LogBatch() { BeginLogBatch(); }
    ~LogBatch() { EndLogBatch(); }
    LogBatch(const LogBatch&) = delete;
    LogBatch& operator=(const LogBatch&) = delete;
};

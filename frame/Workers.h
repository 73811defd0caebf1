#pragma once
#include <atomic>
#include <functional>

#include "frame/WorkerThread.h"

// The worker threads of an update, at most one of each kind. The update workflow
// starts them; the frame stops them when the program closes.
extern WorkerThread g_hCopyThread;
extern WorkerThread g_hDownladThread;
extern WorkerThread g_hSpareThread;  // a slot no workflow starts
extern WorkerThread g_hFormatThread;
extern WorkerThread g_hSdDeleteThread;  // not stopped by StopAllWorkers

// Set by the copy worker's progress routine once it has seen the quit flag.
extern std::atomic<bool> g_copyAborted;

enum class WorkerKind { Copy, Download, Spare, Format };
// What the workflow clears after a worker of that kind was stopped: its event callback
// and its parameter block.
void SetWorkerStopHook(WorkerKind kind, std::function<void()> hook);

// How long StopAllWorkers waits: for the copy worker to notice the quit flag, and for
// each worker to end before it is abandoned.
inline constexpr int kCopyAbortWaitMs = 5000;
inline constexpr int kWorkerEndWaitMs = 1000;

// Stops the copy, download, spare and format workers in that order (the quit flag must
// be set): each gets a bounded time to end and is abandoned otherwise. Always 1.
int StopAllWorkers();

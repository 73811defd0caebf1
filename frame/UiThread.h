#pragma once
#include <functional>

// How workers hand results and events to the user-interface thread (the rule is in
// docs/ARCHITECTURE.md, "Workers and the UI thread").

// Queues `task` for the UI thread; tasks run in the order they were posted. A task
// posted by a worker whose stop was requested before it runs is dropped, so a stopped
// (or abandoned) worker never changes what the UI thread sees. On the UI thread itself,
// and when no window host exists (tests without a loop), the task runs at once.
void PostToUi(std::function<void()> task);

// Runs `task` on the UI thread and waits for it to have run. False when it did not run:
// the program is closing or the calling worker's stop was requested meanwhile.
bool CallOnUi(const std::function<void()>& task);

// True on the UI thread, and when no window host exists.
bool OnUiThread();

// For functions that only the UI thread may call: ends the program with a message on
// standard error when called from another thread while a window host exists.
void AssertUiThread(const char* function);

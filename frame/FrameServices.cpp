/*
 * Holds the main window pointer and exit services as globals, runs the frame timer with a
 * tick-skip counter, and carries out the exit question and shutdown. Asking pauses ticks around
 * the modal question; on Yes the shutdown saves the CRC cache, keeps any report for sending after
 * the window is gone, stops the program, workers and screens, then destroys the window.
 */
#include "frame/FrameServices.h"

#include <atomic>

#include "frame/CMainWindow.h"
#include "frame/CMessageBoxDlg.h"
#include "frame/ExitReport.h"
#include "frame/ProcessFlags.h"
#include "frame/StopCondition.h"
#include "frame/UI_VW.h"
#include "frame/UiThread.h"
#include "frame/Workers.h"

namespace {
CMainWindow* g_frameWindow = nullptr;
ExitServices g_exitServices;
int g_frameTimerId = CMainWindow::kFrameTimerId;
int g_framePeriod = CMainWindow::kFramePeriodMs;
// Ticks still to skip; taken with a compare-exchange loop so concurrent takers never push it below
// zero.
std::atomic<int> g_skipTicks{0};

// The exit question (null: the program's own); Yes is 6.
bool AskExit(const char* question = nullptr) {
    return SystemMessageBox(question ? question : kExitQuestion, kExitCaption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void RunExitSequence(const ExitRequest* report) {
    if (g_exitServices.saveCrcCache) g_exitServices.saveCrcCache();
    // The report goes out once the window is gone (SendKeptExitReport), so a silent
    // server cannot hold the closing window.
    if (report) {
        // The services and request are copied into the lambda, so they outlive this call and later
        // changes to the installed services.
        KeepExitReport([services = g_exitServices, request = *report] {
            if (request.resultCode != -1 && services.sendResult)
                services.sendResult(request.resultCode, request.resultMessage);
            if (!request.sessionToken.empty() && services.closeSession) services.closeSession(request.sessionToken);
        });
    }
    g_stopKeepAwake = true;
    RequestProgramStop();
    // Workers waiting for an answer of the UI thread are released now.
    if (g_frameWindow && g_frameWindow->Host()) g_frameWindow->Host()->RefuseCalls();
    StopAllWorkers();
    UI_CloseAll(0);
    RequestProgramStop();
    if (g_frameWindow) g_frameWindow->DestroyWindow();
}
}  // namespace

void SetExitServices(ExitServices services) { g_exitServices = std::move(services); }
void SetFrameWindow(CMainWindow* window) { g_frameWindow = window; }
CMainWindow* GetFrameWindow() { return g_frameWindow; }

void RedrawNow() {
    AssertUiThread(__func__);
    if (g_isQuitting || !g_frameWindow || !g_frameWindow->Exists()) return;
    g_frameWindow->FramePaint();
}

// Counted as 250 ms ticks: 2 seconds skip 8; 100000 seconds skip 400000, in effect until a later
// call resets it.
void PauseFrameTicks(int seconds) { g_skipTicks = seconds * 1000 / 250; }

bool ConsumeSkippedTick() {
    int skip = g_skipTicks.load();
    // A failed exchange reloads skip with the current value and retries, so a tick taken meanwhile
    // by another thread is not taken twice.
    while (skip > 0)
        if (g_skipTicks.compare_exchange_weak(skip, skip - 1)) return true;
    return false;
}

void StartFrameTimer(int periodMs) {
    if (!g_frameWindow || !g_frameWindow->Exists()) return;
    // A period of zero or less falls back to the default period.
    g_framePeriod = periodMs > 0 ? periodMs : CMainWindow::kFramePeriodMs;
    CMainWindow* window = g_frameWindow;
    // The callback keeps the window pointer current at start, not the global.
    window->Host()->SetTimer(window->Id(), g_frameTimerId, g_framePeriod, [window] { window->FrameTick(); });
}

void StopFrameTimer() {
    if (g_isQuitting || !g_frameWindow || !g_frameWindow->Exists()) return;
    g_frameWindow->Host()->KillTimer(g_frameWindow->Id(), g_frameTimerId);
}

void ConfirmExit(bool ask) {
    if (ask) {
        // Ticks are paused for the modal question and resumed whatever the answer.
        PauseFrameTicks(100000);
        const bool yes = AskExit();
        PauseFrameTicks(0);
        if (!yes) return;
    }
    RunExitSequence(nullptr);
}

bool ConfirmExitWithReport(const ExitRequest& request) {
    PauseFrameTicks(100000);
    const bool yes = AskExit(request.question);
    PauseFrameTicks(0);
    if (!yes) return false;
    // On No nothing is kept or stopped and the caller gets false.
    RunExitSequence(&request);
    return true;
}

#pragma once
#include <functional>
#include <string>

class CMainWindow;

// What closing the program reports to the server (-1: nothing) and the session to close.
struct ExitRequest {
    int resultCode = -1;
    std::string resultMessage;
    std::string sessionToken;
    // The question asked before closing; null asks kExitQuestion.
    const char* question = nullptr;
};

// Services of the subsystems above the frame that the exit sequence runs; the
// executable installs them. Missing ones are skipped.
struct ExitServices {
    std::function<void()> saveCrcCache;                         // when the CRC cache is active
    std::function<void(int, const std::string&)> sendResult;    // the download result
    std::function<void(const std::string&)> closeSession;       // the server session
};
void SetExitServices(ExitServices services);

// The main window the frame services act on (null: none).
void SetFrameWindow(CMainWindow* window);
CMainWindow* GetFrameWindow();

// Paints the active screen at once (not while quitting).
void RedrawNow();
// Skips the frame ticks of the next `seconds`; 0 resumes at once.
void PauseFrameTicks(int seconds);
// Takes one tick from the skip counter; true when this tick is skipped.
bool ConsumeSkippedTick();
// Starts the frame timer (0: 250 ms).
void StartFrameTimer(int periodMs);
void StopFrameTimer();

// The exit question, "노르베일을 종료하시겠습니까?" with Yes and No.
inline constexpr const char* kExitQuestion = "노르베일을 종료하시겠습니까?";
inline constexpr const char* kExitCaption = "노르베일";

// Runs the exit sequence without a report, after asking when `ask`.
void ConfirmExit(bool ask);
// Asks; on Yes runs the exit sequence with the report. True when the program is closing.
bool ConfirmExitWithReport(const ExitRequest& request);

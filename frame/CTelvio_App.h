#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class SingleInstance;
class WindowHost;
}
class CMainWindow;

// The application object: start-up in a fixed order, the message loop, clean-up.
class CTelvio_App {
public:
    enum class SelfUpdateOutcome { UpToDate, Accepted, Declined };

    // Services that live in subsystems above the frame, handed in by the executable.
    struct Services {
        std::function<bool()> initNetwork;                    // false: the network cannot be used
        std::function<SelfUpdateOutcome()> checkSelfUpdate;  // asks the server for a newer program
    };

    explicit CTelvio_App(Services services = {});
    ~CTelvio_App();
    CTelvio_App(const CTelvio_App&) = delete;
    CTelvio_App& operator=(const CTelvio_App&) = delete;

    // The start-up sequence; false ends the program. Without a display it ends before
    // anything else, with a line on standard error. A second instance asks the first
    // to come forward and ends the process with code 0 from here.
    bool InitInstance();
    // Runs the message loop until the main window closes; returns the exit code.
    int Run();
    // The clean-up sequence; returns the exit code.
    int ExitInstance();

    // Set when another start asked this instance to come forward.
    bool RaiseRequested() const { return raiseRequested_; }

private:
    bool PrepareFoldersAndSkin();
    bool LoadSkinAndSharedImages();
    // The window host once; false without a display.
    bool OpenWindowHost(std::string& error);
    // Logs and shows that no window can open; false.
    bool ReportNoDisplay(const std::string& error);
    bool CreateMainWindow();
    void OnRaiseRequest();

    Services services_;
    std::unique_ptr<platform::SingleInstance> instanceGuard_;
    std::atomic<bool> raiseRequested_{false};
    std::unique_ptr<platform::WindowHost> host_;
    std::unique_ptr<CMainWindow> window_;
    std::atomic<bool> hostReady_{false};
    bool terminated_ = false;
};

// Shows a start-up error before any window exists (standard error, and the system's
// plain message box when a display is there).
void ShowStartupError(const char* text, const char* caption);

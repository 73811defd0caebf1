#pragma once
// Windows only: the launcher's icon in the notification area and the hidden window that
// owns it. Linux's launcher draws its icon with GTK in tray/TrayIcon.cpp.
#include <functional>
#include <string>

namespace platform {

// What the icon and the system tell the launcher. Every action runs on the thread that
// made the host, inside Run().
struct TrayHostActions {
    std::function<void()> open;                               // "Open", or a double click on the icon
    std::function<void(const std::string& root)> driveAdded;  // a drive arrived ("E:\")
};

// A hidden top-level window "Norvale_TrayApp"; once shown, the icon (resource 128 of the program,
// tip "Norvale") and its menu "Open" (the default) / "Close". It ends Run() on "Close",
// on WM_CLOSE, on the registered message "Norvale" with the word 1 (what older launchers
// broadcast to close a running one) and on Quit(). The icon is put back when the task
// bar is made again (Explorer restarted), and removed with the host.
class TrayHost {
public:
    explicit TrayHost(TrayHostActions actions);
    ~TrayHost();
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    // False when the window could not be made; Run() then returns at once.
    bool Valid() const { return window_ != nullptr && !closed_; }
    // Puts the icon in the notification area and starts listening for drives.
    void Show();
    // True while the notification area holds the icon.
    bool IconShown() const { return iconShown_; }

    // The message loop; returns once the host was told to end.
    void Run();
    // Ends Run() from any thread.
    void Quit();

    // The hidden window (an HWND), for tests that send it what the shell would.
    void* Window() const { return window_; }

    // The messages the icon and the shell send the window.
    static constexpr unsigned kIconMessage = 0x0400 + 10;   // WM_USER + 10
    static constexpr unsigned kShellMessage = 0x0400 + 11;  // WM_USER + 11
    static constexpr unsigned kIconId = 129;
    static constexpr unsigned kOpenCommand = 32771;
    static constexpr unsigned kCloseCommand = 32772;

private:
    friend struct TrayHostWindow;  // the window procedure
    long long Handle(unsigned message, unsigned long long wParam, long long lParam);
    void AddIcon();
    void RemoveIcon();
    void ShowMenu();
    void OnShellNotification(unsigned long long wParam, long long lParam);
    void Run(const std::function<void()>& action) const;

    TrayHostActions actions_;
    void* window_ = nullptr;  // set while the window is made, then fixed: Quit() posts to it from any thread
    bool closed_ = false;     // the window was destroyed: Run() ends
    void* icon_ = nullptr;
    bool ownsIcon_ = false;
    unsigned long shellRegistration_ = 0;
    unsigned closeMessage_ = 0;      // the registered "Norvale"
    unsigned taskbarCreated_ = 0;    // the registered "TaskbarCreated"
    bool iconShown_ = false;
};

}  // namespace platform

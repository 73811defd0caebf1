/*
 * Runs the Windows tray icon through a hidden top-level window whose procedure hands each message
 * to its TrayHost. The constructor makes the window and loads the icon; Show() adds the icon and
 * registers for drive arrivals; Run() pumps messages until WM_DESTROY sets closed_. The Close
 * item, Quit() and the registered close message all post WM_CLOSE, which removes the icon and then
 * destroys the window.
 */
#include "platform/TrayHost.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <iterator>

#include "platform/WideText.h"

namespace platform {
namespace {

constexpr const wchar_t* kClassName = L"Norvale_TrayApp";
constexpr const wchar_t* kTip = L"Norvale";
constexpr int kIconResource = 128;

HWND AsWindow(void* window) { return static_cast<HWND>(window); }

// Only the window and icon id are set: they alone identify the icon for NIM_DELETE, and AddIcon
// fills in the rest.
NOTIFYICONDATAW IconData(void* window) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = AsWindow(window);
    data.uID = TrayHost::kIconId;
    return data;
}

// The program's own icon at the notification area's size; null when the program has none.
HICON LoadProgramIcon() {
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                         GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
}

}  // namespace

struct TrayHostWindow {
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // The host comes from CreateWindowExW's last argument; storing it here sets window_ before
        // CreateWindowExW returns, and messages arriving before WM_NCCREATE go to DefWindowProcW
        // since the user data is still zero.
        if (message == WM_NCCREATE) {
            auto* host = static_cast<TrayHost*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host));
            host->window_ = window;
        }
        auto* host = reinterpret_cast<TrayHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!host) return DefWindowProcW(window, message, wParam, lParam);
        return static_cast<LRESULT>(host->Handle(message, wParam, lParam));
    }

    static bool Register() {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClassName;
        // A class already registered by an earlier host counts as success, so a second host in the
        // same process can still make its window.
        return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }
};

TrayHost::TrayHost(TrayHostActions actions) : actions_(std::move(actions)) {
    closeMessage_ = RegisterWindowMessageW(L"Norvale");
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    if (!TrayHostWindow::Register()) return;
    // A top-level window, never shown: a message-only window would not get the broadcast
    // "Norvale" message nor the task bar's.
    if (!CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, kClassName, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                         GetModuleHandleW(nullptr), this)) {
        // WM_NCCREATE may have set window_ before creation failed, so it is cleared to keep
        // Valid() false.
        window_ = nullptr;
        return;
    }
    icon_ = LoadProgramIcon();
    ownsIcon_ = icon_ != nullptr;
    if (!icon_) icon_ = LoadIconW(nullptr, IDI_APPLICATION);  // shared: never destroyed
    SendMessageW(AsWindow(window_), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(AsWindow(window_), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
}

void TrayHost::Show() {
    if (!Valid() || iconShown_) return;
    AddIcon();
    // The drive registration is made once; a later Show() after the icon was removed only adds the
    // icon again.
    if (shellRegistration_) return;
    // Drives that arrive: the shell tells of them for the desktop and everything below it.
    LPITEMIDLIST desktop = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop) == S_OK) {
        SHChangeNotifyEntry entry{desktop, TRUE};
        // SHCNRF_NewDelivery makes the shell send kShellMessage with a lock handle and process id,
        // which OnShellNotification opens with SHChangeNotification_Lock.
        shellRegistration_ =
            SHChangeNotifyRegister(AsWindow(window_), SHCNRF_InterruptLevel | SHCNRF_ShellLevel | SHCNRF_NewDelivery,
                                   SHCNE_DRIVEADD, kShellMessage, 1, &entry);
        CoTaskMemFree(desktop);
    }
}

TrayHost::~TrayHost() {
    if (shellRegistration_) SHChangeNotifyDeregister(shellRegistration_);
    RemoveIcon();
    if (window_ && !closed_) {
        // destroyed without running through Handle: the host is half gone already
        SetWindowLongPtrW(AsWindow(window_), GWLP_USERDATA, 0);
        DestroyWindow(AsWindow(window_));
    }
    if (ownsIcon_) DestroyIcon(static_cast<HICON>(icon_));
}

void TrayHost::Run() {
    MSG message;
    // Ends when WM_DESTROY sets closed_ during a dispatch, or when GetMessageW returns 0 or -1.
    while (window_ && !closed_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void TrayHost::Quit() {
    // Posting is allowed from any thread; the WM_CLOSE is then handled by the thread inside Run().
    if (window_) PostMessageW(AsWindow(window_), WM_CLOSE, 0, 0);
}

void TrayHost::AddIcon() {
    NOTIFYICONDATAW data = IconData(window_);
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.uCallbackMessage = kIconMessage;
    data.hIcon = static_cast<HICON>(icon_);
    lstrcpynW(data.szTip, kTip, static_cast<int>(std::size(data.szTip)));
    // iconShown_ is true only if the shell took the icon; with NIF_MESSAGE its mouse events come
    // back as kIconMessage.
    iconShown_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

void TrayHost::RemoveIcon() {
    if (!iconShown_) return;
    NOTIFYICONDATAW data = IconData(window_);
    Shell_NotifyIconW(NIM_DELETE, &data);
    iconShown_ = false;
}

void TrayHost::Run(const std::function<void()>& action) const {
    if (action) action();
}

// The menu is made for each showing, as the shell's own tray menus are.
void TrayHost::ShowMenu() {
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    AppendMenuW(menu, MF_STRING, kOpenCommand, L"Open");
    AppendMenuW(menu, MF_STRING, kCloseCommand, L"Close");
    SetMenuDefaultItem(menu, kOpenCommand, FALSE);
    POINT cursor{};
    GetCursorPos(&cursor);
    // Without the foreground the menu would stay open after a click elsewhere.
    SetForegroundWindow(AsWindow(window_));
    // The chosen item reaches Handle as WM_COMMAND; the WM_NULL posted afterward goes with
    // SetForegroundWindow so the menu closes and reopens properly on later clicks.
    TrackPopupMenu(menu, TPM_LEFTBUTTON, cursor.x, cursor.y, 0, AsWindow(window_), nullptr);
    PostMessageW(AsWindow(window_), WM_NULL, 0, 0);
    DestroyMenu(menu);
}

void TrayHost::OnShellNotification(unsigned long long wParam, long long lParam) {
    PIDLIST_ABSOLUTE* items = nullptr;
    LONG event = 0;
    // The items and event are valid only while the lock is held, so the path is copied out and the
    // lock released before driveAdded runs.
    HANDLE lock = SHChangeNotification_Lock(reinterpret_cast<HANDLE>(wParam), static_cast<DWORD>(lParam), &items, &event);
    if (!lock) return;
    std::string root;
    wchar_t path[MAX_PATH] = {};
    // An item without a file-system path makes SHGetPathFromIDListW fail, and no callback follows.
    if (event == SHCNE_DRIVEADD && items && items[0] && SHGetPathFromIDListW(items[0], path)) root = Narrow(path);
    SHChangeNotification_Unlock(lock);
    if (!root.empty() && actions_.driveAdded) actions_.driveAdded(root);
}

long long TrayHost::Handle(unsigned message, unsigned long long wParam, long long lParam) {
    HWND window = AsWindow(window_);
    if (message == kIconMessage) {
        // Clicks on an icon with another id are ignored; lParam holds the mouse message.
        if (wParam != kIconId) return 0;
        if (lParam == WM_LBUTTONDBLCLK) Run(actions_.open);
        if (lParam == WM_RBUTTONUP) ShowMenu();
        return 0;
    }
    if (message == kShellMessage) {
        OnShellNotification(wParam, lParam);
        return 0;
    }
    if (closeMessage_ && message == closeMessage_) {
        // Only word 1 closes, through the same WM_CLOSE as every other close; other words are
        // ignored.
        if (wParam == 1) PostMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    }
    if (taskbarCreated_ && message == taskbarCreated_) {
        AddIcon();
        return 0;
    }
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == kOpenCommand) Run(actions_.open);
            if (LOWORD(wParam) == kCloseCommand) PostMessageW(window, WM_CLOSE, 0, 0);
            return 0;
        case WM_WINDOWPOSCHANGING:
            // the window is never shown, whoever asks
            reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
            return 0;
        // Returning TRUE grants any query the system broadcasts about devices.
        case WM_DEVICECHANGE: return TRUE;
        case WM_CLOSE:
            // The icon is removed while the window it belongs to still exists.
            RemoveIcon();
            DestroyWindow(window);
            return 0;
        // closed_ stops Run() and keeps the destructor from destroying the window a second time.
        case WM_DESTROY: closed_ = true; return 0;
        default: return DefWindowProcW(window, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    }
}

}  // namespace platform

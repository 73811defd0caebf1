#include "platform/Win32WindowHost.h"

#include <windows.h>
#include <windowsx.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "platform/Win32DibSection.h"
#include "platform/Win32Icon.h"
#include "platform/WideText.h"

// The host's own CreateWindow, not the system's macro.
#undef CreateWindow

namespace platform {

namespace {
// What a window's GWLP_USERDATA points at: whom the window procedure tells.
struct WindowTarget {
    Win32WindowHost* host = nullptr;
    WindowId id = 0;
};
}  // namespace

struct Win32WindowHost::NativeWindow {
    WindowTarget target;
    HWND hwnd = nullptr;
    HostRect dragStrip;
    std::unique_ptr<Win32DibSection> frame;
    std::unique_ptr<Win32Icon> icon;

    NativeWindow() = default;
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;
    ~NativeWindow() {
        if (!hwnd) return;
        // The window procedure hears nothing more of a window on its way out.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd);
    }
};

namespace {

constexpr wchar_t kWindowClass[] = L"NorvaleWindow";
constexpr UINT kWakeMessage = WM_APP + 1;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The host that hears Ctrl+C, Ctrl+Break and the close of the console (the handler runs
// on a thread of its own).
std::mutex terminateMutex;
std::condition_variable terminateHostGone;
Win32WindowHost* terminateHost = nullptr;

BOOL WINAPI ConsoleControl(DWORD event) {
    const bool closing = event == CTRL_CLOSE_EVENT;
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && !closing) return FALSE;
    std::unique_lock<std::mutex> lock(terminateMutex);
    if (!terminateHost) return FALSE;
    Win32WindowHost* host = terminateHost;
    host->Post([host] { host->DeliverTerminate(); });
    // After a close the system ends the process as soon as this returns (or after five
    // seconds): wait for the host to be gone, so the program's own ending has run.
    if (closing) terminateHostGone.wait_for(lock, std::chrono::milliseconds(4500), [] { return terminateHost == nullptr; });
    return TRUE;
}

bool RegisterWindowClass(std::string& error) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExW(&windowClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return true;
    error = "the window class cannot be registered (error " + std::to_string(GetLastError()) + ")";
    return false;
}

unsigned ModifierFlags() {
    unsigned flags = 0;
    if (GetKeyState(VK_SHIFT) < 0) flags |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) flags |= MK_CONTROL;
    return flags;
}

// The MK_ flags the program knows, which are the system's own.
constexpr unsigned kMouseFlags = MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL | MK_MBUTTON;

// Of the control characters only these reach the program (as with the other hosts):
// Backspace, Tab, Enter and Esc.
bool ProgramCharacter(unsigned code) { return code >= 32 ? code != 127 : code == 8 || code == 9 || code == 13 || code == 27; }

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    const auto* target = reinterpret_cast<const WindowTarget*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (target && target->host) {
        bool handled = false;
        const LRESULT result = target->host->HandleMessage(target->id, message, wParam, lParam, handled);
        if (handled) return result;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

Win32WindowHost::Win32WindowHost() = default;

Win32WindowHost::~Win32WindowHost() {
    RefuseCalls();
    {
        std::lock_guard<std::mutex> lock(terminateMutex);
        if (terminateHost == this) {
            terminateHost = nullptr;
            SetConsoleCtrlHandler(ConsoleControl, FALSE);
            terminateHostGone.notify_all();
        }
    }
    // Messages sent while the windows go find no window of the host any more.
    auto windows = std::move(native_);
    native_.clear();
    windows.clear();
    if (HWND wake = static_cast<HWND>(wakeWindow_.exchange(nullptr))) ::DestroyWindow(wake);
}

bool Win32WindowHost::Open(std::string& error) {
    if (opened_) return true;
    if (!RegisterWindowClass(error)) return false;
    HWND wake = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                nullptr);
    if (!wake) {
        error = "the window system refuses windows (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    wakeWindow_ = wake;
    {
        std::lock_guard<std::mutex> lock(terminateMutex);
        if (!terminateHost && SetConsoleCtrlHandler(ConsoleControl, TRUE)) terminateHost = this;
    }
    opened_ = true;
    return true;
}

WindowId Win32WindowHost::CreateWindow(const WindowOptions& options, WindowClient* client) {
    if (!opened_ || !client || options.width <= 0 || options.height <= 0) return 0;
    auto native = std::make_unique<NativeWindow>();
    native->target = WindowTarget{this, nextId_};
    native->dragStrip = options.dragStrip;
    native->frame = std::make_unique<Win32DibSection>(options.width, options.height);
    if (!native->frame->Valid()) return 0;

    int screenWidth = 0, screenHeight = 0;
    ScreenSize(screenWidth, screenHeight);
    int x = (screenWidth - options.width) / 2, y = (screenHeight - options.height) / 2;
    // A modal dialog belongs to the first window and is centred on it, wherever it was moved.
    HWND owner = options.modal && !native_.empty() ? native_.begin()->second->hwnd : nullptr;
    RECT ownerRect{};
    if (owner && GetWindowRect(owner, &ownerRect)) {
        x = ownerRect.left + (ownerRect.right - ownerRect.left - options.width) / 2;
        y = ownerRect.top + (ownerRect.bottom - ownerRect.top - options.height) / 2;
    }
    // Borderless, yet with the system menu (Alt+F4, the task bar's close) and minimising.
    const DWORD style = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
    const DWORD exStyle = owner ? 0 : WS_EX_APPWINDOW;
    native->hwnd = CreateWindowExW(exStyle, kWindowClass, Widen(options.title).c_str(), style, x, y, options.width,
                                   options.height, owner, nullptr, GetModuleHandleW(nullptr), &native->target);
    if (!native->hwnd) return 0;
    if (!options.icon.argb.empty()) {
        native->icon = std::make_unique<Win32Icon>(options.icon);
        if (HICON icon = native->icon->Get()) {
            SendMessageW(native->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
            SendMessageW(native->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        }
    }
    const WindowId id = nextId_++;
    HWND hwnd = native->hwnd;
    native_[id] = std::move(native);
    AddWindow(id, client, options.modal);
    ShowWindow(hwnd, SW_SHOW);
    RequestPaint(id);
    return id;
}

void Win32WindowHost::DestroyWindow(WindowId id) {
    auto it = native_.find(id);
    if (it == native_.end()) return;
    RemoveWindow(id);
    // Destroying the window sends messages (activation of another window): it is out of
    // the map before it goes.
    std::unique_ptr<NativeWindow> window = std::move(it->second);
    native_.erase(it);
    window.reset();
}

void Win32WindowHost::Present(WindowId id, const FramePixels& pixels, const HostRect& rect) {
    auto it = native_.find(id);
    if (it == native_.end()) return;
    HostRect area = rect;
    if (!it->second->frame->Store(pixels, area)) return;
    HDC dc = GetDC(it->second->hwnd);
    if (!dc) return;
    it->second->frame->Blit(dc, area.left, area.top, area.right, area.bottom);
    ReleaseDC(it->second->hwnd, dc);
}

void Win32WindowHost::Raise(WindowId id) {
    auto it = native_.find(id);
    if (it == native_.end()) return;
    if (IsIconic(it->second->hwnd)) ShowWindow(it->second->hwnd, SW_RESTORE);
    SetForegroundWindow(it->second->hwnd);
}

void Win32WindowHost::Minimize(WindowId id) {
    auto it = native_.find(id);
    if (it != native_.end()) ShowWindow(it->second->hwnd, SW_MINIMIZE);
}

HostRect Win32WindowHost::Placement(WindowId id) const {
    auto it = native_.find(id);
    RECT rect{};
    if (it == native_.end() || !GetWindowRect(it->second->hwnd, &rect)) return {};
    return HostRect{rect.left, rect.top, rect.right, rect.bottom};
}

void Win32WindowHost::ScreenSize(int& width, int& height) const {
    width = GetSystemMetrics(SM_CXSCREEN);
    height = GetSystemMetrics(SM_CYSCREEN);
}

void Win32WindowHost::InhibitScreenSaver(bool on) {
    // Continuous state of the UI thread, which asks for it; the sleep inhibitor's calls
    // leave it alone.
    SetThreadExecutionState(on ? ES_CONTINUOUS | ES_DISPLAY_REQUIRED : ES_CONTINUOUS);
}

void Win32WindowHost::SetCapture(WindowId id) {
    WindowHost::SetCapture(id);
    auto it = native_.find(id);
    if (it != native_.end()) ::SetCapture(it->second->hwnd);
}

void Win32WindowHost::ReleaseCapture() {
    WindowHost::ReleaseCapture();
    ::ReleaseCapture();
}

void* Win32WindowHost::NativeHandle(WindowId id) const {
    auto it = native_.find(id);
    return it == native_.end() ? nullptr : it->second->hwnd;
}

std::int64_t Win32WindowHost::NowMs() const { return static_cast<std::int64_t>(GetTickCount64()); }

void Win32WindowHost::Wake() {
    if (HWND wake = static_cast<HWND>(wakeWindow_.load())) PostMessageW(wake, kWakeMessage, 0, 0);
}

bool Win32WindowHost::PumpEvents(int timeoutMs) {
    if (!opened_) return false;
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        const DWORD wait = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
        if (MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_TIMEOUT)
            return false;
    }
    bool any = false;
    // Everything already queued goes in the same round.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        any = true;
        if (message.message == WM_QUIT) {
            DeliverTerminate();
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return any;
}

std::intptr_t Win32WindowHost::HandleMessage(WindowId id, unsigned message, std::uintptr_t wParam, std::intptr_t lParam,
                                             bool& handled) {
    auto it = native_.find(id);
    if (it == native_.end()) return 0;
    NativeWindow& window = *it->second;
    handled = true;
    switch (message) {
        case WM_NCHITTEST: {
            // The drag strip answers as a caption, so the system moves the window.
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(window.hwnd, &point);
            if (window.dragStrip.Contains(point.x, point.y)) return HTCAPTION;
            return HTCLIENT;
        }
        case WM_NCLBUTTONDBLCLK:
            // A double click on the strip must not maximise the fixed-size window.
            if (wParam == HTCAPTION) return 0;
            break;
        case WM_ERASEBKGND: return 1;  // every pixel comes from the frame
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window.hwnd, &paint);
            window.frame->Blit(dc, paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right, paint.rcPaint.bottom);
            EndPaint(window.hwnd, &paint);
            return 0;
        }
        case WM_CLOSE: DeliverClose(id); return 0;
        case WM_SIZE:
            if (wParam == SIZE_RESTORED) RequestPaint(id);
            break;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) DeliverActivated(id);
            break;
        case WM_CHAR: HandleChar(id, wParam); return 0;
        default:
            if (HandleMouse(id, message, wParam, lParam) || HandleKey(id, message, wParam)) return 0;
            break;
    }
    handled = false;
    return 0;
}

bool Win32WindowHost::HandleMouse(WindowId id, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    InputEvent input;
    switch (message) {
        case WM_LBUTTONDOWN: input.kind = InputKind::LeftDown; break;
        case WM_LBUTTONUP: input.kind = InputKind::LeftUp; break;
        case WM_RBUTTONDOWN: input.kind = InputKind::RightDown; break;
        case WM_RBUTTONUP: input.kind = InputKind::RightUp; break;
        case WM_MOUSEMOVE: input.kind = InputKind::Move; break;
        case WM_MOUSEWHEEL: input.kind = InputKind::Wheel; break;
        default: return false;
    }
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (input.kind == InputKind::Wheel) {
        // The wheel reports screen coordinates and its notches in the high word.
        ScreenToClient(native_.at(id)->hwnd, &point);
        input.delta = GET_WHEEL_DELTA_WPARAM(wParam);
    }
    input.x = point.x;
    input.y = point.y;
    input.flags = static_cast<unsigned>(GET_KEYSTATE_WPARAM(wParam)) & kMouseFlags;
    DeliverInput(id, input);
    return true;
}

bool Win32WindowHost::HandleKey(WindowId id, unsigned message, std::uintptr_t wParam) {
    if (message != WM_KEYDOWN && message != WM_KEYUP) return false;
    // The program's key codes are the system's virtual-key codes.
    InputEvent input;
    input.kind = message == WM_KEYDOWN ? InputKind::KeyDown : InputKind::KeyUp;
    input.key = static_cast<int>(wParam);
    input.flags = ModifierFlags();
    DeliverInput(id, input);
    return true;
}

void Win32WindowHost::HandleChar(WindowId id, std::uintptr_t wParam) {
    const auto unit = static_cast<wchar_t>(wParam);
    // A character beyond the first plane comes as two messages, one surrogate each.
    if (unit >= 0xD800 && unit < 0xDC00) {
        pendingHighSurrogate_ = unit;
        return;
    }
    unsigned code = unit;
    if (unit >= 0xDC00 && unit < 0xE000) {
        if (!pendingHighSurrogate_) return;
        code = 0x10000 + ((static_cast<unsigned>(pendingHighSurrogate_) - 0xD800) << 10) + (unit - 0xDC00);
    }
    pendingHighSurrogate_ = 0;
    if (!ProgramCharacter(code)) return;
    InputEvent input;
    input.kind = InputKind::Char;
    input.character = code;
    DeliverInput(id, input);
}

void ShowPlainMessage(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    MessageBoxW(nullptr, Widen(text).c_str(), Widen(caption).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace platform

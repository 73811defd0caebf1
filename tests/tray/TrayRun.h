#pragma once
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// After the server fixture, as NorvaleRun.h says: the X headers define macros.
#include "tests/app/NorvaleRun.h"
#include <X11/extensions/XTest.h>

// One run of the real launcher in an X server of its own (Xvfb), with an XEmbed tray
// (trayer) when the machine has one, and the reference update server for the Norvale it
// starts. Cards are folders, inserted by rewriting the NORVALE_VOLUMES file.
namespace xtest {

inline const char* kIconTitle = "Norvale";  // the tray icon's window, inside the tray

inline bool HaveTrayHost() { return test::RunCommand("command -v trayer >/dev/null").exitCode == 0; }

// _NET_WM_PID of a window; -1 when it has none.
inline pid_t WindowPid(Display* dpy, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = -1;
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (count == 1) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

// The viewable windows with the title.
inline int CountWindows(Display* dpy, Window root, const std::string& title) {
    XWindowAttributes attributes{};
    int n = WindowTitle(dpy, root) == title && XGetWindowAttributes(dpy, root, &attributes) &&
                    attributes.map_state == IsViewable
                ? 1
                : 0;
    Window parent, rootReturn, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(dpy, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) n += CountWindows(dpy, children[i], title);
        if (children) XFree(children);
    }
    return n;
}

// Left clicks at a window's point through the X server's input (XTEST), as a user's
// pointer makes them: the toolkit reads its pointer through XInput 2, which sent events
// do not reach.
inline void PointerClicks(Display* dpy, Window window, int x, int y, int clicks, unsigned button = Button1) {
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(dpy, -1, rootX, rootY, CurrentTime);
    XSync(dpy, False);
    for (int i = 0; i < clicks; ++i) {
        XTestFakeButtonEvent(dpy, button, True, CurrentTime);
        XTestFakeButtonEvent(dpy, button, False, CurrentTime);
        XSync(dpy, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
}

// The first viewable top-level window that says it is a pop-up menu; 0 when none.
inline Window FindPopupMenu(Display* dpy) {
    const Atom typeAtom = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
    const Atom popupMenu = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
    Window parent, rootReturn, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &rootReturn, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (!XGetWindowAttributes(dpy, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        if (XGetWindowProperty(dpy, children[i], typeAtom, 0, 1, False, XA_ATOM, &type, &format, &n, &after, &data) ==
                Success &&
            data) {
            if (n == 1 && *reinterpret_cast<Atom*>(data) == popupMenu) found = children[i];
            XFree(data);
        }
    }
    if (children) XFree(children);
    return found;
}

class TrayRun {
public:
    TrayRun() {
        if (!Ready()) return;
        run_.NoCard();
        run_.UseServer(server_.http());
        if (HaveTrayHost())
            tray.pid = Spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
                              "--expand", "false"},
                             Environment());
    }
    ~TrayRun() { EndNorvale(); }

    ::testing::AssertionResult Ready() { return run_.SetUpWith(server_, NorvaleRun::TraceLog::Off); }
    NorvaleRun& Run() { return run_; }
    Desktop& X() { return run_.X(); }
    bool HasTray() const { return tray.pid > 0; }

    // No session bus: the icon falls back to XEmbed, whatever the machine runs.
    std::vector<std::string> Environment() const {
        std::vector<std::string> env = run_.Environment();
        env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
        env.push_back("NO_AT_BRIDGE=1");
        // sanitizer builds: GTK, GLib and fontconfig keep their caches to the end; the
        // launcher's own units are leak-checked in tray_tests
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        return env;
    }
    pid_t StartLauncher(const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> args = {std::string(NORVALE_BIN_DIR) + "/Norvale_TrayApp"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        return Spawn(args, Environment());
    }
    // Waits for the launcher's icon in the tray; true at once when there is no tray.
    bool WaitForIcon() { return !HasTray() || X().WaitFor(kIconTitle, std::chrono::seconds(30)) != 0; }
    int Icons() { return CountWindows(X().Dpy(), DefaultRootWindow(X().Dpy()), kIconTitle); }

    // One removable volume, the folder `name` in the run's home, with the version line.
    void InsertCard(const std::string& name, const std::string& versionLine) {
        test::WriteFile(run_.Home() / (name + "/swversion/swversion.info"), versionLine);
        test::WriteFile(run_.Home() / "volumes.json", "{ \"volumes\": [ { \"root\": \"" + name +
                                                          "\", \"label\": \"NAVI\", \"filesystem\": \"FAT32\" } ] }");
    }
    void PullCards() { run_.NoCard(); }

    // Norvale was started by the launcher, not by us: it is ended through its window's
    // process. Waits until its window is gone.
    void EndNorvale() {
        const Window window = X().Find(kMainTitle);
        const pid_t pid = window ? WindowPid(X().Dpy(), window) : -1;
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        PollUntil([&] { return X().Find(kMainTitle) == 0; }, std::chrono::seconds(10));
    }

private:
    test::TestServer server_;
    NorvaleRun run_;

public:
    Child tray;  // the tray host, ended before the X server goes
};

}  // namespace xtest

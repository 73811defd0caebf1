#pragma once
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/Contrast.h"
#include "uikit/PngWriter.h"

// Processes, an X server of their own and the X calls a user's desktop would make:
// find a window by its title, read its pixels, click into it, ask it to close.
namespace xtest {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int stdoutFd = -1) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    if (stdoutFd >= 0) dup2(stdoutFd, 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Waits for the process; -1 when it is still running after the time.
inline int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(20ms);
    } while (Clock::now() < end);
    return -1;
}

// Polls the condition every 50 ms until it holds or the time is up.
inline bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    do {
        if (condition()) return true;
        std::this_thread::sleep_for(50ms);
    } while (Clock::now() < end);
    return condition();
}

// An X server of its own on the first free display.
struct Xvfb {
    pid_t pid = -1;
    std::string display;
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
                    {});
        close(fds[1]);
        char buffer[32] = {};
        ssize_t n = read(fds[0], buffer, sizeof buffer - 1);
        close(fds[0]);
        if (n > 0) display = ":" + std::string(buffer, static_cast<std::size_t>(n)).substr(0, std::strcspn(buffer, "\n"));
    }
    ~Xvfb() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            WaitExit(pid, 5000ms);
        }
    }
};

// A child that is killed if the test ends early.
struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid > 0 && WaitExit(pid, 0ms) == -1) {
            kill(pid, SIGKILL);
            WaitExit(pid, 5000ms);
        }
    }
    // The exit code once it ended within the time, else -1.
    int Wait(std::chrono::milliseconds limit) {
        const int code = WaitExit(pid, limit);
        if (code != -1) pid = -1;
        return code;
    }
};

inline int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// The window's title: _NET_WM_NAME (UTF-8) when set, else WM_NAME.
inline std::string WindowTitle(Display* dpy, Window window) {
    Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (!title.empty()) return title;
    }
    char* name = nullptr;
    if (XFetchName(dpy, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// The first viewable window with the title, searched depth first; 0 when none.
inline Window FindWindow(Display* dpy, Window root, const std::string& title) {
    XWindowAttributes attributes{};
    if (WindowTitle(dpy, root) == title && XGetWindowAttributes(dpy, root, &attributes) &&
        attributes.map_state == IsViewable)
        return root;
    Window parent, *children = nullptr;
    Window rootReturn;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(dpy, root, &rootReturn, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) found = FindWindow(dpy, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

// R, G, B pixels of a window as the screen shows it.
struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
    // The bytes of a rectangle (right and bottom exclusive), for comparisons.
    std::vector<unsigned char> Region(int left, int top, int right, int bottom) const {
        std::vector<unsigned char> out;
        for (int y = top; y < bottom; ++y) out.insert(out.end(), At(left, y), At(right, y));
        return out;
    }
    // Pixels of the rectangle whose three channels are all at least `floor`.
    int BrightPixels(int left, int top, int right, int bottom, int floor = 235) const {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const unsigned char* p = At(x, y);
                if (p[0] >= floor && p[1] >= floor && p[2] >= floor) ++n;
            }
        return n;
    }
    // The contrast of light text on the ground of a rectangle: the brightest few per cent
    // of its pixels (the glyphs' cores) against its median (the ground).
    double LightTextContrast(int left, int top, int right, int bottom) const {
        std::vector<double> luminance;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const unsigned char* p = At(x, y);
                luminance.push_back(test::Luminance(p[0], p[1], p[2]));
            }
        if (luminance.empty()) return 0;
        std::sort(luminance.begin(), luminance.end());
        const double ground = luminance[luminance.size() / 2];
        const double text = luminance[luminance.size() - 1 - luminance.size() / 50];
        return test::Contrast(text, ground);
    }
    // Pixels of the rectangle that differ from the other shot's by more than `tolerance`
    // in a channel.
    int Differences(const Shot& other, int left, int top, int right, int bottom, int tolerance = 8) const {
        if (other.width != width || other.height != height) return (right - left) * (bottom - top);
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const unsigned char *p = At(x, y), *q = other.At(x, y);
                for (int c = 0; c < 3; ++c)
                    if (std::abs(p[c] - q[c]) > tolerance) {
                        ++n;
                        break;
                    }
            }
        return n;
    }
    bool SavePng(const std::string& path) const {
        std::vector<unsigned char> bgr(rgb.size());
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
            bgr[i] = rgb[i + 2];
            bgr[i + 1] = rgb[i + 1];
            bgr[i + 2] = rgb[i];
        }
        std::vector<unsigned char*> rows(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = &bgr[static_cast<std::size_t>(y) * width * 3];
        return WriteSurfacePng(SurfacePixels{rows.data(), width, height}, path);
    }
};

// The connection to the X server with the calls the tests make.
class Desktop {
public:
    explicit Desktop(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
        if (dpy_) XSetErrorHandler(IgnoreXErrors);
    }
    ~Desktop() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    bool Open() const { return dpy_ != nullptr; }
    Display* Dpy() const { return dpy_; }

    Window Find(const std::string& title) { return FindWindow(dpy_, DefaultRootWindow(dpy_), title); }
    // Waits until a viewable window with the title exists; 0 when none came in time.
    Window WaitFor(const std::string& title, std::chrono::milliseconds limit) {
        Window found = 0;
        PollUntil([&] { return (found = Find(title)) != 0; }, limit);
        return found;
    }
    bool Size(Window window, int& width, int& height) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(dpy_, window, &attributes)) return false;
        width = attributes.width;
        height = attributes.height;
        return true;
    }
    // The window's pixels, read from the screen where it is (so overlapping windows show).
    Shot Capture(Window window) {
        Shot shot;
        int width = 0, height = 0;
        if (!Size(window, width, height)) return shot;
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(dpy_, window, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child);
        XImage* image = XGetImage(dpy_, DefaultRootWindow(dpy_), x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image) return shot;
        shot.width = width;
        shot.height = height;
        shot.rgb.resize(static_cast<std::size_t>(width) * height * 3);
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col) {
                const unsigned long p = XGetPixel(image, col, row);
                unsigned char* out = &shot.rgb[(static_cast<std::size_t>(row) * width + col) * 3];
                out[0] = static_cast<unsigned char>((p >> 16) & 0xFF);
                out[1] = static_cast<unsigned char>((p >> 8) & 0xFF);
                out[2] = static_cast<unsigned char>(p & 0xFF);
            }
        XDestroyImage(image);
        return shot;
    }
    // A left click at window coordinates: the pointer moves there, presses and releases,
    // as the X server reports them to the window's owner.
    void Click(Window window, int x, int y) {
        XEvent motion{};
        Place(motion.xmotion, MotionNotify, window, x, y);
        XSendEvent(dpy_, window, False, NoEventMask, &motion);
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent button{};
            Place(button.xbutton, type, window, x, y);
            button.xbutton.button = Button1;
            button.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            XSendEvent(dpy_, window, False, NoEventMask, &button);
            XFlush(dpy_);
            std::this_thread::sleep_for(50ms);
        }
    }
    // Fills what a pointer event (motion or button) says about where it happened.
    template <typename PointerEvent>
    void Place(PointerEvent& event, int type, Window window, int x, int y) {
        Window child;
        event.type = type;
        event.window = window;
        event.root = DefaultRootWindow(dpy_);
        event.x = x;
        event.y = y;
        XTranslateCoordinates(dpy_, window, event.root, x, y, &event.x_root, &event.y_root, &child);
        event.same_screen = True;
    }
    // A key press and release sent to the window after it was given the input focus
    // (the window owner takes keys only from its focused window).
    void Key(Window window, KeySym key) {
        FocusForKeys(window);
        SendKey(window, KeyPress, key, 0);
        SendKey(window, KeyRelease, key, 0);
    }
    // Shift held while a key is pressed and released: the Shift key's own press and
    // release around it, and the Shift state on the key's events.
    void ShiftKey(Window window, KeySym key) {
        FocusForKeys(window);
        SendKey(window, KeyPress, XK_Shift_L, 0);
        SendKey(window, KeyPress, key, ShiftMask);
        SendKey(window, KeyRelease, key, ShiftMask);
        SendKey(window, KeyRelease, XK_Shift_L, ShiftMask);
    }
    // The window manager's close request (WM_DELETE_WINDOW).
    void RequestClose(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy_, window, False, NoEventMask, &event);
        XFlush(dpy_);
    }

private:
    void FocusForKeys(Window window) {
        XSetInputFocus(dpy_, window, RevertToParent, CurrentTime);
        XSync(dpy_, False);
        std::this_thread::sleep_for(100ms);
    }
    void SendKey(Window window, int type, KeySym key, unsigned state) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(dpy_);
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(dpy_, key);
        event.xkey.state = state;
        XSendEvent(dpy_, window, False, NoEventMask, &event);
        XFlush(dpy_);
        std::this_thread::sleep_for(50ms);
    }

    Display* dpy_;
};

}  // namespace xtest

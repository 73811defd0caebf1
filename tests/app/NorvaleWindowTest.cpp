#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/TestSupport.h"
#include "uikit/PngWriter.h"

// The real program in a real X server (Xvfb), driven like a user's desktop would.
namespace {

using namespace std::chrono_literals;

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int stdoutFd = -1) {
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
int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(20ms);
    }
    return -1;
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
    pid_t pid;
    ~Child() {
        if (pid > 0 && WaitExit(pid, std::chrono::milliseconds(0)) == -1) {
            kill(pid, SIGKILL);
            WaitExit(pid, std::chrono::milliseconds(5000));
        }
    }
};

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

Window FindWindow(Display* dpy, Window root, const char* title) {
    char* name = nullptr;
    if (XFetchName(dpy, root, &name) && name) {
        const bool match = std::strcmp(name, title) == 0;
        XFree(name);
        if (match) return root;
    }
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

}  // namespace

TEST(NorvaleWindow, OpensPaintsTheSkinRefusesASecondStartAndClosesOnRequest) {
    Xvfb server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    test::TempDir home;
    // No removable drives, whatever this machine has mounted: the first screen is the
    // model list's placeholder, which closes without a question.
    test::WriteFile(home / "volumes.json", "{ \"volumes\": [] }");
    const std::vector<std::string> env{"NORVALE_VOLUMES=" + home / "volumes.json", "DISPLAY=" + server.display,
                                       "XDG_DATA_HOME=" + home.path() + "/data",
                                       "XDG_CONFIG_HOME=" + home.path() + "/config",
                                       // sanitizer builds: libdbus (inside SDL) keeps caches to the end
                                       "LSAN_OPTIONS=suppressions=" NORVALE_TEST_INPUTS "/lsan-suppressions.txt"};
    const std::string program = NORVALE_BIN_DIR "/Norvale";
    Child first{Spawn({program}, env)};

    Display* dpy = XOpenDisplay(server.display.c_str());
    ASSERT_NE(dpy, nullptr);
    XSetErrorHandler(IgnoreXErrors);
    Window window = 0;
    XWindowAttributes attributes{};
    for (int i = 0; i < 200; ++i) {
        window = FindWindow(dpy, DefaultRootWindow(dpy), "Nor Vale");
        if (window && XGetWindowAttributes(dpy, window, &attributes) && attributes.map_state == IsViewable) break;
        window = 0;
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_NE(window, 0u) << "no window titled \"Nor Vale\"";
    EXPECT_EQ(attributes.width, 900);
    EXPECT_EQ(attributes.height, 600);

    // A screenshot shows the skin, not a blank window (the first paint may take a moment
    // on a loaded machine).
    std::vector<unsigned char> pixels(900 * 600 * 3);
    std::set<unsigned long> colours;
    XImage* image = nullptr;
    for (int attempt = 0; attempt < 100 && colours.size() <= 100; ++attempt) {
        std::this_thread::sleep_for(100ms);
        if (image) XDestroyImage(image);
        colours.clear();
        // Read from the screen where the window is.
        int screenX = 0, screenY = 0;
        Window child;
        XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, &screenX, &screenY, &child);
        image = XGetImage(dpy, DefaultRootWindow(dpy), screenX, screenY, 900, 600, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 900; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                colours.insert(p);
                unsigned char* out = &pixels[(y * 900 + x) * 3];
                out[0] = p & 0xFF;
                out[1] = (p >> 8) & 0xFF;
                out[2] = (p >> 16) & 0xFF;
            }
    }
    XDestroyImage(image);
    std::vector<unsigned char*> rows(600);
    for (int y = 0; y < 600; ++y) rows[y] = &pixels[y * 900 * 3];
    WriteSurfacePng(SurfacePixels{rows.data(), 900, 600}, home / "screenshot.png");
    std::filesystem::copy_file(home / "screenshot.png", std::string(NORVALE_BIN_DIR) + "/../tests/norvale-screenshot.png",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_GT(colours.size(), 100u);

    // A second start ends at once with 0.
    Child second{Spawn({program}, env)};
    EXPECT_EQ(WaitExit(second.pid, 10000ms), 0);
    second.pid = -1;
    EXPECT_EQ(WaitExit(first.pid, 100ms), -1) << "the first instance must keep running";

    // The window manager's close request (WM_DELETE_WINDOW) on the placeholder screen.
    Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, window, False, NoEventMask, &event);
    XFlush(dpy);
    XCloseDisplay(dpy);
    const int code = WaitExit(first.pid, 30000ms);
    if (code != -1) first.pid = -1;
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(std::filesystem::exists(home / "data/Norvale/__DEBUG__.txt"));
}

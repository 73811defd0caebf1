// Input-to-screen latency (a program of its own, not a test): a click pushed into the
// real SDL window host's event queue, routed by the main window to a screen whose
// button changes its text, until the present of the button's rectangle has returned
// (SDL has then handed the pixels to the X server and synchronised with it).
//
//   build/bin/frame_latency_bench [clicks] [download]
//
// With "download", norvale-server on 127.0.0.1 serves a 512 MiB file that a worker
// thread downloads again and again at full speed, its events carried to the UI thread
// by the download event relay as the update screen gets them, and the screen redraws
// whole at every 250 ms tick as the update screen does; the clicks are measured
// meanwhile, and then the ticks' pace for some seconds more.
//
// Runs on an Xvfb of its own.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/StartupSettings.h"
#include "platform/SdlWindowHost.h"
#include "service/DownloadEvents.h"
#include "service/ServerAnswers.h"
#include "service/ServerApi.h"
#include "service/ServiceMessage.h"
#include "service/UI_HTTP_Downloader.h"
#include "tests/BenchSupport.h"
#include "tests/frame/FrameHarness.h"
#include "tests/service/ServerFixture.h"
#include "update/UpdateJob.h"
// The X headers and their macros last.
#include "tests/app/XSession.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kButtonX = 300, kButtonY = 250, kButtonW = 300, kButtonH = 100;

// The SDL host, noting when a present that covers the button has returned.
class TimedHost : public platform::SdlWindowHost {
public:
    void Present(platform::WindowId id, const platform::FramePixels& pixels, const platform::HostRect& rect) override {
        SdlWindowHost::Present(id, pixels, rect);
        if (rect.left <= kButtonX && rect.right >= kButtonX + kButtonW && rect.top <= kButtonY &&
            rect.bottom >= kButtonY + kButtonH)
            lastPresent = Clock::now();
    }
    Clock::time_point lastPresent{};
};

// One standard button; a click changes its text and repaints it alone.
class BenchScreen : public DLG_BASE {
public:
    BenchScreen() : DLG_BASE(120) {}
    int OnCreate() override {
        DLG_BASE::OnCreate();
        m_cc.SetExclusiveFocus(false);
        m_cc.AddItemAt(1, 0, UI_VISIBLE | UI_ENABLED, kButtonX, kButtonY, kButtonW, kButtonH, 0, 24);
        ApplyStandardButtonLook(&m_cc, 0, 24);
        m_cc.SetItemText(0, "0", nullptr, 0x25, 2, 0);
        return 1;
    }
    void Draw() override {
        GetSurfaceXDC()->FillRect(0, 0, 900, 600, 0xFF30343A);
        m_cc.PaintAll(GetSurfaceXDC());
    }
    int OnMouseDown(int x, int y, unsigned) override {
        const int taken = m_cc.MouseDown(x, y);
        m_cc.RepaintDirty();
        if (taken) pressed = true;
        return taken;
    }
    int OnMouseUp(int x, int y, unsigned) override {
        const int clicked = m_cc.MouseUp(x, y);
        m_cc.RepaintDirty();
        return clicked;
    }
    int OnCommand(int id, int code, std::intptr_t) override {
        if (code == UI_NOTIFY_CLICKED) m_cc.SetItemTextIfChanged(id, std::to_string(++clicks).c_str());
        return 1;
    }
    void OnTick() override {
        ticks.push_back(Clock::now());
        if (redrawOnTick) RedrawNow();
    }
    int clicks = 0;
    bool pressed = false;
    bool redrawOnTick = false;
    std::vector<Clock::time_point> ticks;
    std::uint64_t receivedBytes = 0;  // from the relayed download events
};

// A file downloaded again and again on a thread of its own until stopped, its events
// relayed to the UI thread.
class BackgroundDownload {
public:
    bool Start(platform::WindowHost* host, BenchScreen* screen) {
        if (server_.http().empty()) return false;
        const std::string folder = server_.data() + "/updates/244/map/bench";
        std::filesystem::create_directories(folder);
        bench::WriteFileOfSize(folder + "/big.bin", kSize);
        g_useSsl = 0;
        GetAppContext()->m_serverUrl = server_.http();
        GetAppContext()->m_accessToken = ParseSessionToken(NAVI_SVAPI_SESSION_OPEN("latency-bench"));
        SetServiceMessageHook([](const char*, const char*, unsigned) { return 1; });
        // The job's fold rules are the download's: block sizes add up, progress keeps the newest.
        return job_.Start(
            host, [screen](int code, std::uint32_t a, std::uint32_t, const std::string&) {
                if (code == 40) screen->receivedBytes += a;
            },
            [this](const JobContext& job) -> std::function<void()> {
                UI_HTTP_Downloader downloader(job.Download());
                downloader.SetServer(server_.http().c_str());
                downloader.SetSessionToken(GetAppContext()->m_accessToken);
                const std::string path = MakeFileDownloadPath("244", true, "bench/big.bin");
                const std::string target = out_ / "big.bin";
                while (!job.stop.StopRequested()) {
                    std::filesystem::remove(target);
                    if (downloader.Download(path.c_str(), target.c_str(), kSize, 0, 0, 0) == kDownloadDone &&
                        !job.stop.StopRequested())
                        ++files;
                }
                return nullptr;
            });
    }
    void Stop() { job_.Stop(); }
    ~BackgroundDownload() { Stop(); }
    std::atomic<int> files{0};
    static constexpr std::uint32_t kSize = 512u << 20;

private:
    test::TestServer server_;
    test::TempDir out_{"norvale-latency"};
    UpdateJob job_{{{40, JobEventRelay::Fold::Sum}, {41, JobEventRelay::Fold::Newest}}};
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Ms(Clock::duration d);

// The gaps between the ticks from `first` on.
std::vector<double> TickGaps(const std::vector<Clock::time_point>& ticks, std::size_t first) {
    std::vector<double> gaps;
    for (std::size_t i = first + 1; i < ticks.size(); ++i) gaps.push_back(Ms(ticks[i] - ticks[i - 1]));
    return gaps;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int clicks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const bool download = argc > 2 && std::string(argv[2]) == "download";
    xtest::Xvfb server;
    if (server.display.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", server.display.c_str(), 1);
    TimedHost host;
    std::string error;
    if (!host.Open(error)) {
        std::fprintf(stderr, "SDL: %s\n", error.c_str());
        return 1;
    }
    platform::WindowHost::SetCurrent(&host);
    test::LoadTestSkin();
    BenchScreen* screen = nullptr;
    CMainWindow::SetFirstScreenHook([&] {
        screen = new BenchScreen();
        screen->Open(nullptr);
        screen->Activate(nullptr);
        UI_SetHome(screen);
    });
    auto window = std::make_unique<CMainWindow>(&host);
    if (!window->Create() || !screen) {
        std::fprintf(stderr, "the window cannot be opened\n");
        return 1;
    }
    InitFonts();
    RedrawNow();
    StartFrameTimer(0);
    // Let the window appear and settle.
    const auto settle = Clock::now() + std::chrono::milliseconds(500);
    host.RunUntil([&] { return Clock::now() >= settle; });

    BackgroundDownload background;
    if (download) {
        if (!background.Start(&host, screen)) {
            std::fprintf(stderr, "norvale-server did not start\n");
            return 1;
        }
        screen->redrawOnTick = true;
        // Until the download runs at full speed.
        const auto limit = Clock::now() + std::chrono::seconds(120);
        host.RunUntil([&] { return screen->receivedBytes > (64u << 20) || Clock::now() > limit; });
        if (screen->receivedBytes <= (64u << 20)) {
            std::fprintf(stderr, "the download does not run\n");
            return 1;
        }
    }
    const std::size_t firstTick = screen->ticks.size();
    const std::uint64_t bytesBefore = screen->receivedBytes;
    const auto measureStart = Clock::now();

    const int x = kButtonX + kButtonW / 2, y = kButtonY + kButtonH / 2;
    std::vector<double> pressLatency, clickLatency;
    for (int i = 0; i < clicks; ++i) {
        // The press alone: until the pressed face is on the screen.
        screen->pressed = false;
        auto start = Clock::now();
        host.PushLeftButton(window->Id(), x, y, true);
        host.RunUntil([&] { return screen->pressed && host.lastPresent > start; });
        pressLatency.push_back(Ms(host.lastPresent - start));
        // The release that makes the click: until the new text is on the screen.
        const int before = screen->clicks;
        start = Clock::now();
        host.PushLeftButton(window->Id(), x, y, false);
        host.RunUntil([&] { return screen->clicks > before && host.lastPresent > start; });
        clickLatency.push_back(Ms(host.lastPresent - start));
    }
    // The tick's pace: a few seconds more.
    const auto paceEnd = Clock::now() + std::chrono::seconds(5);
    host.RunUntil([&] { return Clock::now() >= paceEnd; });
    const std::vector<double> gaps = TickGaps(screen->ticks, firstTick);
    const double seconds = std::chrono::duration<double>(Clock::now() - measureStart).count();
    const double mibs = static_cast<double>(screen->receivedBytes - bytesBefore) / (1 << 20) / seconds;
    background.Stop();
    std::printf("input-to-screen latency, SDL window host on Xvfb %s, %d clicks%s\n", server.display.c_str(), clicks,
                download ? ", a download running at full speed" : "");
    std::printf("  press   -> pressed face presented: median %.3f ms (max %.3f)\n", Median(pressLatency),
                *std::max_element(pressLatency.begin(), pressLatency.end()));
    std::printf("  release -> clicked button presented: median %.3f ms (max %.3f)\n", Median(clickLatency),
                *std::max_element(clickLatency.begin(), clickLatency.end()));
    if (!gaps.empty())
        std::printf("  250 ms tick: median gap %.1f ms (max %.1f) over %zu ticks\n", Median(gaps),
                    *std::max_element(gaps.begin(), gaps.end()), gaps.size());
    if (download) std::printf("  download meanwhile: %.0f MiB/s relayed to the UI thread\n", mibs);
    window->DestroyWindow();
    window.reset();
    CMainWindow::SetFirstScreenHook(nullptr);
    UI_SetHome(nullptr);
    platform::WindowHost::SetCurrent(nullptr);
    return Median(clickLatency) < (download ? 16.0 : 5.0) ? 0 : 2;
}

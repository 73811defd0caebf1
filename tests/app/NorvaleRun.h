#pragma once
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The server fixture (JsonCpp) before the X headers and their macros.
#include "tests/service/ServerFixture.h"
#include "tests/TestSupport.h"
#include "tests/app/XSession.h"

// One run of the real program in an X server of its own: its own settings and user
// folders, a simulated SD card (or none) and the update server it is pointed at.
namespace xtest {

inline const char* kMainTitle = "Nor Vale";
inline const char* kMessageTitle = "노르베일";

// The plain question's "예" and "아니오": two 210 x 50 buttons 240 apart, 80 pixels above
// the bottom of the 540 x 260 box, the pair centred.
constexpr int kPlainYesX = (540 - 450) / 2 + 105, kPlainButtonY = 260 - 80 + 25, kPlainNoX = kPlainYesX + 240;

class NorvaleRun {
public:
    NorvaleRun() : desktop_(xvfb_.display) {}

    const std::string& DisplayName() const { return xvfb_.display; }
    Desktop& X() { return desktop_; }
    const test::TempDir& Home() const { return home_; }
    std::string UserFolder() const { return home_ / "data/Norvale"; }

    // No removable drive at all, whatever the machine has mounted.
    void NoCard() { test::WriteFile(home_ / "volumes.json", "{ \"volumes\": [] }"); }
    // A removable FAT32 card whose swversion.info names the vehicle (model, submodel).
    void Card(const std::string& model, const std::string& submodel) {
        test::WriteFile(home_ / "card/swversion/swversion.info", model + ".24.01.15.1." + submodel);
        test::WriteFile(home_ / "card/NAVI/VX/DATA/KOR/map_version.set",
                        "\xEF\xBB\xBF{\"map_data_version\": \"23.12\"}");
        test::WriteFile(home_ / "volumes.json",
                        "{ \"volumes\": [ { \"root\": \"card\", \"label\": \"NAVI\", \"type\": \"removable\", "
                        "\"filesystem\": \"FAT32\", \"total_bytes\": 7948206080, \"free_bytes\": 7000000000 } ] }");
    }
    // The settings point at the server (plain HTTP at "127.0.0.1:port").
    void UseServer(const std::string& address) {
        SetSetting("UPDATE_SERVER_URL", address);
        SetSetting("SSL", "0");
    }
    // Stores one string setting with norvale-settings, as a user would.
    void SetSetting(const std::string& name, const std::string& value) {
        const std::string env = "XDG_CONFIG_HOME=" + home_ / "config" + " XDG_DATA_HOME=" + home_ / "data" + " ";
        const std::string tool = std::string(NORVALE_BIN_DIR) + "/norvale-settings";
        test::RunCommand(env + tool + " set " + name + " " + value + " >/dev/null");
    }
    // The trace log is written when its file exists at start-up.
    void KeepTraceLog() { test::WriteFile(UserFolder() + "/debug_log.txt", ""); }

    // Every run's start: the update server and the X server came up, the X server is
    // open, and the trace log is kept unless the run is to go without it.
    enum class TraceLog { Keep, Off };
    ::testing::AssertionResult SetUpWith(const test::TestServer& server, TraceLog trace = TraceLog::Keep) {
        if (server.http().empty()) return ::testing::AssertionFailure() << "norvale-server did not start";
        if (xvfb_.display.empty()) return ::testing::AssertionFailure() << "Xvfb did not start";
        if (!desktop_.Open())
            return ::testing::AssertionFailure() << "the X server " << xvfb_.display << " did not open";
        if (trace == TraceLog::Keep) KeepTraceLog();
        return ::testing::AssertionSuccess();
    }

    std::vector<std::string> Environment() const {
        std::vector<std::string> environment{
            "NORVALE_VOLUMES=" + home_ / "volumes.json", "DISPLAY=" + xvfb_.display, "XDG_DATA_HOME=" + home_ / "data",
            "XDG_CONFIG_HOME=" + home_ / "config",
            // sanitizer builds: libdbus (inside SDL) keeps caches to the end
            "LSAN_OPTIONS=suppressions=" NORVALE_TEST_INPUTS "/lsan-suppressions.txt"};
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        return environment;
    }
    // More "NAME=value" entries for the program's environment.
    std::vector<std::string> extraEnvironment;
    pid_t Start() { return Spawn({std::string(NORVALE_BIN_DIR) + "/Norvale"}, Environment()); }

    // Starts the program and waits for its main window; 0 when it did not come.
    Window StartAndWait() {
        program.pid = Start();
        return window_ = desktop_.WaitFor(kMainTitle, 60s);
    }
    Window MainWindow() const { return window_; }
    // Closes the main window through the exit question's "예"; the program's exit code,
    // -2 when the question did not come.
    int CloseWithYes() {
        // The window of the program now running (a later start has a window of its own).
        window_ = desktop_.Find(kMainTitle);
        desktop_.RequestClose(window_);
        const Window question = desktop_.WaitFor(kMessageTitle, 30s);
        if (!question) return -2;
        desktop_.Click(question, kPlainYesX, kPlainButtonY);
        return program.Wait(60s);
    }
    Shot Capture() { return desktop_.Capture(window_); }

    // The model list has arrived and the wait overlay is gone: the model list screen
    // redraws every tick, its waiting animation moving one cell a time (at (178, 223),
    // beside the overlay's panel), and the panel's detail line is gone. False when that
    // did not happen in time.
    bool WaitForLoadedModelList(std::chrono::milliseconds limit) {
        return PollUntil(
            [&] {
                const Shot a = Capture(), b = Capture();
                return !a.rgb.empty() && a.Differences(b, 178, 223, 228, 273) > 0 &&
                       b.BrightPixels(240, 305, 660, 335) < 20;  // no overlay text
            },
            limit);
    }

    std::string DebugLog() const { return test::ReadFile(UserFolder() + "/__DEBUG__.txt"); }
    // The folder below the server's data `serverData` of the update the program chose
    // (the id it logged last); empty when it logged none.
    std::string ServedUpdate(const std::string& serverData) const {
        const std::string log = DebugLog();
        const std::string key = "m_resp_update_id: ";
        const std::size_t at = log.rfind(key);
        if (at == std::string::npos) return {};
        return serverData + "/updates/" + std::to_string(std::atoi(log.c_str() + at + key.size()));
    }
    std::string TraceLog() const { return test::ReadFile(UserFolder() + "/debug_log.txt"); }
    bool WaitForDebugLine(const std::string& text, std::chrono::milliseconds limit) const {
        return PollUntil([&] { return DebugLog().find(text) != std::string::npos; }, limit);
    }
    int CountInDebugLog(const std::string& text) const {
        const std::string log = DebugLog();
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    // Milliseconds of the local day at which the debug log line holding the text was
    // written ("YYYY-MM-DD HH:MM:SS.mmm text"); -1 when there is none.
    long long DebugLineTime(const std::string& text) const {
        const std::string log = DebugLog();
        const std::size_t at = log.find(text);
        if (at == std::string::npos) return -1;
        const std::size_t start = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
        int h = 0, m = 0, s = 0, ms = 0;
        if (std::sscanf(log.c_str() + start + 11, "%d:%d:%d.%d", &h, &m, &s, &ms) != 4) return -1;
        return ((h * 60LL + m) * 60 + s) * 1000 + ms;
    }
    // The same for now, by the wall clock the log uses.
    static long long NowOfDay() {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        tm parts{};
        localtime_r(&ts.tv_sec, &parts);
        return ((parts.tm_hour * 60LL + parts.tm_min) * 60 + parts.tm_sec) * 1000 + ts.tv_nsec / 1000000;
    }

    // Saves the shot under the build's test folder, where CI keeps it.
    static void Keep(const Shot& shot, const std::string& name) {
        const std::string folder = std::string(NORVALE_BIN_DIR) + "/../tests";
        std::filesystem::create_directories(folder);
        shot.SavePng(folder + "/" + name);
    }

private:
    test::TempDir home_{"norvale-run"};
    Xvfb xvfb_;
    Desktop desktop_;
    Window window_ = 0;

public:
    // Destroyed first: a program still running is killed before its X server goes.
    Child program;
};

// Every file of the served update's map and firmware folders is below `copy`, byte for
// byte, its modification time within `slackSeconds` of the server's.
inline void ExpectServedFiles(const std::string& served, const std::string& copy, int slackSeconds = 0) {
    namespace fs = std::filesystem;
    int files = 0;
    for (const char* kind : {"map", "firmware"}) {
        const fs::path root = fs::path(served) / kind;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) continue;
            const fs::path local = fs::path(copy) / fs::relative(entry.path(), root);
            EXPECT_EQ(test::ReadFile(local), test::ReadFile(entry.path())) << local;
            EXPECT_LE(std::abs(test::MtimeSeconds(local) - test::MtimeSeconds(entry.path())), slackSeconds) << local;
            ++files;
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace xtest

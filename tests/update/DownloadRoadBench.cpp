// The whole download road (a program of its own, not a test): a data set of about
// 2 GiB in about 300 files on norvale-server at 127.0.0.1, fetched
//   - by the download worker alone (list, download, size and CRC checks, file times,
//     CRC cache), no screen;
//   - by the curl tool, one invocation with every URL, one connection, no checks;
//   - through the real update screen on the headless window host, started with its
//     button and drawn at every 250 ms tick until the final screen, worker events
//     relayed to the UI thread as in the program;
// in the same run, the order of the three rotated from round to round and the disk
// synced (and the page cache dropped where this user may) before each, so that no road
// pays for the writeback of the one before it; prints medians, the ratios, the peak
// memory and the storage the files were written to.
//
//   build/bin/update_road_bench [GiB] [files] [rounds]
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "frame/CopyText.h"
#include "frame/StartupSettings.h"
#include "service/DownloadEvents.h"
#include "service/ServerAnswers.h"
#include "service/ServerApi.h"
#include "service/ServiceMessage.h"
#include "tests/BenchSupport.h"
#include "tests/app/ProcessStats.h"
#include "tests/frame/FrameHarness.h"
#include "tests/service/ServerFixture.h"
#include "tests/update/DemoVehicle.h"
#include "update/CUpdateFileList.h"
#include "update/DLG_CAR_INFO.h"
#include "update/DownloadWorker.h"
#include "update/ListPaths.h"
#include "update/ModelInfoOperations.h"
#include "update/UpdateGlobals.h"
#include "update/UpdateScreenLinks.h"
#include "tests/update/JobWait.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kVehicle = "TB_M_brava_12V";
constexpr int kStartX = 600 + 105, kStartY = 365 + 25;

int g_failedFiles = 0;
std::uint64_t g_bytes = 0;

void CountEvents(int code, std::uint32_t a, std::uint32_t, const char*) {
    if (code == 40) g_bytes += a;
    if (code == 90 && a != 0 && a != 2) ++g_failedFiles;  // 0 ok, 2 ok while pausing
}
int QuietMessage(const char* text, const char*, unsigned) {
    std::fprintf(stderr, "message: %s\n", text);
    return 1;
}

// Sizes between 1 and 100 units, mixed, summing to `total`.
std::vector<std::uint64_t> FileSizes(std::uint64_t total, int files) {
    std::vector<std::uint64_t> weights(static_cast<size_t>(files));
    std::uint64_t sum = 0;
    for (int i = 0; i < files; ++i) sum += weights[static_cast<size_t>(i)] = 1 + (static_cast<std::uint64_t>(i) * 7919) % 100;
    std::vector<std::uint64_t> sizes;
    std::uint64_t used = 0;
    for (std::uint64_t w : weights) used += sizes.emplace_back(total / sum * w);
    sizes.back() += total - used;
    return sizes;
}

std::string UpdateIdOf(const std::string& data) {
    std::ifstream in(data + "/channels/normal.json");
    Json::Value channel;
    in >> channel;
    return channel["vehicles"][kVehicle].asString();
}

void SetVehicle(const std::string& server, const std::string& downloads) {
    test::ChooseDemoVehicle(server, "road-bench");
    AppContext* c = GetAppContext();
    c->m_naviSubPath.clear();
    c->m_selectedDrive[0] = c->m_naviPath[0] = '\0';
    CopyText(c->m_downloadPath, downloads);
}

// The worker alone over a fresh list; false when a file failed or the list did not come.
bool WorkerRoad(const std::string& downloads) {
    fs::remove_all(downloads);
    fs::create_directories(downloads);
    ModelInfoOperations operations;
    if (operations.LoadVersionInfo() != 1 || operations.GetModelInfo() != 1) return false;
    const AppContext& c = *GetAppContext();
    DownloadWorkerParams params;
    params.list = &UpdateFiles();
    params.cache = &CrcCache();
    params.modelDirectory = downloads + "/" + kVehicle;
    params.server = c.m_serverUrl;
    params.updateId = c.m_resp_update_id;
    params.sessionToken = c.m_accessToken;
    g_failedFiles = 0;
    DownloadControl control;
    control.events = CountEvents;
    RunDownloadWorker(params, control);
    return g_failedFiles == 0;
}

// The real update screen, drawn at every 250 ms tick, until the final screen. Notes how
// long the UI thread took for each tick and the gaps between ticks.
bool ScreenRoad(const std::string& downloads, std::vector<double>& tickMs, std::vector<double>& gapMs) {
    fs::remove_all(downloads);
    fs::create_directories(downloads);
    int finalFailed = -1;
    SetUpdateScreenLinks({[&](const UpdateOutcome& outcome) { finalFailed = outcome.failedFiles; }, nullptr, nullptr, nullptr});
    {
        test::FrameHarness h([] { ShowUpdateScreen(); });
        h.Click(kStartX, kStartY);
        auto next = Clock::now();
        auto last = next;
        while (finalFailed < 0) {
            next += std::chrono::milliseconds(250);
            std::this_thread::sleep_until(next);
            const auto start = Clock::now();
            gapMs.push_back(std::chrono::duration<double, std::milli>(start - last).count());
            last = start;
            h.host.Advance(250);
            tickMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        test::WaitForDownloadJob(5000);
    }
    SetUpdateScreenLinks({});
    return finalFailed == 0;
}

// The same files by the curl tool, one invocation, one connection.
void CurlRoad(const std::string& server, const std::string& updateId, const std::string& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream config(folder + "/urls.txt");
    int n = 0;
    for (const UpdateFileEntry& e : UpdateFiles().m_fileList)
        config << "url = \"http://" << server << "/" << MakeFileDownloadPath(updateId, e.isMap != 0, e.serverPath)
               << "\"\noutput = \"" << folder << "/" << n++ << "\"\n";
    config.close();
    test::RunCommand("curl -s -K " + folder + "/urls.txt -H 'x-access-token: " + GetAppContext()->m_accessToken + "'");
}

// Processor seconds of the children reaped so far (the curl tool and its shell).
double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Processor seconds the server has used so far.
double ServerCpuSeconds(pid_t server) {
    return static_cast<double>(xtest::CpuTicks(server)) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Writes back everything dirty, then drops the page cache when this user may: each road
// starts from a disk without another road's pending writes. Returns why the cache stays.
std::string Settle() {
    ::sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    if (!drop) return std::string("page cache not dropped: /proc/sys/vm/drop_caches: ") + std::strerror(errno);
    drop << "3\n";
    drop.flush();
    return drop ? std::string() : std::string("page cache not dropped: the write was refused");
}

// The file system and device the folder lies on, as df names them.
std::string Storage(const std::string& folder) {
    const test::CommandResult df =
        test::RunCommand("df --output=source,fstype '" + folder + "' | awk 'NR==2 {print $1 \" (\" $2 \")\"}'");
    std::string text = df.output;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text.empty() ? "unknown" : text;
}

double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
    const double gib = argc > 1 ? std::atof(argv[1]) : 2.0;
    const int files = argc > 2 ? std::max(1, std::atoi(argv[2])) : 300;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    test::TempDir home("norvale-road-home");
    setenv("XDG_DATA_HOME", (home.path() + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
    test::WriteFile(home / "none.json", "{ \"volumes\": [] }");
    setenv("NORVALE_VOLUMES", (home / "none.json").c_str(), 1);
    test::LoadTestSkin();
    SetServiceMessageHook(QuietMessage);

    test::TestServer server;
    if (server.http().empty()) {
        std::fprintf(stderr, "norvale-server did not start\n");
        return 1;
    }
    const std::string updateId = UpdateIdOf(server.data());
    const std::string benchFolder = server.data() + "/updates/" + updateId + "/map/bench";
    fs::create_directories(benchFolder);
    const auto total = static_cast<std::uint64_t>(gib * 1024 * 1024 * 1024);
    int index = 0;
    for (std::uint64_t size : FileSizes(total, files)) {
        char name[32];
        std::snprintf(name, sizeof name, "/part_%03d.dat", index++);
        bench::WriteFileOfSize(benchFolder + name, size);
    }
    test::TempDir out("norvale-road");
    const std::string ours = out / "ours", tool = out / "curl";
    SetVehicle(server.http(), ours);
    // The first run also has the server compute its CRCs.
    if (!WorkerRoad(ours)) {
        std::fprintf(stderr, "the worker's download failed\n");
        return 1;
    }
    const long long rssAfterFirst = xtest::ProcKilobytes(getpid(), "status", "VmHWM");
    const std::uint64_t listBytes = g_bytes;

    std::vector<double> worker, curl, screen, workerCpu, curlCpu, serverCpuWorker, serverCpuCurl, tickMs, gapMs;
    bool ok = true;
    const std::vector<std::function<void()>> roads = {
        [&] {
            const double serverBefore = ServerCpuSeconds(server.pid());
            worker.push_back(
                bench::Seconds([&] { workerCpu.push_back(bench::CpuSeconds([&] { ok = WorkerRoad(ours) && ok; })); }));
            serverCpuWorker.push_back(ServerCpuSeconds(server.pid()) - serverBefore);
        },
        [&] {
            const double childBefore = ChildCpuSeconds(), serverBefore = ServerCpuSeconds(server.pid());
            curl.push_back(bench::Seconds([&] { CurlRoad(server.http(), updateId, tool); }));
            curlCpu.push_back(ChildCpuSeconds() - childBefore);
            serverCpuCurl.push_back(ServerCpuSeconds(server.pid()) - serverBefore);
        },
        [&] { screen.push_back(bench::Seconds([&] { ok = ScreenRoad(ours, tickMs, gapMs) && ok; })); },
    };
    std::string cacheNote;
    for (int i = 0; i < rounds && ok; ++i)
        for (std::size_t k = 0; k < roads.size() && ok; ++k) {
            cacheNote = Settle();
            roads[(static_cast<std::size_t>(i) + k) % roads.size()]();
        }
    if (!ok) {
        std::fprintf(stderr, "a download failed\n");
        return 1;
    }
    const double mib = static_cast<double>(listBytes) / (1 << 20);
    const double w = bench::Median(worker), c = bench::Median(curl), s = bench::Median(screen);
    std::printf("download road, %.0f MiB in %zu files from norvale-server on 127.0.0.1, %d rounds (medians)\n", mib,
                UpdateFiles().m_fileList.size(), rounds);
    std::printf("  written to %s; order rotated each round, disk synced before each road%s%s\n",
                Storage(out.path()).c_str(), cacheNote.empty() ? " and page cache dropped" : "; ", cacheNote.c_str());
    std::printf("  worker alone (with size and CRC checks): %.2f s  %.0f MiB/s  (%.2f s of CPU; server %.2f s)\n", w,
                mib / w, bench::Median(workerCpu), bench::Median(serverCpuWorker));
    std::printf("  curl tool, one connection, no checks:    %.2f s  %.0f MiB/s  (%.2f s of CPU; server %.2f s)\n", c,
                mib / c, bench::Median(curlCpu), bench::Median(serverCpuCurl));
    std::printf("  update screen drawing at every tick:     %.2f s  %.0f MiB/s\n", s, mib / s);
    std::printf("  ratio to curl: %.2f x (processor time: curl's %.2f x ours)\n", c / w,
                bench::Median(curlCpu) / bench::Median(workerCpu));
    std::printf("  screen drawing vs without: %.2f x the worker alone's time\n", s / w);
    std::printf("  UI thread per tick while downloading: median %.2f ms, max %.2f ms; ticks %.1f ms apart (max %.1f)\n",
                bench::Median(tickMs), Max(tickMs), bench::Median(gapMs), Max(gapMs));
    std::printf("  peak memory (VmHWM): %lld KiB after the first download, %lld KiB at the end\n", rssAfterFirst,
                xtest::ProcKilobytes(getpid(), "status", "VmHWM"));
    return 0;
}

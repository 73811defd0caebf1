// Download benchmark: a 1 GiB file from norvale-server on 127.0.0.1 through
// UI_HTTP_Downloader and through the curl tool, in the same run; then a resume after an
// interruption at 512 MiB. The two alternate in order, each after a sync of the disk.
// Prints medians, the ratio, peak memory and bytes on the wire.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>

#include "frame/AppContext.h"
#include "frame/StartupSettings.h"
#include "service/DownloadEvents.h"
#include "service/ServerAnswers.h"
#include "service/ServerApi.h"
#include "service/ServiceMessage.h"
#include "service/UI_HTTP_Downloader.h"
#include "tests/service/ServerFixture.h"
#include "tests/BenchSupport.h"

namespace {

using bench::Median;
using bench::Seconds;
using bench::WriteFileOfSize;

constexpr std::uint64_t kGiB = 1ULL << 30;
std::uint64_t g_received = 0;

void CountBytes(int code, std::uint32_t a, std::uint32_t, const char*) {
    if (code == 40) g_received += a;
}
int QuietMessage(const char*, const char*, unsigned) { return 1; }

// CPU seconds (user and system) this process has used; the curl tool is a child and
// not counted.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    test::TempDir out("norvale-bench");
    test::TestServer server;
    if (server.http().empty()) {
        std::fprintf(stderr, "norvale-server did not start\n");
        return 1;
    }
    std::string big = server.data() + "/updates/244/map/bench/big.bin";
    std::string small = server.data() + "/updates/244/map/bench/small.bin";
    std::filesystem::create_directories(server.data() + "/updates/244/map/bench");
    WriteFileOfSize(big, kGiB);
    WriteFileOfSize(small, 16ULL << 20);

    g_useSsl = 0;
    AppContext* context = GetAppContext();
    context->m_serverUrl = server.http();
    context->m_accessToken = ParseSessionToken(NAVI_SVAPI_SESSION_OPEN("bench"));
    SetServiceMessageHook(QuietMessage);
    DownloadControl control;
    control.events = CountBytes;
    UI_HTTP_Downloader downloader(control);
    downloader.SetServer(server.http().c_str());
    downloader.SetSessionToken(context->m_accessToken);
    std::string target = out / "big.bin";
    std::string bigPath = MakeFileDownloadPath("244", true, "bench/big.bin");

    downloader.Download(MakeFileDownloadPath("244", true, "bench/small.bin").c_str(), (out / "small.bin").c_str(), 16u << 20, 0, 0, 0);
    long rssSmall = PeakRssKb();

    std::vector<double> ours, tool, oursCpu;
    std::string curlCommand = "curl -s -o " + out / "curl.bin" + " -H 'x-access-token: " + context->m_accessToken +
                              "' 'http://" + server.http() + "/" + bigPath + "'";
    int result = 0;
    auto runOurs = [&] {
        std::filesystem::remove(target);
        ::sync();
        double cpuBefore = CpuSeconds();
        ours.push_back(Seconds([&] { result = downloader.Download(bigPath.c_str(), target.c_str(), 0, 1, 0, 1); }));
        oursCpu.push_back(CpuSeconds() - cpuBefore);
        return result == 0 && std::filesystem::file_size(target) == kGiB;
    };
    auto runTool = [&] {
        std::filesystem::remove(out / "curl.bin");
        ::sync();
        tool.push_back(Seconds([&] { test::RunCommand(curlCommand); }));
    };
    // The order alternates from round to round and the disk is synced before each
    // download, so neither pays for the other's writeback.
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 1) runTool();
        if (!runOurs()) {
            std::fprintf(stderr, "download failed: %d\n", result);
            return 1;
        }
        if (i % 2 == 0) runTool();
    }
    long rssBig = PeakRssKb();
    double oursMiBs = 1024.0 / Median(ours), toolMiBs = 1024.0 / Median(tool);
    std::printf("1 GiB over HTTP on 127.0.0.1, %d rounds (medians)\n", rounds);
    std::printf("  UI_HTTP_Downloader: %.2f s  %.0f MiB/s  (%.2f s of CPU)\n", Median(ours), oursMiBs, Median(oursCpu));
    std::printf("  curl tool:          %.2f s  %.0f MiB/s\n", Median(tool), toolMiBs);
    std::printf("  ratio:              %.2f x curl\n", oursMiBs / toolMiBs);
    std::printf("  peak RSS: %ld KiB after a 16 MiB download, %ld KiB after the 1 GiB downloads\n", rssSmall, rssBig);

    // Resume: the connection drops after 512 MiB; the next call fetches the rest.
    std::filesystem::remove(target);
    server.Fault("drop=536870912@big.bin*1");
    g_received = 0;
    int first = downloader.Download(bigPath.c_str(), target.c_str(), 0, 1, 0, 1);
    std::uint64_t partial = std::filesystem::file_size(target);
    std::uint64_t firstBytes = g_received;
    g_received = 0;
    int second = downloader.Download(bigPath.c_str(), target.c_str(), 0, 1, 0, 1);
    bool same = test::RunCommand("cmp -s " + target + " " + big).exitCode == 0;
    std::printf("resume after an interruption at 512 MiB\n");
    std::printf("  first call: result %d, %llu bytes received, %llu bytes in the file\n", first,
                static_cast<unsigned long long>(firstBytes), static_cast<unsigned long long>(partial));
    std::printf("  second call: result %d, %llu bytes received (missing part: %llu), file %s\n", second,
                static_cast<unsigned long long>(g_received), static_cast<unsigned long long>(kGiB - partial),
                same ? "identical to the source" : "DIFFERENT from the source");
    return same && second == 0 ? 0 : 1;
}

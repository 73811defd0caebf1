// Idle load of the program (a program of its own, not a test): build/bin/Norvale on an
// Xvfb of its own, with temporary user folders, no removable drives and the reference
// update server, left alone on the loaded model list; the CPU time it uses over each
// window of time, from /proc/<pid>/stat.
//
//   build/bin/norvale_idle_bench [windows] [seconds per window]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/NorvaleRun.h"
#include "tests/app/ProcessStats.h"

namespace {

using Clock = std::chrono::steady_clock;

double Load1() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int windows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    test::TestServer server;
    xtest::NorvaleRun run;
    if (const auto ready = run.SetUpWith(server, xtest::NorvaleRun::TraceLog::Off); !ready) {
        std::fprintf(stderr, "%s\n", ready.message());
        return 1;
    }
    run.NoCard();
    run.UseServer(server.http());
    if (!run.StartAndWait() || !run.WaitForLoadedModelList(std::chrono::seconds(60))) {
        std::fprintf(stderr, "the model list did not appear\n");
        return 1;
    }
    const pid_t pid = run.program.pid;
    const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    std::vector<double> percents;
    std::printf("idle CPU of build/bin/Norvale on the loaded model list (Xvfb %s), %d windows of %d s\n",
                run.DisplayName().c_str(), windows, seconds);
    for (int w = 0; w < windows; ++w) {
        const double loadBefore = Load1();
        const long long before = xtest::CpuTicks(pid);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const long long after = xtest::CpuTicks(pid);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (before < 0 || after < 0) {
            std::fprintf(stderr, "Norvale ended during the measurement\n");
            return 1;
        }
        const double percent = 100.0 * static_cast<double>(after - before) / ticksPerSecond / elapsed;
        percents.push_back(percent);
        std::printf("  window %d: %.2f %% of one core (%lld ticks of %.0f/s in %.1f s; load %.2f -> %.2f)\n", w + 1,
                    percent, after - before, ticksPerSecond, elapsed, loadBefore, Load1());
    }
    std::sort(percents.begin(), percents.end());
    const double median = percents[percents.size() / 2];
    std::printf("  median: %.2f %% of one core (target < 2 %%)\n", median);
    return median < 2.0 ? 0 : 2;
}

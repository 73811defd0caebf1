// Idle load of the program on each of its still screens (a program of its own, not a
// test): build/bin/Norvale on an Xvfb of its own, with temporary user folders and the
// reference update server, left alone on
//   - the model list with "다 음" shown (a card of a vehicle the list lacks, so no notice
//     covers the screen), and
//   - the update screen, ready, no download (a card of a listed vehicle).
// Beside it in the same windows of time runs a reference: xclock ticking every second on
// the same X server when it is installed, else a process that only wakes at the frame
// timer's period (250 ms). CPU time of all threads from /proc/<pid>/task/*/schedstat.
//
//   build/bin/norvale_idle_bench [windows] [seconds per window]
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/NorvaleRun.h"
#include "tests/app/ProcessStats.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTargetPercent = 0.2;
constexpr int kTextPixels = 30;  // white text lights up well over 30 pixels of an area

double Load1() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool InPath(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The reference process, killed when the screen's measurement ends.
struct Reference {
    xtest::Child child;
    std::string name;
    explicit Reference(const std::string& display) {
        if (InPath("xclock")) {
            name = "xclock -update 1";
            child.pid = xtest::Spawn({"xclock", "-update", "1"}, {"DISPLAY=" + display});
            return;
        }
        name = "a process waking every 250 ms";
        child.pid = fork();
        if (child.pid != 0) return;
        for (;;) {
            const timespec period{0, 250'000'000};
            nanosleep(&period, nullptr);
        }
    }
};

struct StillScreen {
    const char* title;
    const char* model;
    const char* submodel;
    int left, top, right, bottom;  // white text that shows once the screen is there
};

// Percent of one core of both processes over each window; false when one ended.
bool Measure(pid_t program, pid_t reference, int windows, int seconds, std::vector<double>& ours,
             std::vector<double>& theirs) {
    for (int w = 0; w < windows; ++w) {
        const double loadBefore = Load1();
        const long long ourBefore = xtest::CpuNanoseconds(program), theirBefore = xtest::CpuNanoseconds(reference);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const long long ourAfter = xtest::CpuNanoseconds(program), theirAfter = xtest::CpuNanoseconds(reference);
        const double elapsedNs = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        if (ourBefore < 0 || ourAfter < 0 || theirBefore < 0 || theirAfter < 0) return false;
        ours.push_back(100.0 * static_cast<double>(ourAfter - ourBefore) / elapsedNs);
        theirs.push_back(100.0 * static_cast<double>(theirAfter - theirBefore) / elapsedNs);
        std::printf("  window %d: Norvale %.3f %%, reference %.3f %% of one core (load %.2f -> %.2f)\n", w + 1,
                    ours.back(), theirs.back(), loadBefore, Load1());
    }
    return true;
}

// Starts the program on the screen, measures it beside the reference and prints the
// medians; the program's median, or -1 when the screen did not come.
double MeasureScreen(const test::TestServer& server, const StillScreen& screen, int windows, int seconds) {
    xtest::NorvaleRun run;
    if (const auto ready = run.SetUpWith(server, xtest::NorvaleRun::TraceLog::Off); !ready) {
        std::fprintf(stderr, "%s\n", ready.message());
        return -1;
    }
    run.Card(screen.model, screen.submodel);
    run.UseServer(server.http());
    const bool shown = run.StartAndWait() != 0 && xtest::PollUntil(
                                                      [&] {
                                                          const xtest::Shot shot = run.Capture();
                                                          return !shot.rgb.empty() &&
                                                                 shot.BrightPixels(screen.left, screen.top, screen.right,
                                                                                   screen.bottom) >= kTextPixels;
                                                      },
                                                      std::chrono::seconds(60));
    if (!shown) {
        std::fprintf(stderr, "%s did not appear\n", screen.title);
        return -1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));  // past what the screen does as it opens
    Reference reference(run.DisplayName());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("%s (Xvfb %s); reference: %s\n", screen.title, run.DisplayName().c_str(), reference.name.c_str());
    std::vector<double> ours, theirs;
    if (!Measure(run.program.pid, reference.child.pid, windows, seconds, ours, theirs)) {
        std::fprintf(stderr, "a process ended during the measurement\n");
        return -1;
    }
    const double median = Median(ours), referenceMedian = Median(theirs);
    std::printf("  median: Norvale %.3f %%, reference %.3f %% of one core, ratio %.1f (target < %.1f %%)\n", median,
                referenceMedian, referenceMedian > 0 ? median / referenceMedian : 0.0, kTargetPercent);
    return median;
}

}  // namespace

int main(int argc, char** argv) {
    const int windows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    test::TestServer server;
    const StillScreen screens[] = {
        {"model list, \"다 음\" shown", "HX", "STD_M", 346, 378, 556, 428},
        {"update screen, ready, no download", "TB", "STD_M12", 600, 365, 810, 411},
    };
    std::printf("idle CPU of build/bin/Norvale, %d windows of %d s per screen\n", windows, seconds);
    bool met = true;
    for (const StillScreen& screen : screens) {
        const double median = MeasureScreen(server, screen, windows, seconds);
        if (median < 0) return 1;
        met = met && median < kTargetPercent;
    }
    return met ? 0 : 2;
}

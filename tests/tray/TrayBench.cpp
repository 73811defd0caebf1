// The launcher's costs (a program of its own, not a test): build/bin/Norvale_TrayApp on an
// Xvfb of its own with trayer as its XEmbed tray, beside trayer itself as the reference
// (a small GTK program that also sits idle in the same session):
//  - CPU over windows of idle time, from /proc/<pid>/stat;
//  - resident memory (VmRSS: with the shared libraries' pages; RssAnon: its own; Pss);
//  - card inserted -> Norvale's window on screen, against starting Norvale directly.
//
//   build/bin/tray_launcher_bench [idle windows] [seconds per window] [card rounds]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/ProcessStats.h"
#include "tests/tray/TrayRun.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

double Percent(long long ticks, double seconds) {
    return 100.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
}

void PrintMemory(const char* who, pid_t pid) {
    std::printf("  %-16s VmRSS %6lld kB  RssAnon %6lld kB  Pss %6lld kB\n", who,
                xtest::ProcKilobytes(pid, "status", "VmRSS"), xtest::ProcKilobytes(pid, "status", "RssAnon"),
                xtest::ProcKilobytes(pid, "smaps_rollup", "Pss"));
}

// Milliseconds from `start` until Norvale's window is on screen; -1 when it did not come.
double MsUntilNorvaleWindow(xtest::TrayRun& run, Clock::time_point start) {
    if (!run.X().WaitFor(xtest::kMainTitle, 60s)) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int windows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    xtest::TrayRun run;
    if (!run.Ready() || !run.HasTray()) {
        std::fprintf(stderr, "norvale-server, Xvfb or trayer did not start\n");
        return 1;
    }
    xtest::Child launcher;
    launcher.pid = run.StartLauncher();
    if (!run.WaitForIcon()) {
        std::fprintf(stderr, "the launcher's icon did not appear\n");
        return 1;
    }
    std::this_thread::sleep_for(2s);

    std::printf("idle launcher (Xvfb %s, XEmbed icon in trayer), %d windows of %d s\n", run.Run().DisplayName().c_str(),
                windows, seconds);
    std::vector<double> ours, reference;
    for (int w = 0; w < windows; ++w) {
        const long long launcherBefore = xtest::CpuTicks(launcher.pid), trayBefore = xtest::CpuTicks(run.tray.pid);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const long long launcherTicks = xtest::CpuTicks(launcher.pid) - launcherBefore;
        const long long trayTicks = xtest::CpuTicks(run.tray.pid) - trayBefore;
        ours.push_back(Percent(launcherTicks, elapsed));
        reference.push_back(Percent(trayTicks, elapsed));
        std::printf("  window %d: launcher %.2f %% (%lld ticks), trayer %.2f %% (%lld ticks) of one core\n", w + 1,
                    ours.back(), launcherTicks, reference.back(), trayTicks);
    }
    std::printf("  median CPU: launcher %.2f %%, trayer %.2f %% of one core (target: none measurable)\n", Median(ours),
                Median(reference));
    std::printf("resident memory at rest (target: launcher under 30 MB)\n");
    PrintMemory("Norvale_TrayApp", launcher.pid);
    PrintMemory("trayer", run.tray.pid);
    const long long rss = xtest::ProcKilobytes(launcher.pid, "status", "VmRSS");
    std::printf("  ratio VmRSS launcher / trayer: %.2f\n",
                static_cast<double>(rss) / static_cast<double>(xtest::ProcKilobytes(run.tray.pid, "status", "VmRSS")));

    std::printf("card inserted -> Norvale's window, against Norvale started directly, %d rounds\n", rounds);
    std::vector<double> viaCard, direct;
    for (int r = 0; r < rounds; ++r) {
        run.PullCards();
        std::this_thread::sleep_for(300ms);
        run.InsertCard("card-tf", "TF.24.01.15.1.STD");
        viaCard.push_back(MsUntilNorvaleWindow(run, Clock::now()));
        run.EndNorvale();
        xtest::Child norvale;
        const auto start = Clock::now();
        norvale.pid = xtest::Spawn({std::string(NORVALE_BIN_DIR) + "/Norvale"}, run.Environment());
        direct.push_back(MsUntilNorvaleWindow(run, start));
        run.EndNorvale();
        std::printf("  round %d: card %.0f ms, direct start %.0f ms\n", r + 1, viaCard.back(), direct.back());
    }
    const double card = Median(viaCard), start = Median(direct);
    std::printf("  median: card -> window %.0f ms, direct start -> window %.0f ms, ratio %.2f (target: under 1000 ms)\n",
                card, start, card / start);
    return Median(ours) < 0.5 && rss < 30 * 1024 && card >= 0 && card < 1000 ? 0 : 2;
}

#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using platform::RunChildProcess;

TEST(ChildProcessTest, AnswersTheExitCodeOfAProgramStartedWithoutAShell) {
    EXPECT_EQ(RunChildProcess({"true"}, 60s), 0);
    EXPECT_EQ(RunChildProcess({"sh", "-c", "exit 7"}, 60s), 7);
    // One argument stays one argument: no shell splits or expands it.
    test::TempDir dir("child");
    EXPECT_EQ(RunChildProcess({"touch", dir / "a b;c"}, 60s), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "a b;c"));
}

TEST(ChildProcessTest, ReadsNothingFromOurInput) {
    // cat ends at once on /dev/null instead of waiting for a terminal.
    EXPECT_EQ(RunChildProcess({"cat"}, 60s), 0);
}

TEST(ChildProcessTest, FailsForMissingProgramsAndSignals) {
    EXPECT_EQ(RunChildProcess({"/nonexistent/program"}, 60s), std::nullopt);
    EXPECT_EQ(RunChildProcess({}, 60s), std::nullopt);
    EXPECT_EQ(RunChildProcess({"sh", "-c", "kill -9 $$"}, 60s), std::nullopt);
}

// True once the process is gone or only waits to be reaped.
bool Ended(const std::string& pid) {
    std::string stat = test::ReadFile("/proc/" + pid + "/stat");
    auto close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0);
}

TEST(ChildProcessTest, KillsAHungProgramAndWhatItStartedAtTheLimit) {
    test::TempDir dir("child");
    const std::string script = "sleep 600 & echo $! > '" + (dir / "pid") + "'; wait";
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunChildProcess({"sh", "-c", script}, 2s), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    std::string pid = test::ReadFile(dir / "pid");
    while (!pid.empty() && (pid.back() == '\n')) pid.pop_back();
    ASSERT_FALSE(pid.empty());
    // The grandchild dies with its group; wait for that rather than for a fixed time.
    for (int i = 0; i < 600 && !Ended(pid); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(Ended(pid));
}

}  // namespace

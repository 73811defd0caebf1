/*
 * Starts the helper program named by kChild through RunChildProcess with its exit, args, read and
 * grandchild commands. The tests check exit codes, that every argument reaches the program
 * unchanged, that nothing is read from the test's input, and that programs that cannot start give
 * no code. They also check that a child over its time limit ends along with the process it
 * started.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ChildProcess.h"
#include "tests/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using platform::RunChildProcess;

const std::string kChild = NORVALE_TEST_CHILD;

TEST(ChildProcessTest, AnswersTheExitCodeOfTheProgram) {
    EXPECT_EQ(RunChildProcess({kChild, "exit", "0"}, 60s), 0);
    EXPECT_EQ(RunChildProcess({kChild, "exit", "7"}, 60s), 7);
}

TEST(ChildProcessTest, EveryArgumentArrivesAsItWasGiven) {
    test::TempDir dir("child");
    // Each entry tests one rule of building a command line: spaces, an empty argument, inner
    // quotes, trailing backslashes, backslashes before a quote, and characters a shell would
    // expand.
    const std::vector<std::string> args = {
        "plain", "a b;c", "", "quote\"inside", "trailing\\", "C:\\Program Files\\", "back\\\\\"slashes",
        "\xEB\x85\xB8\xEB\xA5\xB4",  // UTF-8 text reaches the program as the same characters
        "%PATH%", "&|<>^",
    };
    std::vector<std::string> argv = {kChild, "args", dir / "out.txt"};
    argv.insert(argv.end(), args.begin(), args.end());
    ASSERT_EQ(RunChildProcess(argv, 60s), 0);
    std::string expected;
    for (const std::string& arg : args) expected += arg + "\n";
    EXPECT_EQ(test::ReadFile(dir / "out.txt"), expected);
}

TEST(ChildProcessTest, ReadsNothingFromOurInput) { EXPECT_EQ(RunChildProcess({kChild, "read"}, 60s), 0); }

TEST(ChildProcessTest, FailsForMissingPrograms) {
    EXPECT_EQ(RunChildProcess({"C:\\nonexistent\\program.exe"}, 60s), std::nullopt);
    EXPECT_EQ(RunChildProcess({"no-such-program-anywhere"}, 60s), std::nullopt);
    EXPECT_EQ(RunChildProcess({}, 60s), std::nullopt);
}

TEST(ChildProcessTest, EndsAHungProgramAndWhatItStartedAtTheLimit) {
    test::TempDir dir("child");
    const auto start = std::chrono::steady_clock::now();
    // The helper sleeps ten minutes after starting its own sleeping child, so only the 3 s limit
    // can end it, and then no exit code is given.
    EXPECT_EQ(RunChildProcess({kChild, "grandchild", dir / "pid"}, 3s), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    const std::string pid = test::ReadFile(dir / "pid");
    ASSERT_FALSE(pid.empty());
    HANDLE grandchild = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(std::stoul(pid)));
    if (grandchild) {  // gone already, or still ending: it must end within a while
        EXPECT_EQ(WaitForSingleObject(grandchild, 30000), WAIT_OBJECT_0);
        CloseHandle(grandchild);
    }
}

}  // namespace

#include "platform/Processes.h"

#include <gtest/gtest.h>

namespace {

// A kept report's claim is taken back only when its sender no longer runs: this process
// must count as running, and ids no process can have must not.
TEST(ProcessesTest, TellsWhetherAProcessRuns) {
    EXPECT_TRUE(platform::ProcessRuns(platform::CurrentProcessId()));
    const struct {
        long pid;
        const char* what;
    } none[] = {{0, "zero"}, {-1, "negative"}, {2147483646L, "past every process id"}};
    for (const auto& c : none) EXPECT_FALSE(platform::ProcessRuns(c.pid)) << c.what;
}

}  // namespace

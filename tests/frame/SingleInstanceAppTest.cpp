#include <gtest/gtest.h>

#include <atomic>

#include "platform/SingleInstance.h"
#include "tests/TestSupport.h"

// Holds the program's own instance name the way a running Norvale does, then starts
// the real executable: it must ask for the window to come forward and end with 0.
TEST(SingleInstanceApp, SecondStartRaisesTheFirstAndEndsWithZero) {
    std::atomic<int> raised{0};
    platform::SingleInstance first(platform::SingleInstance::DefaultName("NORVALE"), [&] { ++raised; });
    ASSERT_EQ(first.Acquire(), platform::SingleInstance::Role::Primary);

    test::TempDir data;
    auto result = test::RunCommand("XDG_DATA_HOME=" + data.path() + " " + NORVALE_BIN_DIR "/Norvale");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(raised.load(), 1);
    // it ended before start-up went on: no logs, no Save folder
    EXPECT_FALSE(std::filesystem::exists(data / "Norvale/Save"));
}

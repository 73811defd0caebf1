#include <gtest/gtest.h>

#include <atomic>

#include "platform/SingleInstance.h"
#include "tests/TestSupport.h"
#include "tests/app/XSession.h"

// Holds the program's own instance name the way a running Norvale does, then starts
// the real executable: it must ask for the window to come forward and end with 0.
TEST(SingleInstanceApp, SecondStartRaisesTheFirstAndEndsWithZero) {
    std::atomic<int> raised{0};
    platform::SingleInstance first(platform::SingleInstance::DefaultName("NORVALE"), [&] { ++raised; });
    ASSERT_EQ(first.Acquire(), platform::SingleInstance::Role::Primary);

    // Without a display the start ends with 1 before it asks anyone.
    test::TempDir data;
    // The sanitizer build's leak check would count what the X libraries keep until exit.
    const std::string lsan = "LSAN_OPTIONS=suppressions=" NORVALE_TEST_INPUTS "/lsan-suppressions.txt ";
    auto result = test::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + lsan + "XDG_DATA_HOME=" + data.path() + " " +
                                   NORVALE_BIN_DIR "/Norvale 2>/dev/null");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(raised.load(), 0);

    xtest::Xvfb xvfb;
    ASSERT_FALSE(xvfb.display.empty()) << "Xvfb did not start";
    result = test::RunCommand(lsan + "DISPLAY=" + xvfb.display + " XDG_DATA_HOME=" + data.path() + " " +
                              NORVALE_BIN_DIR "/Norvale 2>/dev/null");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(raised.load(), 1);
    // it ended before start-up went on: no logs, no Save folder
    EXPECT_FALSE(std::filesystem::exists(data / "Norvale/Save"));
}

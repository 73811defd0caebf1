/*
 * Tests four Windows platform services: file views through MappedRegion, the memory figures, the
 * sleep inhibitor, and starting programs or web pages. Each test builds its own inputs in a
 * temporary folder or reads the live system, so no test depends on another.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/Launch.h"
#include "platform/MappedRegion.h"
#include "platform/MemoryStatus.h"
#include "platform/SleepInhibitor.h"
#include "tests/TestSupport.h"

namespace {

using platform::MappedRegion;

TEST(MappedRegionWindows, ReadOnlyViewsAreCopiesAndWritableViewsReachTheFile) {
    test::TempDir dir("map");
    test::WriteFile(dir / "a.bin", "abcdef");
    {
        MappedRegion view;
        ASSERT_EQ(view.Open(dir / "a.bin", false), MappedRegion::Failure::None);
        ASSERT_EQ(view.Size(), 6u);
        EXPECT_EQ(std::memcmp(view.Data(), "abcdef", 6), 0);
        // A read-only view still accepts writes, but the check after this block shows they never
        // reach the file.
        view.Data()[0] = 'X';  // the program's own copy
    }
    EXPECT_EQ(test::ReadFile(dir / "a.bin"), "abcdef");
    {
        MappedRegion view;
        ASSERT_EQ(view.Open(dir / "a.bin", true), MappedRegion::Failure::None);
        // Closing this writable view at the end of the block must carry the change into the file.
        view.Data()[0] = 'Y';
    }
    EXPECT_EQ(test::ReadFile(dir / "a.bin"), "Ybcdef");

    test::WriteFile(dir / "empty.bin", "");
    MappedRegion empty;
    EXPECT_EQ(empty.Open(dir / "empty.bin", false), MappedRegion::Failure::None);
    EXPECT_EQ(empty.Size(), 0u);
    // An empty file opens without failure and still gives a non-null pointer, so callers need no
    // special case for size zero.
    EXPECT_NE(empty.Data(), nullptr);

    MappedRegion missing;
    EXPECT_EQ(missing.Open(dir / "missing.bin", false), MappedRegion::Failure::Open);
    EXPECT_EQ(missing.Open(dir.path(), false), MappedRegion::Failure::Open);  // a folder
    // Two failed opens in a row leave the region closed.
    EXPECT_FALSE(missing.IsOpen());
}

TEST(MemoryStatusWindows, ReportsFreeMemoryWithinWhatCanBeCommitted) {
    const platform::MemoryStatus status = platform::CurrentMemoryStatus();
    EXPECT_GT(status.availablePhysical, 0u);
    EXPECT_GE(status.availableVirtual, status.availablePhysical);
}

TEST(SleepInhibitorWindows, HoldsAcrossThreadsUntilReleased) {
    platform::SleepInhibitor inhibitor;
    EXPECT_FALSE(inhibitor.Held());
    EXPECT_TRUE(inhibitor.Hold("test"));
    EXPECT_TRUE(inhibitor.Hold("renewed"));
    std::thread([&] { inhibitor.Release(); }).join();
    EXPECT_FALSE(inhibitor.Held());
}

TEST(LaunchWindows, StartsProgramsWithoutWaitingAndOpensOnlyWebAddresses) {
    test::TempDir dir("launch");
    ASSERT_TRUE(platform::LaunchDetached({NORVALE_TEST_CHILD, "args", dir / "out.txt", "a b"}));
    // Polls up to 200 times at 50 ms, about 10 seconds, because the launch returns before the
    // child has written anything.
    for (int i = 0; i < 200 && test::ReadFile(dir / "out.txt") != "a b\n"; ++i) Sleep(50);
    EXPECT_EQ(test::ReadFile(dir / "out.txt"), "a b\n");
    EXPECT_FALSE(platform::LaunchDetached({"C:\\nonexistent\\program.exe"}));
    // An empty argument list names no program and must fail rather than start something.
    EXPECT_FALSE(platform::LaunchDetached({}));
    // A path or a program is never handed to the shell to open.
    EXPECT_FALSE(platform::OpenInBrowser(NORVALE_TEST_CHILD));
    EXPECT_FALSE(platform::OpenInBrowser("file:///C:/windows/system32/cmd.exe"));
}

}  // namespace

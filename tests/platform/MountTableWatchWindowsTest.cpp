/*
 * Checks the mount table watch on Windows, for both a file the watch reads and drive letters that
 * appear and go. Changed reports a change once and then returns false until something changes
 * again.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/MountTableWatch.h"
#include "tests/TestSupport.h"

namespace {

TEST(MountTableWatchWindows, ReportsEachChangeOfASimulatedFileOnce) {
    test::TempDir dir("watch");
    const std::string file = dir / "volumes.json";
    test::WriteFile(file, "{ \"volumes\": [] }");
    platform::MountTableWatch watch(file);
    // No descriptor is offered here to wait on, so -1 comes back.
    EXPECT_EQ(watch.WakeDescriptor(), -1);
    EXPECT_FALSE(watch.Changed());
    test::WriteFile(file, "{ \"volumes\": [ { \"root\": \"card\" } ] }");
    // The second call right after returns false, so each change is reported once.
    EXPECT_TRUE(watch.Changed());
    EXPECT_FALSE(watch.Changed());
    // Written again as it was: no change.
    test::WriteFile(file, "{ \"volumes\": [ { \"root\": \"card\" } ] }");
    // The file is written again, yet the content is equal, so no change is seen.
    EXPECT_FALSE(watch.ContentChanged());
}

// A new drive letter (a folder given one, as `subst` does) and its removal each count once.
TEST(MountTableWatchWindows, ReportsADriveLetterThatComesAndGoes) {
    wchar_t letter = 0;
    const DWORD used = GetLogicalDrives();
    // Bits of GetLogicalDrives mark letters in use; the search runs from Z down to D and stops at
    // the first free one.
    for (int i = 25; i >= 3 && !letter; --i)
        if (!(used & (1u << i))) letter = static_cast<wchar_t>(L'A' + i);
    ASSERT_NE(letter, 0);
    // The device name is just the letter and a colon, ending in a null.
    const wchar_t drive[] = {letter, L':', L'\0'};
    test::TempDir dir("drive");
    const std::wstring target = std::filesystem::path(dir.path()).make_preferred().wstring();

    // An empty path gives a watch with no file to read, so only drive letters are watched.
    platform::MountTableWatch watch("");
    EXPECT_FALSE(watch.Changed());
    if (!DefineDosDeviceW(0, drive, target.c_str())) GTEST_SKIP() << "no drive letters can be defined here";
    // Both results are taken before the letter is removed, so a failing check cannot leave the
    // letter defined.
    const bool appeared = watch.Changed();
    const bool once = !watch.Changed();
    DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, drive, target.c_str());
    EXPECT_TRUE(appeared);
    EXPECT_TRUE(once);
    EXPECT_TRUE(watch.Changed());
    EXPECT_FALSE(watch.Changed());
}

}  // namespace

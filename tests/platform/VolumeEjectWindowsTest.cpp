/*
 * Tests the Windows eject path: which roots map to a device path, and which volumes EjectVolume
 * refuses. It also checks that ejecting a simulated card from a NORVALE_VOLUMES list removes it
 * from what VolumeOfPath and ListVolumes report.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Files.h"
#include "platform/SimulatedVolumes.h"
#include "platform/VolumeEject.h"
#include "platform/Volumes.h"
#include "tests/TestSupport.h"

using namespace platform;

namespace {

// Only a drive letter followed by a colon and a slash or backslash maps to "\\.\X:", with the
// letter's case kept. A bare "E:", a subfolder, a share, a digit or an empty root gives "".
TEST(VolumeEjectWindows, DevicesOfDriveRootsOnly) {
    struct Case {
        const char* root;
        const char* device;
    } cases[] = {{"E:\\", "\\\\.\\E:"}, {"e:/", "\\\\.\\e:"}, {"E:", ""}, {"E:\\NAVI\\", ""},
                 {"\\\\nas\\share\\", ""}, {"1:\\", ""}, {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(VolumeDevicePath(c.root), c.device) << c.root;
}

// A fixed disk, a share or a drive that is not there is never dismounted: refused before
// the device is even opened.
TEST(VolumeEjectWindows, OnlyARemovableDriveIsEjected) {
    Volume system;
    system.root = "C:\\";
    system.type = DriveType::Fixed;
    EXPECT_FALSE(EjectVolume(system));
    Volume share;
    share.root = "\\\\nas\\share\\";
    share.type = DriveType::Removable;
    EXPECT_FALSE(EjectVolume(share));
    Volume absent;
    absent.type = DriveType::Removable;
    // Searches from Y down to E for a letter with no drive behind it and stops at the first one
    // found.
    for (char letter = 'Y'; letter > 'D' && absent.root.empty(); --letter)
        if (!PathExists(std::string(1, letter) + ":\\")) absent.root = std::string(1, letter) + ":\\";
    // If every letter from E to Y is in use, no absent drive can be tested.
    ASSERT_FALSE(absent.root.empty());
    EXPECT_FALSE(EjectVolume(absent));
}

TEST(VolumeEjectWindows, ASimulatedCardLeavesItsList) {
    test::TempDir dir("eject");
    ASSERT_TRUE(CreateFolders(dir / "card"));
    const std::string file = dir / "volumes.json";
    // Two entries: the removable card and a fixed disk, so after the eject exactly one remains.
    test::WriteFile(file, R"({"volumes": [{"root": "card", "filesystem": "FAT32"}, {"root": "disk", "type": "fixed"}]})");
    test::SetEnv("NORVALE_VOLUMES", file.c_str());
    const std::optional<Volume> card = VolumeOfPath(dir / "card");
    ASSERT_TRUE(card);
    EXPECT_TRUE(EjectVolume(*card));
    EXPECT_FALSE(VolumeOfPath(dir / "card"));
    EXPECT_EQ(ListVolumes().size(), 1u);
    // Unsets the variable so that later tests see the real drives again.
    test::SetEnv("NORVALE_VOLUMES", nullptr);
}

}  // namespace

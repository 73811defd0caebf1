/*
 * Tests the Windows volume layer. The real drives must be listed by letter with their types,
 * devices, space and file systems, and paths in any separator or case must find their drive. A
 * NORVALE_VOLUMES list must replace all real drives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/Files.h"
#include "platform/Volumes.h"
#include "tests/TestSupport.h"

using namespace platform;

namespace {

// NORVALE_VOLUMES set for one test, unset again after it.
struct SimulatedVolumes {
    // test::SetEnv with nullptr unsets the variable, so the destructor restores the real drive
    // list.
    explicit SimulatedVolumes(const std::string& file) { test::SetEnv("NORVALE_VOLUMES", file.c_str()); }
    ~SimulatedVolumes() { test::SetEnv("NORVALE_VOLUMES", nullptr); }
    // Copying is deleted so that only one object unsets the variable.
    SimulatedVolumes(const SimulatedVolumes&) = delete;
    SimulatedVolumes& operator=(const SimulatedVolumes&) = delete;
};

}  // namespace

TEST(VolumesWindows, DriveLettersWithTheirTypesSpaceAndFileSystem) {
    const std::vector<Volume> volumes = ListVolumes();
    auto c = std::find_if(volumes.begin(), volumes.end(), [](const Volume& v) { return v.root == "C:\\"; });
    ASSERT_NE(c, volumes.end());
    EXPECT_EQ(c->type, DriveType::Fixed);
    // The device is the letter and colon, without the backslash of the root.
    EXPECT_EQ(c->device, "C:");
    EXPECT_FALSE(c->fileSystem.empty());
    for (const Volume& volume : volumes) {
        // Each root is exactly a letter, a colon and a backslash, such as "C:\".
        EXPECT_EQ(volume.root.size(), 3u) << volume.root;
        EXPECT_EQ(volume.root.substr(1), ":\\") << volume.root;
    }
    const std::optional<VolumeSpace> space = QueryVolumeSpace(*c);
    ASSERT_TRUE(space);
    EXPECT_GT(space->totalBytes, 0u);
    EXPECT_LE(space->freeBytes, space->totalBytes);

    // Paths in either separator and any case find their drive.
    for (const char* path : {"C:\\windows\\system32", "c:/Windows", "C:\\"}) {
        EXPECT_EQ(DriveTypeOf(path), DriveType::Fixed) << path;
        ASSERT_TRUE(VolumeOfPath(path)) << path;
        EXPECT_EQ(VolumeOfPath(path)->root, "C:\\") << path;
    }
}

TEST(VolumesWindows, SimulatedCardsReplaceTheDrives) {
    test::TempDir dir("volumes");
    const std::string card = dir / "card", nested = dir / "card/inner";
    ASSERT_TRUE(CreateFolders(nested));
    const std::string file = dir / "volumes.json";
    // The second root lies inside the first, so the longest-root rule can be checked below.
    ASSERT_TRUE(WriteFileAtomically(file, "{ \"volumes\": [\n"
                                          "  { \"root\": \"card\", \"label\": \"NAVI\", \"filesystem\": \"FAT32\",\n"
                                          "    \"total_bytes\": 7948206080, \"free_bytes\": 7000000000 },\n"
                                          "  { \"root\": \"card/inner\", \"type\": \"fixed\", \"filesystem\": \"NTFS\" } ] }\n"));
    SimulatedVolumes simulated(file);

    const std::vector<Volume> volumes = ListVolumes();
    // Only the two simulated entries are listed; no real drive appears beside them.
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].label, "NAVI");
    EXPECT_EQ(volumes[0].type, DriveType::Removable);
    const std::optional<VolumeSpace> space = QueryVolumeSpace(volumes[0]);
    ASSERT_TRUE(space);
    EXPECT_EQ(space->totalBytes, 7948206080u);
    EXPECT_EQ(space->freeBytes, 7000000000u);
    // Without sizes in the file, the space comes from the drive that holds the folder.
    EXPECT_TRUE(QueryVolumeSpace(volumes[1]));  // the folder's own drive

    // The longest root that holds the path wins; the real drives are gone.
    EXPECT_EQ(DriveTypeOf(card + "/NAVI/map.dat"), DriveType::Removable);
    // The fixed inner root is longer than the card's root, so it wins.
    EXPECT_EQ(DriveTypeOf(nested + "\\x"), DriveType::Fixed);
    // "cardx" only shares the card's prefix and is not inside its root.
    EXPECT_EQ(DriveTypeOf(card + "x"), DriveType::NoRootDir);
    // With a list in force, the real C: drive is no longer known.
    EXPECT_EQ(DriveTypeOf("C:\\windows"), DriveType::NoRootDir);

    // A pulled card: its folder is gone.
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing.
    std::filesystem::remove_all(std::filesystem::u8path(card), ec);
    EXPECT_FALSE(HasMedium(volumes[0]));
    EXPECT_FALSE(QueryVolumeSpace(volumes[0]));
}

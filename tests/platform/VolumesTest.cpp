/*
 * Tests the volume layer on POSIX. Simulated volume lists come from a JSON file named by
 * NORVALE_VOLUMES; the tests cover how those lists are parsed and how they stand in for the mount
 * table in ListVolumes, QueryVolumeSpace, HasMedium and DriveTypeOf. Further tests cover how
 * ejecting rewrites the list, how VolumeContaining picks a root, and how MountTableWatch reports
 * changes. The list is read again at every call, so the tests change volumes simply by rewriting
 * the file.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/MountTableWatch.h"
#include "platform/SimulatedVolumes.h"
#include "platform/VolumeEject.h"
#include "platform/Volumes.h"
#include "tests/TestSupport.h"

using platform::DriveType;
using platform::Volume;

namespace {

// Points NORVALE_VOLUMES at a file for the life of the object.
class SimulatedVolumesEnv {
public:
    // The last argument of 1 makes setenv replace any value set by an earlier test.
    explicit SimulatedVolumesEnv(const std::string& file) { setenv("NORVALE_VOLUMES", file.c_str(), 1); }
    ~SimulatedVolumesEnv() { unsetenv("NORVALE_VOLUMES"); }
    // Copying is deleted so that only one object unsets the variable, and it does so only once.
    SimulatedVolumesEnv(const SimulatedVolumesEnv&) = delete;
    SimulatedVolumesEnv& operator=(const SimulatedVolumesEnv&) = delete;
};

}  // namespace

TEST(SimulatedVolumes, ReadsEntriesWithDefaultsAndSkipsBadOnes) {
    test::TempDir dir;
    test::WriteFile(dir / "volumes.json", R"({ "volumes": [
      { "root": "cards/b", "label": "NAVI", "type": "removable", "filesystem": "FAT32",
        "total_bytes": 7948206080, "free_bytes": 7000000000, "format_command": ["/bin/fmt", "{root}"],
        "device": "/dev/sdz1" },
      { "root": "/data/fixed/", "type": "fixed", "filesystem": "EXT4" },
      { "root": "/net/share", "type": "remote" },
      { "root": "/tmp/a" },
      { "root": "/bad/type", "type": "floppy" },
      { "root": "/bad/size", "total_bytes": -1 },
      { "root": "/bad/command", "format_command": "fmt" },
      { "label": "no root" },
      42
    ] })");
    std::string error;
    // Ten entries are given; bad ones are reported through error and left out.
    std::vector<Volume> volumes = platform::ReadSimulatedVolumes(dir / "volumes.json", &error);
    // Only four entries survive: fixed, remote, "/tmp/a" and the card. The card comes first in the
    // file but is expected last in the result.
    ASSERT_EQ(volumes.size(), 4u);
    EXPECT_EQ(volumes[0].root, "/data/fixed/");
    EXPECT_EQ(volumes[0].type, DriveType::Fixed);
    // Roots get a trailing slash added.
    EXPECT_EQ(volumes[1].root, "/net/share/");
    EXPECT_EQ(volumes[1].type, DriveType::Remote);
    EXPECT_EQ(volumes[2].root, "/tmp/a/");
    // An entry with only a root defaults to removable, has no total size and has an empty device.
    EXPECT_EQ(volumes[2].type, DriveType::Removable);
    EXPECT_FALSE(volumes[2].totalBytes.has_value());
    const Volume& card = volumes[3];
    // A relative root is taken against the folder of the list file.
    EXPECT_EQ(card.root, dir / "cards/b/");
    EXPECT_EQ(card.label, "NAVI");
    EXPECT_EQ(card.fileSystem, "FAT32");
    EXPECT_EQ(card.totalBytes, 7948206080u);
    EXPECT_EQ(card.freeBytes, 7000000000u);
    EXPECT_EQ(card.formatCommand, (std::vector<std::string>{"/bin/fmt", "{root}"}));
    EXPECT_EQ(card.device, "/dev/sdz1");
    EXPECT_TRUE(volumes[2].device.empty());
    EXPECT_TRUE(card.simulated);
    // Skipped entries are counted from 0: entry 4 is the "floppy" type and entry 8 is the bare
    // number 42.
    EXPECT_NE(error.find("volume 4 skipped"), std::string::npos);
    EXPECT_NE(error.find("volume 8 skipped"), std::string::npos);

    // An empty file, text that is not JSON, a top-level array and a "volumes" value that is not an
    // array all give no volumes.
    for (const char* text : {"", "not json", "[]", "{\"volumes\": 3}"}) {
        test::WriteFile(dir / "bad.json", text);
        EXPECT_TRUE(platform::ReadSimulatedVolumes(dir / "bad.json").empty()) << text;
    }
    EXPECT_TRUE(platform::ReadSimulatedVolumes(dir / "missing.json").empty());
}

// Hostile or odd volume lists: deep nesting, a FIFO, a device and a huge file give an
// empty list with a reason, never an exception or a wait.
TEST(SimulatedVolumes, HostileListsGiveNoVolumesAndNeverThrow) {
    test::TempDir dir;
    // Five thousand unclosed brackets at the top level and, in the next file, inside the list, to
    // reach the nesting limit.
    test::WriteFile(dir / "deep.json", std::string(5000, '['));
    test::WriteFile(dir / "deep-inside.json", "{\"volumes\": [" + std::string(5000, '[') + std::string(5000, ']') + "]}");
    // Valid JSON padded past 1 MiB, so that only its size can make it fail.
    test::WriteFile(dir / "huge.json", "{\"volumes\": []}" + std::string((1 << 20) + 1, ' '));
    // A FIFO with no writer, which a plain open for reading would block on.
    ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0644), 0);
    for (const std::string& file : {dir / "deep.json", dir / "deep-inside.json", dir / "huge.json", dir / "fifo.json",
                                   std::string("/dev/zero"), dir.path()}) {
        std::string error;
        std::vector<Volume> volumes;
        EXPECT_NO_THROW(volumes = platform::ReadSimulatedVolumes(file, &error)) << file;
        EXPECT_TRUE(volumes.empty()) << file;
        EXPECT_FALSE(error.empty()) << file;
    }
    // A list that cannot be read still replaces the mount table: ListVolumes gives nothing instead
    // of the real volumes.
    SimulatedVolumesEnv env(dir / "deep.json");
    EXPECT_TRUE(platform::ListVolumes().empty());
}

TEST(Volumes, SimulatedFileReplacesTheMountTableAndIsReadAtEveryCall) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "card1");
    const std::string file = dir / "volumes.json";
    SimulatedVolumesEnv env(file);
    // The file is written after the variable is set, which works because every ListVolumes call
    // reads it again.
    test::WriteFile(file, R"({"volumes": [{"root": "card1", "total_bytes": 8589934592, "free_bytes": 1000}]})");
    std::vector<Volume> volumes = platform::ListVolumes();
    ASSERT_EQ(volumes.size(), 1u);
    // Sizes given in the file are answered as they are, without asking the file system.
    std::optional<platform::VolumeSpace> space = platform::QueryVolumeSpace(volumes[0]);
    ASSERT_TRUE(space);
    EXPECT_EQ(space->totalBytes, 8589934592u);
    EXPECT_EQ(space->freeBytes, 1000u);

    // "Insert" a second card: without sizes it answers its folder's own statvfs.
    std::filesystem::create_directories(dir / "card2");
    // "gone" has no folder behind it and is still listed.
    test::WriteFile(file, R"({"volumes": [{"root": "card1"}, {"root": "card2"}, {"root": "gone"}]})");
    volumes = platform::ListVolumes();
    ASSERT_EQ(volumes.size(), 3u);
    std::optional<platform::FsStatistics> own = platform::StatFileSystem(dir.path());
    ASSERT_TRUE(own);
    space = platform::QueryVolumeSpace(volumes[1]);
    ASSERT_TRUE(space);
    // card2 lies on the same file system as the temporary folder, so its total is that folder's
    // blocks times block size.
    EXPECT_EQ(space->totalBytes, own->blocks * own->blockSize);
    // A root that does not exist is a drive without medium.
    EXPECT_EQ(volumes[2].root, dir / "gone/");
    EXPECT_FALSE(platform::HasMedium(volumes[2]));
    EXPECT_FALSE(platform::QueryVolumeSpace(volumes[2]));
    // The missing root still counts as a removable drive, because the list names it.
    EXPECT_EQ(platform::DriveTypeOf(dir / "gone"), DriveType::Removable);

    // Pulling every card: an empty or missing file lists nothing.
    std::filesystem::remove(file);
    EXPECT_TRUE(platform::ListVolumes().empty());
    // With no list file, a path that was on a card no longer has any root.
    EXPECT_EQ(platform::DriveTypeOf(dir / "card1"), DriveType::NoRootDir);
}

// An ejected simulated card leaves the list as an unmounted card leaves the mount table,
// the other entries as they were, and is listed again once its description is written.
TEST(Volumes, EjectingASimulatedCardTakesItOffTheListUntilItIsDescribedAgain) {
    test::TempDir dir;
    const std::string file = dir / "volumes.json";
    SimulatedVolumesEnv env(file);
    const std::string description =
        R"({"volumes": [{"root": "card", "label": "NAVI", "filesystem": "FAT32"},)"
        R"( {"root": "disk", "type": "fixed", "free_bytes": 1000}, {"root": "/bad", "type": "floppy"}]})";
    test::WriteFile(file, description);
    const std::optional<Volume> card = platform::VolumeOfPath(dir / "card");
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->simulated);
    // Ejecting rewrites the file without the card's entry.
    EXPECT_TRUE(platform::EjectVolume(*card));
    std::string error;
    const std::vector<Volume> left = platform::ReadSimulatedVolumes(file, &error);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].root, dir / "disk/");
    EXPECT_EQ(left[0].freeBytes, 1000u);
    // The "floppy" entry is now at index 1, which shows the rewrite kept the entry it could not
    // parse.
    EXPECT_EQ(error, "volume 1 skipped");  // the entry it cannot read stays in the file
    EXPECT_FALSE(platform::VolumeOfPath(dir / "card"));
    // Ejected twice (or a root the list does not hold): the list stays as it is.
    const std::string after = test::ReadFile(file);
    // A second eject succeeds and leaves the file byte for byte unchanged.
    EXPECT_TRUE(platform::EjectVolume(*card));
    EXPECT_EQ(test::ReadFile(file), after);
    // Inserted again.
    test::WriteFile(file, description);
    EXPECT_TRUE(platform::VolumeOfPath(dir / "card"));
    // A list that cannot be read cannot be changed: no eject.
    test::WriteFile(file, "{ not json");
    // An unreadable list makes the eject fail and is left untouched.
    EXPECT_FALSE(platform::EjectVolume(*card));
    EXPECT_EQ(test::ReadFile(file), "{ not json");
}

TEST(Volumes, VolumeContainingPicksTheLongestWholeRoot) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "media/NAVI/sub");
    std::filesystem::create_directories(dir / "media/NAVIX");
    // "link" points at media/NAVI, so paths through it must resolve to the NAVI root.
    std::filesystem::create_symlink(dir / "media/NAVI", dir / "link");
    auto make = [](const std::string& root, DriveType type) {
        Volume v;
        v.root = root;
        v.type = type;
        v.simulated = true;
        return v;
    };
    // Three nested roots: "/", the media folder and the NAVI card inside it.
    std::vector<Volume> volumes = {make("/", DriveType::Fixed), make(dir / "media/", DriveType::Fixed),
                                   make(dir / "media/NAVI/", DriveType::Removable)};
    struct Case {
        std::string path;
        const char* root;
    } cases[] = {
        {dir / "media/NAVI", "media/NAVI/"},
        {dir / "media/NAVI/", "media/NAVI/"},
        {dir / "media/NAVI/sub/file.txt", "media/NAVI/"},
        {dir / "media/NAVI/../NAVI/sub", "media/NAVI/"},
        {dir / "link/sub", "media/NAVI/"},  // links are followed
        {dir / "media/NAVIX", "media/"},   // a longer name is not inside the root
        {dir / "media", "media/"},
    };
    for (const Case& c : cases) {
        const Volume* v = platform::VolumeContaining(volumes, c.path);
        ASSERT_NE(v, nullptr) << c.path;
        EXPECT_EQ(v->root, dir / c.root) << c.path;
    }
    // A path outside the temporary folder falls through to the "/" root.
    const Volume* top = platform::VolumeContaining(volumes, "/etc");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->root, "/");
    // An empty path is on no volume.
    EXPECT_EQ(platform::VolumeContaining(volumes, ""), nullptr);
    // With only the NAVI root known, its parent folder is on no volume.
    EXPECT_EQ(platform::VolumeContaining({volumes[2]}, dir / "media"), nullptr);
}

// Each write or removal of the file is reported by exactly one Changed call, and a call with no
// change in between reports nothing.
TEST(MountTableWatch, ReportsEachChangeOfASimulatedFileOnce) {
    test::TempDir dir;
    const std::string file = dir / "volumes.json";
    test::WriteFile(file, R"({"volumes": []})");
    platform::MountTableWatch watch(file);
    EXPECT_FALSE(watch.Changed());
    test::WriteFile(file, R"({"volumes": [{"root": "/tmp/x"}]})");
    EXPECT_TRUE(watch.Changed());
    EXPECT_FALSE(watch.Changed());
    std::filesystem::remove(file);
    EXPECT_TRUE(watch.Changed());
}

// The live mount table: mounting a file system somewhere is reported, then nothing more.
TEST(MountTableWatch, ReportsAMountOnTheLiveTable) {
    test::TempDir dir;
    platform::MountTableWatch watch("/proc/self/mountinfo");
    EXPECT_FALSE(watch.Changed());
    // Mounting needs privileges, so without them the test is skipped and not failed.
    if (::mount("none", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "mounting needs privileges this run does not have";
    // The result is taken before unmounting, so the unmount counts as a second, separate change.
    bool changed = watch.Changed();
    ::umount(dir.path().c_str());
    EXPECT_TRUE(changed);
    EXPECT_TRUE(watch.Changed());  // the unmount
    EXPECT_FALSE(watch.Changed());
}

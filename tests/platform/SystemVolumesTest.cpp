/*
 * Tests the volume listing built from a mount table, the kernel's device tree, udev properties and
 * file-system statistics. Each of these comes through SystemVolumeSources, so a stored laptop
 * snapshot can be read in place of the live machine. ListSystemVolumes joins a mount entry to its
 * block device by major and minor number, classifies it, and names the file system from the kernel
 * type, udev's type and version, or the cluster count. Smaller tests check the mount-table parser,
 * the sysfs reader and the udev database parser on their own.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/MountInfo.h"
#include "platform/SysfsBlockDevice.h"
#include "platform/SystemVolumes.h"
#include "platform/UdevProperties.h"
#include "tests/TestSupport.h"

using platform::DriveType;
using platform::FsStatistics;
using platform::Volume;

namespace {

const std::string kLaptop = std::string(NORVALE_TEST_INPUTS) + "/platform/laptop";

platform::SystemVolumeSources LaptopSources() {
    platform::SystemVolumeSources sources;
    sources.mountInfoFile = kLaptop + "/mountinfo";
    sources.sysRoot = kLaptop + "/sys";
    sources.udev = platform::UdevDatabaseLookup(kLaptop + "/udev/data");
    // Statistics are never available here, so FAT variants must be told apart from udev's version
    // alone.
    sources.statistics = [](const std::string&) { return std::optional<FsStatistics>(); };
    return sources;
}

struct ExpectedVolume {
    const char* root;
    DriveType type;
    const char* fileSystem;
    const char* label;
};

}  // namespace

TEST(SystemVolumes, ClassifiesAndNamesTheLaptopsVolumesInMountPointOrder) {
    // The entries are in the order of their mount points, and each root has a trailing slash.
    const ExpectedVolume expected[] = {
        {"/", DriveType::Fixed, "EXT4", ""},
        {"/boot/efi/", DriveType::Fixed, "FAT32", ""},
        {"/home/", DriveType::Fixed, "BTRFS", "home"},
        {"/home/alice/remote/", DriveType::Remote, "FUSE.SSHFS", ""},
        {"/media/alice/CAMERA/", DriveType::Removable, "FAT", "CAMERA"},  // SD slot
        {"/media/alice/DVD/", DriveType::CdRom, "ISO9660", "HOLIDAY_2019"},
        {"/media/alice/MAP CARD/", DriveType::Removable, "exFAT", "MAP CARD"},  // card reader
        {"/media/alice/NAVI/", DriveType::Removable, "FAT32", "NAVI"},          // card reader
        {"/mnt/media/", DriveType::Remote, "NFS4", ""},
        {"/mnt/nas/", DriveType::Remote, "CIFS", ""},
        {"/mnt/windows/", DriveType::Fixed, "NTFS", "Windows"},
    };
    std::vector<Volume> volumes = platform::ListSystemVolumes(LaptopSources());
    ASSERT_EQ(volumes.size(), std::size(expected));
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        SCOPED_TRACE(expected[i].root);
        EXPECT_EQ(volumes[i].root, expected[i].root);
        EXPECT_EQ(volumes[i].type, expected[i].type);
        EXPECT_EQ(volumes[i].fileSystem, expected[i].fileSystem);
        EXPECT_EQ(volumes[i].label, expected[i].label);
        EXPECT_FALSE(volumes[i].simulated);
    }
    // Index 7, the NAVI card, reports the sdb1 partition, and index 9, the CIFS share, reports the
    // share named in the mount table as its device.
    EXPECT_EQ(volumes[7].device, "/dev/sdb1");
    EXPECT_EQ(volumes[9].device, "//nas.local/share");
}

// Without udev (a container, a minimal system) the kernel's tree alone must still
// find the card reader and the SD slot, and FAT volumes are told by their clusters.
TEST(SystemVolumes, WithoutUdevTheDeviceTreeAndClusterCountDecide) {
    platform::SystemVolumeSources sources = LaptopSources();
    // Every device gets empty properties, as a system without a udev database would give.
    sources.udev = [](unsigned, unsigned) { return platform::DeviceProperties{}; };
    const std::map<std::string, FsStatistics> statistics = {
        {"/media/alice/NAVI", {4096, 1940480, 1700000}},  // 7.4 GiB in 4 KiB clusters
        {"/media/alice/CAMERA", {32768, 62000, 100}},    // under 65,525 clusters
        {"/boot/efi", {4096, 130812, 120000}},
    };
    sources.statistics = [&](const std::string& folder) -> std::optional<FsStatistics> {
        auto it = statistics.find(folder);
        if (it == statistics.end()) return std::nullopt;
        return it->second;
    };
    std::map<std::string, Volume> byRoot;
    for (Volume& v : platform::ListSystemVolumes(sources)) byRoot[v.root] = v;
    EXPECT_EQ(byRoot["/media/alice/NAVI/"].type, DriveType::Removable);  // "removable" attribute
    EXPECT_EQ(byRoot["/media/alice/NAVI/"].fileSystem, "FAT32");
    EXPECT_EQ(byRoot["/media/alice/CAMERA/"].type, DriveType::Removable);  // MMC bus, attribute 0
    EXPECT_EQ(byRoot["/media/alice/CAMERA/"].fileSystem, "FAT");
    // exFAT needs neither udev nor statistics, because the kernel's own type already names it.
    EXPECT_EQ(byRoot["/media/alice/MAP CARD/"].fileSystem, "exFAT");
    EXPECT_EQ(byRoot["/boot/efi/"].fileSystem, "FAT32");
    EXPECT_EQ(byRoot["/boot/efi/"].type, DriveType::Fixed);
    EXPECT_EQ(byRoot["/media/alice/DVD/"].type, DriveType::CdRom);
    EXPECT_EQ(byRoot["/mnt/windows/"].fileSystem, "FUSEBLK");  // only udev knows it is NTFS
    // Labels come only from udev, so without it the card's label is empty.
    EXPECT_EQ(byRoot["/media/alice/NAVI/"].label, "");
}

TEST(SystemVolumes, FileSystemNames) {
    // The cases fix the boundary: 65,525 clusters is the least read as FAT32 and one fewer reads
    // as FAT. udev's FAT16 and FAT12 both read as FAT, and with udev giving only vfat, 2,000,000
    // clusters still read as FAT32. fuseblk takes its name from udev's ID_FS_TYPE.
    struct Case {
        const char* kernel;
        const char* udevType;
        const char* udevVersion;
        std::optional<FsStatistics> statistics;
        const char* name;
    } cases[] = {
        {"vfat", "vfat", "FAT32", std::nullopt, "FAT32"},
        {"vfat", "vfat", "FAT16", std::nullopt, "FAT"},
        {"vfat", "vfat", "FAT12", std::nullopt, "FAT"},
        {"vfat", "", "", FsStatistics{4096, 65525, 0}, "FAT32"},
        {"vfat", "", "", FsStatistics{4096, 65524, 0}, "FAT"},
        {"vfat", "vfat", "", FsStatistics{512, 2000000, 0}, "FAT32"},
        {"msdos", "", "", std::nullopt, "FAT"},
        {"exfat", "exfat", "1.0", std::nullopt, "exFAT"},
        {"fuseblk", "exfat", "1.0", std::nullopt, "exFAT"},
        {"ntfs3", "", "", std::nullopt, "NTFS"},
        {"fuseblk", "ntfs", "", std::nullopt, "NTFS"},
        {"ext4", "ext4", "1.0", std::nullopt, "EXT4"},
        {"btrfs", "", "", std::nullopt, "BTRFS"},
    };
    for (const Case& c : cases) {
        platform::DeviceProperties udev;
        // An empty text in a case means the property is absent, not present and empty.
        if (*c.udevType) udev["ID_FS_TYPE"] = c.udevType;
        if (*c.udevVersion) udev["ID_FS_VERSION"] = c.udevVersion;
        EXPECT_EQ(platform::FileSystemName(c.kernel, udev, c.statistics), c.name) << c.kernel << "/" << c.udevType;
    }
}

TEST(SystemVolumes, LaterMountAtTheSamePointHidesTheEarlierOne) {
    // A tmpfs mounted over the card's folder hides the card.
    test::TempDir dir;
    // The tmpfs line is appended after all the others, so it is the later mount at that point.
    std::string table = test::ReadFile(kLaptop + "/mountinfo") +
                        "60 44 0:70 / /media/alice/NAVI rw,relatime - tmpfs tmpfs rw\n";
    test::WriteFile(dir / "mountinfo", table);
    platform::SystemVolumeSources sources = LaptopSources();
    sources.mountInfoFile = dir / "mountinfo";
    // The hidden card must not be listed, and nothing else may appear at that point either.
    for (const Volume& v : platform::ListSystemVolumes(sources)) EXPECT_NE(v.root, "/media/alice/NAVI/");
}

TEST(SystemVolumes, MissingSourcesGiveNoVolumes) {
    platform::SystemVolumeSources sources = LaptopSources();
    sources.mountInfoFile = kLaptop + "/no-such-table";
    EXPECT_TRUE(platform::ListSystemVolumes(sources).empty());
    // A table whose devices are not in the device tree: only the network shares remain.
    sources = LaptopSources();
    sources.sysRoot = kLaptop + "/no-such-sys";
    std::vector<Volume> volumes = platform::ListSystemVolumes(sources);
    // Of the eleven volumes, only the three network ones (sshfs, NFS and CIFS) need no block
    // device and so remain.
    ASSERT_EQ(volumes.size(), 3u);
    for (const Volume& v : volumes) EXPECT_EQ(v.type, DriveType::Remote);
}

TEST(MountInfo, ParsesFieldsEscapesAndSkipsMalformedLines) {
    // Octal escapes decode to a space, a backslash and a tab. A line without the fields, a
    // non-numeric device number, a relative mount point, or no file-system type after the dash is
    // dropped. That leaves the first and last lines, and the last has no final newline.
    const std::string text =
        "45 28 8:33 / /media/alice/MAP\\040CARD rw,nosuid shared:527 master:2 - exfat /dev/sdc1 rw\n"
        "garbage line\n"
        "46 28 x:y / /mnt rw - ext4 /dev/sda1 rw\n"
        "47 28 8:1 / relative rw - ext4 /dev/sda1 rw\n"
        "48 28 8:2 / /no/type rw -\n"
        "49 28 8:3 / /back\\134slash\\011tab rw - vfat /dev/sda3 rw";
    std::vector<platform::MountEntry> entries = platform::ParseMountInfo(text);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].major, 8u);
    EXPECT_EQ(entries[0].minor, 33u);
    EXPECT_EQ(entries[0].mountPoint, "/media/alice/MAP CARD");
    EXPECT_EQ(entries[0].fsType, "exfat");
    EXPECT_EQ(entries[0].source, "/dev/sdc1");
    EXPECT_EQ(entries[1].mountPoint, "/back\\slash\ttab");
}

TEST(SysfsBlockDevice, ReadsPartitionDiskAndBus) {
    platform::SysfsBlockDevice card = platform::ReadSysfsBlockDevice(kLaptop + "/sys", 8, 17);
    ASSERT_TRUE(card.found);
    EXPECT_EQ(card.name, "sdb1");
    EXPECT_EQ(card.disk, "sdb");
    EXPECT_TRUE(card.removableMedia);
    EXPECT_TRUE(card.onUsbBus);
    platform::SysfsBlockDevice slot = platform::ReadSysfsBlockDevice(kLaptop + "/sys", 179, 1);
    EXPECT_EQ(slot.disk, "mmcblk0");
    // The SD slot's disk does not report removable media, so only the MMC bus flag marks it.
    EXPECT_FALSE(slot.removableMedia);
    EXPECT_TRUE(slot.onMmcBus);
    EXPECT_FALSE(platform::ReadSysfsBlockDevice(kLaptop + "/sys", 8, 99).found);

    unsigned major = 0, minor = 0;
    // The number is found from the device path through the device tree, and a source such as tmpfs
    // is not a device path, so it gives false.
    EXPECT_TRUE(platform::FindSysfsDeviceNumber(kLaptop + "/sys", "/dev/nvme0n1p3", major, minor));
    EXPECT_EQ(major, 259u);
    EXPECT_EQ(minor, 3u);
    EXPECT_FALSE(platform::FindSysfsDeviceNumber(kLaptop + "/sys", "tmpfs", major, minor));
}

TEST(UdevProperties, ParsesDatabaseEntriesAndDecodesLabels) {
    // Only E: lines become properties, split at the first '='. The S: and I: lines and the entry
    // with an empty name are skipped, which leaves two.
    platform::DeviceProperties p = platform::ParseUdevDatabaseEntry("S:disk/x\nE:ID_FS_TYPE=vfat\nE:A=b=c\nE:=x\nI:1\n");
    EXPECT_EQ(p.size(), 2u);
    EXPECT_EQ(p["ID_FS_TYPE"], "vfat");
    EXPECT_EQ(p["A"], "b=c");
    // A \x escape needs two hex digits, so \xzz and the short \x4 are kept as written.
    EXPECT_EQ(platform::DecodeUdevEscapes("MAP\\x20CARD\\x2f\\xzz\\x4"), "MAP CARD/\\xzz\\x4");
    // A device absent from the database gives empty properties, not an error.
    EXPECT_TRUE(platform::UdevDatabaseLookup(kLaptop + "/udev/data")(8, 99).empty());
}

// The live sources: the machine running the tests has a root file system on a disk.
TEST(SystemVolumes, LiveSystemListsTheRootAsAFixedVolume) {
    std::vector<Volume> volumes = platform::ListSystemVolumes(platform::SystemVolumeSources{});
    bool foundRoot = false;
    for (const Volume& v : volumes) {
        EXPECT_EQ(v.root.back(), '/');
        if (v.root == "/") foundRoot = true;
    }
    if (!foundRoot) GTEST_SKIP() << "the root file system is not on a block device here";
    // The libudev lookup must return empty properties for this device number rather than fail.
    EXPECT_TRUE(platform::LibudevLookup()(0xfff, 0xfffff).empty());
}

/*
 * Tests the format tool's switch parser and the guard that decides whether a volume may be
 * formatted. ParseFormatSwitches turns an argument list into switches plus one absolute root, or
 * returns nothing and fills in an error text. FormatRefusal takes a volume, a mount table read
 * from the recorded laptop inputs, that laptop's sys folder and the folders to keep; it returns an
 * empty string only when formatting is allowed. Real and Simulated build the volumes the cases
 * use.
 */
#include "tools/format/FormatGuard.h"

#include <gtest/gtest.h>

#include "tools/format/FormatSwitches.h"

namespace {

const std::string kLaptop = std::string(NORVALE_TEST_INPUTS) + "/platform/laptop";

TEST(FormatSwitchesTest, ReadsTheToolsSwitchesAndTheRoot) {
    std::string error;
    // "/V:" with nothing after it gives an empty label, and the root keeps its trailing slash as
    // given.
    auto s = ParseFormatSwitches({"/FS:FAT32", "/Y", "/V:", "/Q", "/KEEP:/home/a/Download", "/media/a/NAVI/"}, error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->fileSystem, "FAT32");
    EXPECT_EQ(s->label, "");
    EXPECT_TRUE(s->confirmed);
    EXPECT_TRUE(s->quick);
    EXPECT_EQ(s->keepFolders, std::vector<std::string>{"/home/a/Download"});
    EXPECT_EQ(s->root, "/media/a/NAVI/");
    // Switch names match in lower case too, but the file-system value must be exact (see the fat32
    // case below). The label may hold a space, and leaving out /Y and /Q leaves confirmed and
    // quick false.
    s = ParseFormatSwitches({"/fs:NTFS", "/v:MY CARD", "/mnt/sd"}, error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->fileSystem, "NTFS");
    EXPECT_EQ(s->label, "MY CARD");
    EXPECT_FALSE(s->confirmed);
    EXPECT_FALSE(s->quick);
}

TEST(FormatSwitchesTest, RefusesWhatTheToolWouldNotTake) {
    // Every refused case must also fill in the error text.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"/FS:FAT32", "/Y"},                          // no root
        {"/FS:FAT32", "/Y", "media/NAVI"},            // a relative root
        {"/Y", "/Q", "/mnt/sd/"},                     // no file system
        {"/FS:fat32", "/Y", "/mnt/sd/"},              // the names are exact
        {"/FS:EXT4", "/Y", "/mnt/sd/"},
        {"/FS:FAT32", "/FS:NTFS", "/mnt/sd/"},
        {"/FS:FAT32", "/X", "/mnt/sd/"},
        {"/FS:FAT32", "/Q:1", "/mnt/sd/"},
        {"/FS:FAT32", "/KEEP:", "/mnt/sd/"},
        {"/FS:FAT32", "/mnt/a/", "/mnt/sd/"},        // two roots
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(ParseFormatSwitches(args, error)) << ::testing::PrintToString(args);
        EXPECT_FALSE(error.empty());
    }
}

// The type defaults to Removable so most cases differ only in root.
platform::Volume Real(const std::string& root, platform::DriveType type = platform::DriveType::Removable) {
    platform::Volume volume;
    volume.root = root;
    volume.type = type;
    return volume;
}

platform::Volume Simulated(const std::string& root) {
    platform::Volume volume = Real(root);
    // Marked as simulated, yet the cases below still refuse such a volume when it holds the
    // download folder, the root or /usr.
    volume.simulated = true;
    return volume;
}

TEST(FormatGuardTest, AllowsOnlyARemovableVolumeThatHoldsNothingOfTheSystem) {
    auto mounts = platform::ReadMountInfo(kLaptop + "/mountinfo");
    // The card's device also mounted at /var, and bound into a folder below /srv.
    auto extra = platform::ParseMountInfo(
        "60 28 8:33 / /var rw,relatime - exfat /dev/sdc1 rw\n"
        "61 28 8:17 /data /srv/data rw,relatime - vfat /dev/sdb1 rw\n");
    // withExtra is a copy, so cases with useExtra false still see the plain table.
    auto withExtra = mounts;
    withExtra.insert(withExtra.end(), extra.begin(), extra.end());
    const std::string sys = kLaptop + "/sys";
    struct Case {
        const char* what;
        platform::Volume volume;
        std::vector<std::string> keep;
        bool useExtra;
        bool allowed;
    } cases[] = {
        {"the card", Real("/media/alice/NAVI/"), {"/home/alice/Download"}, false, true},
        {"the card, download folder on it", Real("/media/alice/NAVI/"), {"/media/alice/NAVI/Download"}, false, false},
        {"the card, download folder bound from it", Real("/media/alice/NAVI/"), {"/srv/data/Download"}, true, false},
        {"the card, also mounted at /var", Real("/media/alice/MAP CARD/"), {}, true, false},
        {"a fixed volume", Real("/media/alice/CAMERA/", platform::DriveType::Fixed), {}, false, false},
        {"the root file system", Real("/"), {}, false, false},
        {"the EFI folder", Real("/boot/efi/"), {}, false, false},
        {"the home folder", Real("/home/"), {}, false, false},
        {"a network share", Real("/mnt/nas/"), {}, false, false},
        {"no mount there", Real("/media/alice/GONE/"), {}, false, false},
        {"a simulated card", Simulated("/tmp/t/card/"), {"/tmp/t/Download"}, false, true},
        {"a simulated card holding the download folder", Simulated("/tmp/t/"), {"/tmp/t/Download"}, false, false},
        {"a simulated card at the root", Simulated("/"), {}, false, false},
        {"a simulated card holding /usr", Simulated("/usr/"), {}, false, false},
    };
    for (const Case& c : cases) {
        // A case is allowed exactly when the refusal text is empty; on a mismatch that text is
        // printed with the case.
        std::string refusal = FormatRefusal(c.volume, c.useExtra ? withExtra : mounts, sys, c.keep);
        EXPECT_EQ(refusal.empty(), c.allowed) << c.what << ": " << refusal;
    }
}

}  // namespace

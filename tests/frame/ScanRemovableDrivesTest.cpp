/*
 * Checks the texts built for removable drives and the scan that fills the process-wide drive list
 * and selected drive from a volumes file. The fixture points the scan at a JSON file in a
 * temporary folder, where each card is a folder, and TearDown empties the shared context so later
 * tests start with no drives and no choice.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "frame/AppContext.h"
#include "frame/CopyText.h"
#include "frame/ScanRemovableDrives.h"
#include "tests/TestSupport.h"

// Sizes go through whole mebibytes: 1000000000 bytes is 953 MiB, and 953 / 1024 = 0.93; one byte
// short of a MiB is 0 MiB.
TEST(DriveSizeText, WholeMebibytesThenGigabytes) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {8ull << 30, "8.00 GB"},
        {1000000000ull, "0.93 GB"},  // 953 MiB
        {7948206080ull, "7.40 GB"},
        {(1ull << 20) - 1, "0.00 GB"},
        {0, "0.00 GB"},
        {(4ull << 50) + (1ull << 30), "1.00 GB"},  // the mebibyte count is kept in 32 bits
    };
    // (4 << 50) + (1 << 30) bytes is 2^32 + 1024 MiB, which kept in 32 bits is 1024 MiB, so "1.00
    // GB".
    for (const Case& c : cases) EXPECT_EQ(DriveSizeText(c.bytes), c.text) << c.bytes;
}

TEST(MakeDriveInfo, BuildsTheDisplayText) {
    DriveInfo drive = MakeDriveInfo("/media/alice/NAVI/", "NAVI", 7948206080ull, 7000000000ull);
    // The display text is "root [label] - free / total"; 7000000000 bytes is 6675 MiB, shown as
    // 6.52 GB.
    EXPECT_STREQ(drive.displayText, "/media/alice/NAVI/ [NAVI] - 6.52 GB / 7.40 GB");
    EXPECT_STREQ(drive.totalText, "7.40 GB");
    EXPECT_STREQ(drive.freeText, "6.52 GB");
    EXPECT_EQ(drive.totalBytes, 7948206080ull);
    // Over-long roots and labels are cut, never overrun.
    DriveInfo longOne = MakeDriveInfo("/" + std::string(400, 'r'), std::string(400, 'l'), 1, 1);
    // A 401-character root fills its buffer less the terminator, and the display text is built
    // from the cut root and label.
    EXPECT_EQ(std::strlen(longOne.root), sizeof longOne.root - 1);
    EXPECT_EQ(std::string(longOne.displayText), std::string(longOne.root) + " [" + longOne.label + "] - 0.00 GB / 0.00 GB");
}

namespace {

class DriveScanFixture : public ::testing::Test {
protected:
    void SetUp() override { setenv("NORVALE_VOLUMES", (dir_ / "volumes.json").c_str(), 1); }
    void TearDown() override {
        unsetenv("NORVALE_VOLUMES");
        // The app context outlives each test, so the selected drive and drive list are cleared
        // here.
        GetAppContext()->m_selectedDrive[0] = '\0';
        GetAppContext()->m_drives.Reset();
    }
    // Each card is a folder below the test's folder; "gone" ones are not created.
    void Volumes(const std::string& entries) { test::WriteFile(dir_ / "volumes.json", "{\"volumes\": [" + entries + "]}"); }
    // Returns the folder with a trailing slash, the form in which the scan stores roots.
    std::string Card(const std::string& name) {
        std::filesystem::create_directories(dir_ / name);
        return dir_ / (name + "/");
    }

    test::TempDir dir_;
};

}  // namespace

TEST_F(DriveScanFixture, CountsRemovableDrivesWithAMedium) {
    Card("a");
    Card("b");
    Card("fixed");
    // "gone" has no folder, "fixed" and the "remote" root are not removable, so only "a" and "b"
    // count.
    Volumes(R"({"root": "b", "label": "NAVI", "total_bytes": 8589934592, "free_bytes": 1000000000},
               {"root": "a", "label": "MAP"}, {"root": "gone"},
               {"root": "fixed", "type": "fixed"}, {"root": "/", "type": "remote"})");
    std::vector<std::string> rows;
    int count = ScanRemovableDrives([&](const DriveInfo& d) { rows.push_back(d.displayText); });
    ASSERT_EQ(count, 2);
    ASSERT_EQ(GetAppContext()->m_drives.Count(), 2);
    ASSERT_EQ(rows.size(), 2u);
    // "a" is at index 0 although "b" comes first in the file; "b" shows 8589934592 bytes as 8.00
    // GB and 1000000000 free as 0.93 GB.
    EXPECT_EQ(GetAppContext()->m_drives.Get<DriveInfo>(0)->root, Card("a"));
    EXPECT_EQ(rows[1], Card("b") + " [NAVI] - 0.93 GB / 8.00 GB");
}

TEST_F(DriveScanFixture, SelectedDriveFollowsTheNumberOfDrives) {
    AppContext& context = *GetAppContext();
    const std::string a = Card("a"), b = Card("b");

    Volumes(R"({"root": "a"})");
    EXPECT_EQ(ScanRemovableDrives(), 1);
    EXPECT_EQ(context.m_selectedDrive, a);

    // With two drives the choice stays what it was.
    Volumes(R"({"root": "a"}, {"root": "b"})");
    EXPECT_EQ(ScanRemovableDrives(), 2);
    // With two drives the scan keeps the selection as found, whether "a" or "b".
    EXPECT_EQ(context.m_selectedDrive, a);
    CopyText(context.m_selectedDrive, b);
    EXPECT_EQ(ScanRemovableDrives(), 2);
    EXPECT_EQ(context.m_selectedDrive, b);

    // Pulling every card clears the choice and everything read from the card.
    CopyText(context.m_sdVersion, "HX.1");
    CopyText(context.m_sdSwVersion, "HX.1");
    CopyText(context.m_sdModelCode, "HX");
    std::filesystem::remove_all(dir_ / "a");
    std::filesystem::remove_all(dir_ / "b");
    // No card left: the selection, the values read from the card and the drive list are all
    // cleared.
    EXPECT_EQ(ScanRemovableDrives(), 0);
    EXPECT_STREQ(context.m_selectedDrive, "");
    EXPECT_STREQ(context.m_sdVersion, "");
    EXPECT_STREQ(context.m_sdSwVersion, "");
    EXPECT_STREQ(context.m_sdModelCode, "");
    EXPECT_EQ(context.m_drives.Count(), 0);

    // Another card in place of the first: nothing of the first one stays either.
    Card("a");
    Volumes(R"({"root": "a"})");
    EXPECT_EQ(ScanRemovableDrives(), 1);
    CopyText(context.m_sdModelCode, "HX");
    CopyText(context.m_sdSwVersionText, "HX.1");
    Card("b");
    Volumes(R"({"root": "b"})");
    EXPECT_EQ(ScanRemovableDrives(), 1);
    EXPECT_EQ(context.m_selectedDrive, b);
    // A different sole drive replaces the selection and drops the values read from the earlier
    // card.
    EXPECT_STREQ(context.m_sdModelCode, "");
    EXPECT_STREQ(context.m_sdSwVersionText, "");
}

/*
 * Checks the progress texts: byte sizes with a unit chosen at each power of 1024 and two decimals,
 * paths shortened to a width while keeping the root folder and the whole name, and speed with
 * remaining time.
 */
#include <gtest/gtest.h>

#include "update/ProgressText.h"

// The unit is chosen from the raw size, so 1048575 shows 1024.00KB rather than 1.00MB. GB is the
// largest unit, so 1 TiB shows 1024.00GB.
TEST(ProgressText, FormatSizePicksTheUnitAtEachPowerOf1024) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0Byte"},           {512, "512Byte"},           {1023, "1023Byte"},         {1024, "1.00KB"},
        {1536, "1.50KB"},       {1048575, "1024.00KB"},     {1048576, "1.00MB"},        {1073741823, "1024.00MB"},
        {5ull << 30, "5.00GB"}, {(1ull << 40), "1024.00GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatSize(c.bytes), c.text) << c.bytes;
}

TEST(ProgressText, ShortenPathKeepsRootFoldersStartAndWholeName) {
    const std::string name = "/MODEL_TB";
    // The folder run has 66 - 6 - 9 = 51 characters, making the path exactly 66 long so it comes
    // back unchanged.
    const std::string fits = "/home/" + std::string(66 - 6 - name.size(), 'a') + name;
    ASSERT_EQ(fits.size(), 66u);
    EXPECT_EQ(ShortenPath(fits, 66), fits);

    const std::string longer = "/home/user/.local/share/Norvale/Download/some/deeper/folder/level/MODEL_TB";
    ASSERT_GE(longer.size(), 67u);
    const std::string shortened = ShortenPath(longer, 66);
    EXPECT_EQ(shortened.size(), 66u);
    EXPECT_EQ(shortened.substr(0, 6), "/home/");
    EXPECT_NE(shortened.find("..."), std::string::npos);
    EXPECT_EQ(shortened.substr(shortened.size() - name.size()), name);

    // A name that leaves no room for folders keeps its end only.
    const std::string longName = "/d/" + std::string(70, 'n') + "END";
    const std::string cut = ShortenPath(longName, 66);
    EXPECT_EQ(cut.size(), 66u);
    EXPECT_EQ(cut.substr(0, 4), "/...");
    EXPECT_EQ(cut.substr(cut.size() - 3), "END");
}

TEST(ProgressText, SpeedTextOverASampleWithTheRemainingTime) {
    // 7 MiB in 3.5 s: 2.00 MB/s; 120 MiB still to come: one minute.
    EXPECT_EQ(FormatSpeedText(7ull << 20, 3500, 120ull << 20), "2.00 MB/sec,  1분 0초");
    // 300 KiB in 3 s: 100 KB/s; 100 KiB left: 1 s.
    EXPECT_EQ(FormatSpeedText(300 * 1024, 3000, 100 * 1024), "100.00 KB/sec,  1초");
    // No bytes: no speed, no remaining time.
    EXPECT_EQ(FormatSpeedText(0, 3000, 1000), "0.00 KB/sec,  0초");
    // Once hours show, seconds are dropped: 2 h 5 min 7 s shows only hours and minutes.
    EXPECT_EQ(FormatRemainingTime(2 * 3600 + 5 * 60 + 7), "2시간 5분");
    EXPECT_EQ(FormatRemainingTime(59), "59초");
}

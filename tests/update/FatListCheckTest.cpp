/*
 * Checks the rules that keep an update's file list writable to a FAT32 card, and the sizing of
 * such a card. FindFatListProblem must name the first entry at fault and, for a case clash, the
 * earlier entry it collides with. The card-space helpers must round files up to whole clusters,
 * add folder clusters and both tables, and saturate rather than wrap on huge sizes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/CardSpace.h"
#include "update/FatListCheck.h"

namespace {

// Sets local and server path to the same string and gives every entry the same size, so a case can
// differ in its paths alone.
std::vector<UpdateFileEntry> List(const std::vector<std::string>& paths, std::uint64_t size = 1) {
    std::vector<UpdateFileEntry> files;
    for (const std::string& path : paths) {
        UpdateFileEntry e;
        e.localPath = e.serverPath = path;
        e.size = size;
        files.push_back(e);
    }
    return files;
}

}  // namespace

TEST(FatListCheckTest, FindsTheFirstEntryACardCannotHold) {
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        std::optional<FatListFault> fault;
        const char* path;   // the entry named
        const char* other;  // the entry it clashes with
    } const cases[] = {
        {"a good list", {"/NAVI/VX/map.dat", "NAVI\\VX\\poi.dat", "/QRTZ_Navi.apk", "/지도/데이터.dat"}, {}, "", ""},
        {"the same path twice, both separators", {"/NAVI/a.dat", "NAVI\\a.dat"}, {}, "", ""},
        {"folders in two cases merge", {"/NAVI/a.dat", "/navi/b.dat"}, {}, "", ""},
        {"a colon", {"/NAVI/ok.dat", "/NAVI/a:b.dat"}, FatListFault::ForbiddenChar, "/NAVI/a:b.dat", ""},
        {"a star in a folder", {"/NA*VI/a.dat"}, FatListFault::ForbiddenChar, "/NA*VI/a.dat", ""},
        {"a question mark", {"/a?.dat"}, FatListFault::ForbiddenChar, "/a?.dat", ""},
        {"a quote", {"/a\".dat"}, FatListFault::ForbiddenChar, "/a\".dat", ""},
        {"angle brackets", {"/a<b>.dat"}, FatListFault::ForbiddenChar, "/a<b>.dat", ""},
        {"a bar", {"/a|b"}, FatListFault::ForbiddenChar, "/a|b", ""},
        {"a control character", {"/a\tb"}, FatListFault::ForbiddenChar, "/a\tb", ""},
        {"a trailing dot", {"/NAVI/readme."}, FatListFault::TrailingDotOrSpace, "/NAVI/readme.", ""},
        {"a folder with a trailing space", {"/NAVI /a.dat"}, FatListFault::TrailingDotOrSpace, "/NAVI /a.dat", ""},
        {"a name of 256 characters", {"/" + std::string(256, 'n')}, FatListFault::NameTooLong, "", ""},
        {"two files differing in case", {"/NAVI/Map.dat", "/x", "/navi/MAP.dat"}, FatListFault::CaseClash,
         "/navi/MAP.dat", "/NAVI/Map.dat"},
        {"two files differing in the case of a Latin-1 letter", {"/Ünter.dat", "/ünter.dat"}, FatListFault::CaseClash,
         "/ünter.dat", "/Ünter.dat"},
        {"Korean and a multiplication sign have no case", {"/지도×.dat", "/지도÷.dat"}, {}, "", ""},
        {"a file named as another entry's folder", {"/NAVI/VX/a.dat", "/navi/vx"}, FatListFault::CaseClash,
         "/navi/vx", "/NAVI/VX/a.dat"},
        {"a folder named as an earlier file", {"/NAVI/VX", "/NAVI/VX/a.dat"}, FatListFault::CaseClash,
         "/NAVI/VX/a.dat", "/NAVI/VX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<FatListProblem> problem = FindFatListProblem(List(c.paths));
        ASSERT_EQ(problem.has_value(), c.fault.has_value());
        if (!problem) continue;
        EXPECT_EQ(problem->fault, *c.fault);
        // The name-too-long case leaves path empty, so there only the fault is compared.
        if (*c.path) {
            EXPECT_EQ(problem->path, c.path);
        }
        // Here other is empty except for a case clash, where other holds the earlier entry and
        // path holds the later one.
        EXPECT_EQ(problem->other, c.other);
        const std::string message = FatListProblemMessage(*problem);
        // The message must quote the path; when other is empty, find returns 0 and the second
        // check always passes.
        EXPECT_NE(message.find(problem->path), std::string::npos) << message;
        EXPECT_NE(message.find(c.other), std::string::npos) << message;
    }
}

// 4ull << 30 is 2^32 bytes, one past the largest FAT32 file; the oversize file sits second so the
// named path shows which entry failed.
TEST(FatListCheckTest, AFileOf4GiBIsRefusedAndOneByteLessIsNot) {
    EXPECT_FALSE(FindFatListProblem(List({"/big.dat"}, (4ull << 30) - 1)));
    std::vector<UpdateFileEntry> files = List({"/ok", "/big.dat"});
    files[1].size = 4ull << 30;
    const std::optional<FatListProblem> problem = FindFatListProblem(files);
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->fault, FatListFault::FileTooLarge);
    EXPECT_EQ(problem->path, "/big.dat");
}

// Pairs of capacity and cluster size: exactly 8 GiB still gets 4 KiB while one byte more gets 8
// KiB, so each bound is inclusive.
TEST(CardSpaceTest, TheClusterGrowsWithTheCard) {
    constexpr std::uint64_t GiB = 1ull << 30;
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {
        {64 << 20, 4096}, {8 * GiB, 4096}, {8 * GiB + 1, 8192}, {16 * GiB, 8192}, {32 * GiB, 16384}, {64 * GiB, 32768}};
    for (const auto& [capacity, cluster] : cases) EXPECT_EQ(Fat32ClusterSize(capacity), cluster) << capacity;
}

TEST(CardSpaceTest, AFormattedCardMustHoldTheRoundedFilesFoldersAndTables) {
    constexpr std::uint64_t MiB = 1 << 20, GiB = 1ull << 30;
    // 1,000 one-byte files in one folder take 1,000 clusters of 4 KiB, not 1,000 bytes.
    const std::vector<UpdateFileEntry> small = [] {
        std::vector<std::string> paths;
        for (int i = 0; i < 1000; ++i) paths.push_back("/NAVI/f" + std::to_string(i) + ".dat");
        return List(paths);
    }();
    const std::uint64_t needed = Fat32BytesNeeded(small, 1 * GiB);
    // Two tables of 4 bytes per 4 KiB cluster on 1 GiB: 262,144 clusters times 8 bytes is 2 MiB,
    // on top of 1,000 data clusters and two folder clusters.
    EXPECT_GE(needed, 1000 * 4096 + 2 * 4096 + (GiB / 4096) * 8);  // files, two folders, two tables
    EXPECT_LT(needed, 1000 * 4096 + 24 * 4096 + (GiB / 4096) * 8 + 2 * MiB);
    // Enough folder entries (1,000 long names) fill more than one cluster of the folder.
    EXPECT_GT(needed, Fat32BytesNeeded(List({"/NAVI/f.dat"}), 1 * GiB) + 999 * 4096 + 4096);
    struct Case {
        const char* name;
        std::uint64_t fileSize, capacity;
        bool fits;
    } const cases[] = {
        {"half the card", 500 * MiB, 1 * GiB, true},
        {"the whole card", 1 * GiB, 1 * GiB, false},
        {"the card less its tables", 1 * GiB - 2 * MiB, 1 * GiB, false},
        {"the card less a margin", 1 * GiB - 4 * MiB, 1 * GiB, true},
        {"an empty card", 1, 0, false},
    };
    // On 1 GiB the tables take 2 MiB, so the card less 2 MiB still fails once folders and rounding
    // are added, while 4 MiB less fits; zero capacity holds nothing.
    for (const Case& c : cases)
        EXPECT_EQ(FitsOnFormattedCard(List({"/NAVI/map.dat"}, c.fileSize), c.capacity), c.fits) << c.name;
    // Sizes print as binary megabytes with two decimals: 3 MiB shows as 3.00MB.
    const std::string message = CardCapacityMessage(3 * MiB, 2 * MiB);
    EXPECT_NE(message.find("3.00MB"), std::string::npos) << message;
    EXPECT_NE(message.find("2.00MB"), std::string::npos) << message;
    // Sizes that would wrap past 2^64 saturate instead of fitting.
    EXPECT_FALSE(FitsOnFormattedCard(List({"/a", "/b"}, ~0ull - 10), 64 * GiB));
}

// Rows are list, free, deleted and missing bytes: 100 − (40 + 59) leaves 1, the result never drops
// below zero, and the all-ones row needs free plus deleted to saturate.
TEST(CardSpaceTest, TheCleanupCountsWhatItWillDelete) {
    struct Case {
        std::uint64_t list, free, deleted, missing;
    } const cases[] = {
        {100, 100, 0, 0}, {100, 40, 60, 0}, {100, 40, 59, 1}, {100, 0, 0, 100}, {~0ull, ~0ull, ~0ull, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(BytesMissingAfterCleanup(c.list, c.free, c.deleted), c.missing) << c.free;
}

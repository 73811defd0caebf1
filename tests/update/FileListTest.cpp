/*
 * Exercises parsing the server's map and firmware lists into the fixture's file list: which
 * answers and paths are refused, how each present file is judged by size and CRC with a CRC cache
 * kept across Reset, how the install sub-path is dropped from model paths, which list files are
 * written and which card paths are queued for deletion. Later tests cover model folder names and
 * download folders that cannot be used.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/update/UpdateFixture.h"
#include "update/CardPathsToDelete.h"
#include "update/FileCrc.h"
#include "update/ListPaths.h"

namespace {

using test::Element;
using test::ListAnswer;
namespace fs = std::filesystem;

class FileListTest : public test::UpdateDataTest {};

TEST_F(FileListTest, BadAnswersAndPathsAddNothing) {
    ASSERT_TRUE(files_.Reset());
    const std::string longPath(4000, 'p');
    struct Case {
        const char* name;
        std::string answer;
        int added;
    } cases[] = {
        {"not JSON", "<html>not found</html>", 0},
        {"no files", R"({"file":[]})", 0},
        {"files not an array", R"({"files":{"path":"a"}})", 0},
        {"wrong types", ListAnswer({R"({"path":1,"modified_date":1,"size":1,"crc":1})", R"({"path":"a","modified_date":"1","size":1,"crc":1})",
                                    R"({"path":"a","modified_date":1,"size":"1","crc":1})", R"({"path":"a","modified_date":1,"size":1,"crc":[1]})",
                                    R"({"path":"a","modified_date":1,"size":1})", "7", "null"}),
         0},
        {"climbing, absolute and drive paths", ListAnswer({Element("../x", 1, "1"), Element("a/../../x", 1, "1"), Element("//host/x", 1, "1"),
                                                           Element("C:/x", 1, "1"), Element("C:x", 1, "1"), Element(longPath, 1, "1")}),
         0},
        {"one leading separator", ListAnswer({Element("/NAVI/a.dat", 1, "1"), Element("\\\\NAVI\\\\b.dat", 1, "1")}), 2},
    };
    int total = 0;
    for (const Case& c : cases) {
        // The list is not reset between cases, so Parse must return the running entry count when
        // the answer holds a files array, and 0 when it has none.
        total += c.added;
        EXPECT_EQ(files_.Parse(c.answer, true), c.answer.find("\"files\":[") == std::string::npos ? 0 : total) << c.name;
    }
    // Only the two paths with a single leading separator survive; wrong types, climbing, UNC,
    // drive and 4,000-character paths add nothing.
    EXPECT_EQ(files_.Count(), 2);
    // Nothing was written outside the download folder.
    EXPECT_EQ(test::TreeOf(dir_.path()), (std::vector<std::string>{"Download", "Download/MODEL", "Download/MODEL_FileListFirmware.dat",
                                                                  "Download/MODEL_FileListMap.dat"}));
}

TEST_F(FileListTest, EachFileIsJudgedBySizeAndCrc) {
    test::WriteFile(dir_ / "x", "");
    Put("NAVI/good.dat", "good");
    Put("NAVI/badcrc.dat", "bad!");
    Put("NAVI/short.dat", "sh");
    Put("NAVI/nocrc.dat", "any content");
    Put("NAVI/text.dat", "12ab");
    const std::string good = std::to_string(test::ZlibCrc("good"));
    ASSERT_TRUE(files_.Reset());
    const std::uint64_t readBefore = FileCrcBytesRead();
    // The second entry repeats the first file with a leading slash and a quoted CRC, so it should
    // take the cached CRC instead of rereading.
    files_.Parse(ListAnswer({Element("NAVI/good.dat", 4, good), Element("/NAVI/good.dat", 4, "\"" + good + "\""),
                             Element("NAVI/badcrc.dat", 4, good), Element("NAVI/short.dat", 4, good),
                             Element("NAVI/nocrc.dat", 11, "0"), Element("NAVI/nocrc.dat", 11, "\"\""),
                             Element("NAVI/text.dat", 4, "\"12ab\""), Element("NAVI/missing.dat", 100, "5")}),
                 true);
    // A size or CRC mismatch or a missing file needs download; a server CRC of 0, given as 0 or as
    // an empty string, passes a present file of matching size; the quoted 12ab yields 12 from its
    // leading digits.
    struct Expect {
        int needsDownload;
        std::uint32_t serverCrc;
    } expected[] = {{0, test::ZlibCrc("good")}, {0, test::ZlibCrc("good")}, {1, test::ZlibCrc("good")}, {1, test::ZlibCrc("good")},
                    {0, 0}, {0, 0}, {1, 12}, {1, 5}};
    ASSERT_EQ(files_.Count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(files_.Entry(i).needsDownload, expected[i].needsDownload) << i;
        EXPECT_EQ(files_.Entry(i).serverCrc, expected[i].serverCrc) << i;
        EXPECT_EQ(files_.Entry(i).isMap, 1);
    }
    EXPECT_EQ(files_.Entry(1).serverPath, "/NAVI/good.dat");
    // Converts Unix seconds to 100-nanosecond ticks since 1601; 11644473600 is the seconds between
    // the two epochs.
    EXPECT_EQ(files_.Entry(0).modifiedTime, (1707868800ULL + 11644473600ULL) * 10000000ULL);
    EXPECT_EQ(files_.DownloadCount(), 4);
    EXPECT_EQ(files_.m_completeCount, 4);
    EXPECT_EQ(files_.m_totalBytes, 4u + 4 + 4 + 4 + 11 + 11 + 4 + 100);
    EXPECT_EQ(files_.m_completeBytes, 4u + 4 + 11 + 11);
    EXPECT_EQ(files_.m_downloadBytes, 4u + 4 + 4 + 100);
    // Each failing present file counts at its size on disk: 4 for badcrc, 2 for short, 4 for text.
    EXPECT_EQ(files_.m_partialBytes, 4u + 2 + 4);  // present files that did not pass
    // Each present file was read once; the second entry of the same file came from the cache.
    EXPECT_EQ(FileCrcBytesRead() - readBefore, 4u + 4 + 2 + 11 + 4);
}

// The card's install sub-path is left out of the model directory's paths by one rule, so
// the check of present files finds a file where the download put it.
TEST(ListPathsTest, TheInstallSubPathIsLeftOutOfModelPaths) {
    // Rows are path, sub-path and result: the sub-path, with either separator, is stripped only as
    // a whole leading folder with more path after it, so /NAVIGATION and a bare /NAVI stay, and an
    // overlong sub-path changes nothing.
    const struct {
        const char* path;
        std::string subPath;
        const char* relative;
    } cases[] = {
        {"/NAVI/VX/a.dat", "", "/NAVI/VX/a.dat"},
        {"/NAVI/VX/a.dat", "\\NAVI", "/VX/a.dat"},
        {"/NAVI/VX/a.dat", "/NAVI", "/VX/a.dat"},
        {"/DATA/x.dat", "\\NAVI", "/DATA/x.dat"},
        {"/NAVIGATION/x.dat", "\\NAVI", "/NAVIGATION/x.dat"},
        {"/NAVI", "\\NAVI", "/NAVI"},
        {"/NAVI/VX/a.dat", "\\NAVI" + std::string(40, 'x'), "/NAVI/VX/a.dat"},
    };
    for (const auto& c : cases) EXPECT_EQ(ModelRelativePath(c.path, c.subPath), c.relative) << c.path << " " << c.subPath;
}

TEST_F(FileListTest, AFileBelowTheInstallSubPathIsCheckedWhereTheDownloadPutsIt) {
    Put("VX/a.dat", "good");
    const std::string crc = std::to_string(test::ZlibCrc("good"));
    GetAppContext()->m_naviSubPath = "\\NAVI";
    ASSERT_TRUE(files_.Reset());
    files_.Parse(ListAnswer({Element("/NAVI/VX/a.dat", 4, crc), Element("/NAVI/VX/b.dat", 4, crc)}), true);
    // Cleared before the assertions, since a failing ASSERT_EQ returns at once and would leave the
    // shared context's sub-path set for later tests.
    GetAppContext()->m_naviSubPath.clear();
    ASSERT_EQ(files_.Count(), 2);
    EXPECT_EQ(files_.Entry(0).needsDownload, 0);
    EXPECT_EQ(files_.Entry(1).needsDownload, 1);
}

TEST_F(FileListTest, ListFilesAndCardPaths) {
    ASSERT_TRUE(files_.Reset());
    files_.Parse(ListAnswer({Element("NAVI/VX/a.dat", 1, "0"), Element("/NAVI/b c.dat", 1, "0")}), true);
    // The map list file stores backslash paths, keeps a leading separator and joins entries with
    // newlines, with no trailing one.
    EXPECT_EQ(Metadata("FileListMap.dat"), "NAVI\\VX\\a.dat\n\\NAVI\\b c.dat");
    // Before the firmware list is parsed its file exists and is empty.
    EXPECT_TRUE(fs::exists(download_ + "/MODEL_FileListFirmware.dat"));
    EXPECT_EQ(Metadata("FileListFirmware.dat"), "");
    files_.Parse(ListAnswer({Element("QRTZ_Navi.apk", 1, "0")}), false);
    EXPECT_EQ(Metadata("FileListFirmware.dat"), "QRTZ_Navi.apk");
    EXPECT_EQ(Metadata("FileListMap.dat"), "NAVI\\VX\\a.dat\n\\NAVI\\b c.dat");
    // Firmware entries follow the two map entries, so index 2 is the first firmware entry.
    EXPECT_EQ(files_.Entry(2).isMap, 0);
    // Both lists had entries, so every managed name under the fixture's card root is queued.
    EXPECT_EQ(files_.m_setSDcardPathDel,
              (std::set<std::string>{"/media/u/CARD/DATA", "/media/u/CARD/KAVUPLUS", "/media/u/CARD/KAVUPLUS_M", "/media/u/CARD/NAVI",
                                     "/media/u/CARD/QRTZ_Navi.apk", "/media/u/CARD/swversion", "/media/u/CARD/zr2_6"}));
    // An empty list gives an empty file.
    ASSERT_TRUE(files_.Reset());
    files_.Parse(ListAnswer({}), true);
    EXPECT_EQ(Metadata("FileListMap.dat"), "");
}

// A list the server sends without entries updates nothing of its part: the delete road
// leaves that part's data on the card.
TEST(CardPathsToDeleteTest, AListWithoutEntriesLeavesItsPartOfTheCard) {
    using Paths = std::vector<std::string>;
    using Set = std::set<std::string>;
    // The seven names a full update may delete under root R/; swversion is queued whenever either
    // list has entries.
    const Set all = {"R/DATA", "R/KAVUPLUS", "R/KAVUPLUS_M", "R/NAVI", "R/QRTZ_Navi.apk", "R/swversion", "R/zr2_6"};
    const Paths map = {"\\NAVI\\VX\\a.dat", "NAVI\\b.dat"};
    // In the no-map case the lower-case kavuplus entry still yields R/KAVUPLUS, while OTHER yields
    // nothing.
    const Paths firmware = {"QRTZ_Navi.apk", "\\kavuplus\\lib\\x.so", "zr2_6\\bin\\y", "DATA\\f", "OTHER\\g"};
    const struct {
        const char* name;
        Paths mapPaths, firmwarePaths;
        Set expected;
    } cases[] = {
        {"both lists", map, firmware, all},
        {"both lists, neither reaching every name", {"NAVI\\a"}, {"QRTZ_Navi.apk"}, all},
        {"no map entries", {}, firmware, {"R/DATA", "R/KAVUPLUS", "R/QRTZ_Navi.apk", "R/swversion", "R/zr2_6"}},
        {"no firmware entries", map, {}, {"R/NAVI", "R/swversion"}},
        {"a name and a file of the name", {"NAVI"}, {}, {"R/NAVI", "R/swversion"}},
        {"no entries at all", {}, {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(CardPathsToDelete("R/", c.mapPaths, c.firmwarePaths), c.expected) << c.name;
}

TEST_F(FileListTest, AnEmptyMapListKeepsTheCardsMapFromTheDeleteRoad) {
    ASSERT_TRUE(files_.Reset());
    files_.Parse(ListAnswer({}), true);
    files_.Parse(ListAnswer({Element("QRTZ_Navi.apk", 1, "0")}), false);
    // With no map entries only the firmware entry's name and swversion are queued, so NAVI stays
    // on the card.
    EXPECT_EQ(files_.m_setSDcardPathDel, (std::set<std::string>{"/media/u/CARD/QRTZ_Navi.apk", "/media/u/CARD/swversion"}));
}

TEST_F(FileListTest, UnusableModelFolderNameCreatesNothing) {
    // Empty, dot, dot-dot, separator-holding and root names make Reset fail, Parse add nothing and
    // nothing appear under the test folder.
    for (const char* name : {"", ".", "..", "a/b", "a\\b", "/"}) {
        GetAppContext()->m_fileName = name;
        EXPECT_FALSE(files_.Reset()) << name;
        EXPECT_EQ(files_.Parse(ListAnswer({Element("a", 1, "0")}), true), 0) << name;
        EXPECT_TRUE(test::TreeOf(dir_.path()).empty()) << name;
    }
}

TEST_F(FileListTest, DownloadFolderThatIsAFileOrReadOnly) {
    // A plain file where the download folder belongs: Reset still succeeds and the entry still
    // needs download, while the file keeps its content.
    test::WriteFile(download_, "a file");
    EXPECT_TRUE(files_.Reset());
    EXPECT_EQ(files_.Parse(ListAnswer({Element("NAVI/a", 1, "0")}), true), 1);
    EXPECT_EQ(files_.DownloadCount(), 1);
    EXPECT_EQ(test::ReadFile(download_), "a file");
    fs::remove(download_);

    fs::create_directories(download_);
    // A read-only download folder must not stop parsing either; the mode is restored before the
    // tree is read so the check and cleanup can enter it.
    chmod(download_.c_str(), 0555);
    EXPECT_TRUE(files_.Reset());
    EXPECT_EQ(files_.Parse(ListAnswer({Element("NAVI/a", 1, "0")}), true), 1);
    EXPECT_EQ(files_.DownloadCount(), 1);
    chmod(download_.c_str(), 0755);
    if (geteuid() != 0) {
        EXPECT_TRUE(test::TreeOf(download_).empty());  // root writes anyway
    }
    EXPECT_EQ(test::TreeOf(dir_.path()).front(), "Download");
}

TEST_F(FileListTest, ResetKeepsTheCacheSectionsOfTheSelectedVersions) {
    Put("NAVI/a.dat", "aaaa");
    Put("fw.bin", "ffff");
    ASSERT_TRUE(files_.Reset());
    files_.Parse(ListAnswer({Element("NAVI/a.dat", 4, "0")}), true);
    files_.Parse(ListAnswer({Element("fw.bin", 4, "0")}), false);
    // The saved cache opens with a MAP section giving the map version and entry count, lines ended
    // by CRLF.
    ASSERT_TRUE(cache_.Save());
    EXPECT_EQ(Metadata("crc.dat").substr(0, 27), "[MAP]\r\nVERSION=M.2\r\nCOUNT=1");

    // A new map version: the CRCs of unchanged files stay, and the section takes the new
    // version, so the check of the new list reads nothing.
    CopyText(GetAppContext()->m_newMapVersion, "M.3");
    // Under the new map version Reset keeps one entry per section and relabels the map section
    // M.3, so the reparse reads no bytes yet counts the file complete.
    ASSERT_TRUE(files_.Reset());
    EXPECT_EQ(cache_.Count(true), 1u);
    EXPECT_EQ(cache_.Count(false), 1u);
    EXPECT_EQ(cache_.MapVersion(), "M.3");
    const std::uint64_t readBefore = FileCrcBytesRead();
    files_.Parse(ListAnswer({Element("NAVI/a.dat", 4, "0")}), true);
    EXPECT_EQ(FileCrcBytesRead(), readBefore);
    EXPECT_EQ(files_.m_completeCount, 1);
    // A broken cache file: both sections start empty with the selected versions.
    test::WriteFile(download_ + "/MODEL_crc.dat", "[MAP]\r\nVERSION=M.3\r\nCOUNT=3\r\n");
    // The written cache claims three map entries but holds none, and Reset must then start both
    // sections empty under the selected versions.
    ASSERT_TRUE(files_.Reset());
    EXPECT_EQ(cache_.MapVersion(), "M.3");
    EXPECT_EQ(cache_.FirmwareVersion(), "F.2");
    EXPECT_EQ(cache_.Count(true) + cache_.Count(false), 0u);
}

}  // namespace

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <string>

#include "platform/FileScan.h"
#include "tests/TestSupport.h"
#include "update/CCachedCRCChecker.h"
#include "update/FileCrc.h"

namespace {

std::uint32_t ZlibCrc(const std::string& text) {
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

class CrcCacheTest : public ::testing::Test {
protected:
    CrcCacheTest() : dir_("norvale-crccache") {
        base_ = dir_ / "MODEL";
        file_ = dir_ / "MODEL_crc.dat";
        cache_.SetCacheFile(file_);
        cache_.SetBaseFolder(base_);
    }
    // A file below the model directory with its content; returns its full path.
    std::string Make(const std::string& relative, const std::string& content) {
        test::WriteFile(base_ + "/" + relative, content);
        return base_ + "/" + relative;
    }
    // The cache file from lines, each ended by `ending`.
    void WriteCache(std::initializer_list<std::string> lines, const std::string& ending = "\r\n") {
        std::string text;
        for (const std::string& line : lines) text += line + ending;
        test::WriteFile(file_, text);
    }

    test::TempDir dir_;
    std::string base_, file_;
    CCachedCRCChecker cache_;
};

TEST_F(CrcCacheTest, SavesTheCacheLinesWithTheStampAfterTheCrc) {
    cache_.SetMapVersion("M.1");
    cache_.SetFirmwareVersion("F.1");
    cache_.Put(base_ + "/NAVI/b.dat", 7, true, platform::FileStamp{10, 1700000000123456789});
    cache_.Put(base_ + "/NAVI/a b.dat", 4294967295u, true, std::nullopt);
    cache_.Put(base_ + "/KAVUPLUS/lib.so", 0, false, platform::FileStamp{0, -5});
    ASSERT_TRUE(cache_.Save());
    EXPECT_FALSE(cache_.IsDirty());
    EXPECT_EQ(test::ReadFile(file_),
              "[MAP]\r\nVERSION=M.1\r\nCOUNT=2\r\n"
              "FILE_1=\\NAVI\\a b.dat|4294967295\r\n"
              "FILE_2=\\NAVI\\b.dat|7|10|1700000000123456789\r\n"
              "[FIRMWARE]\r\nVERSION=F.1\r\nCOUNT=1\r\n"
              "FILE_1=\\KAVUPLUS\\lib.so|0|0|-5\r\n");
    // Written through a temporary file that is gone afterwards.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);

    CCachedCRCChecker again;
    again.SetCacheFile(file_);
    again.SetBaseFolder(base_);
    EXPECT_TRUE(again.Load());
    EXPECT_TRUE(again.IsDirty());  // a load always counts as a change
    EXPECT_EQ(again.MapVersion(), "M.1");
    EXPECT_EQ(again.Cached(base_ + "/NAVI/a b.dat", true).value_or(0), 4294967295u);
    EXPECT_EQ(again.Cached(base_ + "/KAVUPLUS/lib.so", false).value_or(1), 0u);
}

TEST_F(CrcCacheTest, MalformedFilesAreReadAsFarAsTheyGo) {
    const std::string longLine = "FILE_2=\\" + std::string(1100, 'x') + "|5";
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string ending;
        bool valid;
        std::size_t map, firmware;
    } cases[] = {
        {"whole, CR LF", {"[MAP]", "VERSION=M", "COUNT=1", "FILE_1=\\a|1", "[FIRMWARE]", "VERSION=F", "COUNT=0"}, "\r\n", true, 1, 0},
        {"whole, LF", {"[MAP]", "VERSION=M", "COUNT=1", "FILE_1=\\a|1", "[FIRMWARE]", "VERSION=F", "COUNT=0"}, "\n", true, 1, 0},
        {"count 3, two files", {"[MAP]", "VERSION=M", "COUNT=3", "FILE_1=\\a|1", "FILE_2=\\b|2", "[FIRMWARE]", "VERSION=F", "COUNT=0"}, "\r\n", false, 2, 0},
        {"cut in the middle", {"[MAP]", "VERSION=M", "COUNT=1", "FILE_1=\\a|1", "FILE_2=\\b|"}, "", false, 1, 0},
        {"no firmware version", {"[MAP]", "VERSION=M", "COUNT=0", "[FIRMWARE]", "COUNT=0"}, "\n", false, 0, 0},
        {"lines before a head, odd lines", {"FILE_1=\\x|1", "junk", "=v", "k=", "[MAP]", "VERSION=M=2", "COUNT=1", "FILE_1=\\a|", "FILE_2=|1", "FILE_3=\\c|12ab", "[OTHER]", "[FIRMWARE]", "VERSION=F", "COUNT=0"}, "\n", true, 1, 0},
        {"line over 1,023 characters", {"[MAP]", "VERSION=M", "COUNT=2", "FILE_1=\\a|1", longLine, "[FIRMWARE]", "VERSION=F", "COUNT=0"}, "\r\n", false, 1, 0},
        {"negative count", {"[MAP]", "VERSION=M", "COUNT=-1", "[FIRMWARE]", "VERSION=F", "COUNT=0"}, "\n", false, 0, 0},
        {"binary", {std::string("\x00\xff[MAP]\x01=\x02|", 12), std::string(3000, '\xfe')}, "\n", false, 0, 0},
        {"empty", {}, "", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::string text;
        for (const std::string& line : c.lines) text += line + (c.ending.empty() ? "\r\n" : c.ending);
        if (c.ending.empty() && !text.empty()) text.resize(text.size() - 2);  // cut: no line end at all
        test::WriteFile(file_, text);
        EXPECT_EQ(cache_.Load(), c.valid) << c.name;
        EXPECT_EQ(cache_.Count(true), c.map) << c.name;
        EXPECT_EQ(cache_.Count(false), c.firmware) << c.name;
    }
    // From the odd lines: the value keeps its further "=", and a CRC half with trailing
    // letters stores its leading digits.
    EXPECT_EQ(cache_.MapVersion(), "");  // the last case cleared everything
    WriteCache({"[MAP]", "VERSION=M=2", "COUNT=1", "FILE_3=\\c|12ab", "[FIRMWARE]", "VERSION=F", "COUNT=0"});
    EXPECT_TRUE(cache_.Load());
    EXPECT_EQ(cache_.MapVersion(), "M=2");
    EXPECT_EQ(cache_.Cached(base_ + "/c", true).value_or(0), 12u);
}

TEST_F(CrcCacheTest, MissingFileChangesNothing) {
    cache_.SetMapVersion("keep");
    EXPECT_FALSE(cache_.Load());
    EXPECT_EQ(cache_.MapVersion(), "keep");
    cache_.SetCacheFile("");
    EXPECT_FALSE(cache_.Load());
    EXPECT_TRUE(cache_.Save());  // no file: nothing to do
}

TEST_F(CrcCacheTest, CachedCrcIsTrustedOnlyWhileTheFileIsUnchanged) {
    const std::string path = Make("NAVI/a.dat", "hello");
    std::uint32_t crc = 0;
    const std::uint64_t before = FileCrcBytesRead();
    ASSERT_TRUE(cache_.GetCrc(path, true, crc));
    EXPECT_EQ(crc, ZlibCrc("hello"));
    EXPECT_EQ(FileCrcBytesRead() - before, 5u);
    ASSERT_TRUE(cache_.GetCrc(path, true, crc));
    EXPECT_EQ(FileCrcBytesRead() - before, 5u);  // from the cache
    EXPECT_FALSE(cache_.Cached(path, false));    // the other section knows nothing

    // Same size, other content and time: measured again.
    test::WriteFile(path, "HELLO");
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    ASSERT_TRUE(cache_.GetCrc(path, true, crc));
    EXPECT_EQ(crc, ZlibCrc("HELLO"));

    // An entry from a file written without stamps is measured once, then trusted.
    ASSERT_TRUE(cache_.Save());
    WriteCache({"[MAP]", "VERSION=M", "COUNT=1", "FILE_1=\\NAVI\\a.dat|99", "[FIRMWARE]", "VERSION=F", "COUNT=0"}, "\n");
    ASSERT_TRUE(cache_.Load());
    const std::uint64_t reads = FileCrcBytesRead();
    ASSERT_TRUE(cache_.GetCrc(path, true, crc));
    EXPECT_EQ(crc, ZlibCrc("HELLO"));
    EXPECT_EQ(FileCrcBytesRead() - reads, 5u);
    ASSERT_TRUE(cache_.GetCrc(path, true, crc));
    EXPECT_EQ(FileCrcBytesRead() - reads, 5u);

    EXPECT_FALSE(cache_.GetCrc(base_ + "/missing", true, crc));
    EXPECT_FALSE(cache_.Cached(base_ + "/missing", true));
}

// A file's CRC does not depend on the version it came with: a stamped entry stays valid
// across a version change while its file is unchanged, and the section takes the new
// version, so the next start finds it current and reads nothing again.
TEST_F(CrcCacheTest, ChangedVersionKeepsStampedCrcsAndTakesTheNewVersion) {
    const std::string same = Make("NAVI/same.dat", "same"), changed = Make("NAVI/changed.dat", "old!");
    const std::string firmware = Make("fw.bin", "fw");
    std::uint32_t crc = 0;
    cache_.SetMapVersion("M1");
    cache_.SetFirmwareVersion("F1");
    for (const std::string& path : {same, changed}) ASSERT_TRUE(cache_.GetCrc(path, true, crc));
    ASSERT_TRUE(cache_.GetCrc(firmware, false, crc));
    cache_.Put(base_ + "/NAVI/unstamped.dat", 5, true, std::nullopt);
    ASSERT_TRUE(cache_.Save());

    ASSERT_TRUE(cache_.Load());
    cache_.DropFirmwareIfChanged("F1");
    cache_.DropMapIfChanged("M2");
    EXPECT_EQ(cache_.MapVersion(), "M2");
    EXPECT_EQ(cache_.FirmwareVersion(), "F1");
    EXPECT_EQ(cache_.Count(true), 2u);  // the entry without a stamp could not tell a changed file
    EXPECT_FALSE(cache_.Cached(base_ + "/NAVI/unstamped.dat", true));
    EXPECT_EQ(cache_.Count(false), 1u);

    // The new version replaced one file: only that one is read.
    test::WriteFile(changed, "new!");
    struct timespec times[2] = {{0, UTIME_OMIT}, {2000, 0}};
    utimensat(AT_FDCWD, changed.c_str(), times, 0);
    const std::uint64_t before = FileCrcBytesRead();
    ASSERT_TRUE(cache_.GetCrc(same, true, crc));
    EXPECT_EQ(crc, ZlibCrc("same"));
    ASSERT_TRUE(cache_.GetCrc(changed, true, crc));
    EXPECT_EQ(crc, ZlibCrc("new!"));
    EXPECT_EQ(FileCrcBytesRead() - before, 4u);
    ASSERT_TRUE(cache_.Save());
    EXPECT_NE(test::ReadFile(file_).find("[MAP]\r\nVERSION=M2\r\nCOUNT=2\r\n"), std::string::npos);

    // Saved with the new version, the next start drops nothing; the comparison is exact.
    ASSERT_TRUE(cache_.Load());
    cache_.DropMapIfChanged("M2");
    EXPECT_EQ(cache_.Count(true), 2u);
    cache_.DropMapIfChanged("M2 ");
    EXPECT_EQ(cache_.MapVersion(), "M2 ");
}

TEST_F(CrcCacheTest, UnwritableFileFailsAndStaysToBeSaved) {
    cache_.SetCacheFile(dir_ / "no-such-folder/MODEL_crc.dat");
    cache_.Put(base_ + "/x", 1, true, std::nullopt);
    EXPECT_FALSE(cache_.Save());
    EXPECT_TRUE(cache_.IsDirty());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "no-such-folder"));
}

}  // namespace

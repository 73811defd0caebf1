/*
 * Tests the file services on Windows, where names must travel as UTF-16 and a card's files can
 * carry the read-only attribute. Small helpers create files and folders through the wide API and
 * set that attribute. The tests then remove trees below a root, make folders with POSIX-style
 * errno results, scan a file three ways and stamp its time, and copy onto a card and read the
 * result back.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/CardWriter.h"
#include "platform/FileScan.h"
#include "platform/Files.h"
#include "platform/FileTree.h"
#include "tests/TestSupport.h"

// The file services' Windows traps: names outside the ANSI code page, the read-only
// attribute a card's files carry, views that must start on 64 KiB.
namespace {

namespace fs = std::filesystem;

const std::string kKorean = "\xEB\x85\xB8\xEB\xA5\xB4";  // two Hangul syllables in UTF-8

// Converts from UTF-8 explicitly, so checks go by the characters and not by the ANSI code page.
fs::path Wide(const std::string& utf8) { return fs::u8path(utf8); }

// Parent folders are made first, because CreateFileW makes only the final file.
void WriteWide(const std::string& utf8, const std::string& content) {
    fs::create_directories(Wide(utf8).parent_path());
    // The wide call puts the name on disk as its characters; CREATE_ALWAYS truncates any existing
    // file.
    HANDLE file = CreateFileW(Wide(utf8).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // A failed assertion here ends only this helper; the calling test goes on.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
}

void MakeReadOnly(const std::string& utf8) {
    // ORs the flag into the current attributes, so the other attributes stay as they were; this
    // works for folders and files alike.
    SetFileAttributesW(Wide(utf8).c_str(), GetFileAttributesW(Wide(utf8).c_str()) | FILE_ATTRIBUTE_READONLY);
}

std::string Pattern(std::size_t size) {
    std::string text(size, '\0');
    std::uint32_t x = 2463534242u;
    // One xorshift step per byte from a fixed seed gives content that repeats from run to run but
    // has no period, so a block that is lost, doubled or out of order changes the compared string.
    for (char& c : text) c = static_cast<char>(x ^= x << 13, x ^= x >> 17, x ^= x << 5);
    return text;
}

TEST(FileTreeWindows, RemovesReadOnlyFilesAndFoldersWithKoreanNames) {
    // Korean names are used as the root as well as below it, so the root path also goes through
    // the conversion.
    test::TempDir dir("tree");
    const std::string root = dir / kKorean;
    WriteWide(root + "/M/" + kKorean + "/a.dat", "a");
    WriteWide(root + "/M/DATA/b.dat", "b");
    WriteWide(root + "/M/c.dat", "c");
    MakeReadOnly(root + "/M/" + kKorean + "/a.dat");
    MakeReadOnly(root + "/M/" + kKorean);
    MakeReadOnly(root + "/M/c.dat");

    // Removal::File refuses a folder instead of removing it.
    EXPECT_FALSE(platform::RemoveBelow(root, "M/DATA", platform::Removal::File));  // a folder is no file
    // A backslash is accepted as a separator in the relative path.
    EXPECT_TRUE(platform::RemoveBelow(root, "M\\c.dat", platform::Removal::File));
    EXPECT_FALSE(fs::exists(Wide(root + "/M/c.dat")));
    EXPECT_TRUE(platform::RemoveBelow(root, "M/" + kKorean, platform::Removal::Tree));
    EXPECT_FALSE(fs::exists(Wide(root + "/M/" + kKorean)));
    // A missing target counts as removed, so removal can be repeated.
    EXPECT_TRUE(platform::RemoveBelow(root, "M/" + kKorean, platform::Removal::Tree));  // already gone
    // This holds even when a parent folder on the way is missing.
    EXPECT_TRUE(platform::RemoveBelow(root, "M/gone/x.dat", platform::Removal::File));
    // Contents empties M, including the read-only c.dat, and keeps M itself.
    EXPECT_TRUE(platform::RemoveBelow(root, "M", platform::Removal::Contents));
    EXPECT_TRUE(fs::is_directory(Wide(root + "/M")));
    EXPECT_TRUE(fs::is_empty(Wide(root + "/M")));
    // A missing root is an error, unlike a missing target below it.
    EXPECT_FALSE(platform::RemoveBelow(dir / "missing", "M", platform::Removal::Tree));
    // Empty, absolute, parent-escaping, doubled-separator and dot-component paths are all refused
    // before anything is touched.
    for (const char* bad : {"", "/M", "../x", "M//x", "M/./x"})
        EXPECT_FALSE(platform::RemoveBelow(root, bad, platform::Removal::Tree)) << bad;
}

TEST(FileTreeWindows, MakesFoldersWithTheReasonsLinuxGives) {
    test::TempDir dir("tree");
    WriteWide(dir / "file", "x");
    const struct {
        std::string relative;
        bool made;
        int error;
    } cases[] = {
        {kKorean + "/NAVI\\VX", true, 0}, {"A//B/./C/", true, 0}, {"", true, 0},
        {"file/x", false, ENOTDIR},      {"../x", false, EINVAL}, {"/x", false, EINVAL},
    };
    for (const auto& c : cases) {
        // Cleared on every case, so a value left by an earlier call cannot satisfy the check.
        errno = 0;
        EXPECT_EQ(platform::CreateFoldersBelow(dir.path(), c.relative), c.made) << c.relative;
        if (c.made) {
            EXPECT_TRUE(fs::is_directory(Wide(dir / c.relative))) << c.relative;
        } else {
            EXPECT_EQ(errno, c.error) << c.relative;
        }
    }
    // A root that is a file is refused.
    EXPECT_FALSE(platform::CreateFoldersBelow(dir / "file", "x"));
    errno = 0;
    EXPECT_FALSE(platform::CreateFoldersBelow(dir / "missing", "x"));
    EXPECT_EQ(errno, ENOENT);
}

TEST(FileScanWindows, ScansKoreanNamesInEveryWayAndStampsThem) {
    test::TempDir dir("scan");
    const std::string path = dir / (kKorean + ".dat");
    // Not a multiple of the 64 KiB a view must start on, nor of a page.
    const std::string content = Pattern((1 << 20) + 4097);
    WriteWide(path, content);
    using Scan = int (*)(const std::string&, std::size_t, const platform::ScanConsumer&);
    // All three readers must hand the consumer every byte exactly once and in order. The content
    // is 1052673 bytes and each call asks for 12288 bytes, so the last piece is short.
    for (const Scan scan : {Scan{platform::ScanFileBlocks}, Scan{platform::ScanFileViews}, Scan{platform::ScanFileUntilEnd}}) {
        std::string seen;
        EXPECT_EQ(scan(path, 3 * 4096, [&](const unsigned char* data, std::size_t size) {
                      seen.append(reinterpret_cast<const char*>(data), size);
                  }),
                  0);
        EXPECT_EQ(seen, content);
    }
    // Failures come back as errno-style codes rather than as exceptions.
    EXPECT_EQ(platform::ScanFileBlocks(dir / "missing", 4096, [](auto, auto) {}), ENOENT);
    // A folder has no length to map, so the view reader reports kScanBadLength.
    EXPECT_EQ(platform::ScanFileViews(dir.path(), 4096, [](auto, auto) {}), platform::kScanBadLength);

    const auto stamp = platform::StampOf(path);
    ASSERT_TRUE(stamp);
    // The stamp carries the byte size as well as the time.
    EXPECT_EQ(stamp->size, content.size());
    // 2020-01-01 00:00:00.1234567 UTC: the file keeps 100 ns steps, the stamp counts ns.
    constexpr std::int64_t kWritten = 1577836800123456700;
    ASSERT_TRUE(platform::SetFileTimes(path, kWritten));
    // kWritten is a whole number of 100 ns steps, so the round trip is exact.
    EXPECT_EQ(platform::StampOf(path)->modifiedNs, kWritten);
    // A folder gets no stamp, and neither does a missing path.
    EXPECT_FALSE(platform::StampOf(dir.path()));
    EXPECT_FALSE(platform::StampOf(dir / "missing"));
}

TEST(CardWriterWindows, ReplacesReadOnlyFilesAndReadsKoreanNamesBack) {
    test::TempDir dir("card");
    const std::string card = dir / "card";
    const std::string relative = "NAVI/" + kKorean + "/" + kKorean + ".dat";
    // A stale, read-only copy sits where the new file goes, so Copy must replace it and not fail.
    WriteWide(card + "/" + relative, "old");
    MakeReadOnly(card + "/" + relative);
    // Not a sector multiple: the last read past the cache is a short one.
    const std::string content = Pattern((2 << 20) + 333);
    WriteWide(dir / "src", content);
    platform::CardWriter writer(card);
    ASSERT_TRUE(writer.IsOpen());
    platform::CardCopy copied;
    // Copy writes over the read-only file and reports Copied, with content.size() as the expected
    // size.
    ASSERT_EQ(writer.Copy(dir / "src", relative, nullptr, content.size(), copied), platform::CopyOutcome::Copied);
    EXPECT_TRUE(copied.timesSet);
    EXPECT_TRUE(writer.Flush());
    // FlushFile takes the card-relative path, the same form Copy was given.
    EXPECT_TRUE(writer.FlushFile(relative));
    std::string back;
    // The callback returns true on every chunk, and each chunk is appended, so back must match the
    // source byte for byte.
    EXPECT_TRUE(writer.ReadBack(relative, [&](const void* data, std::size_t size) {
        back.append(static_cast<const char*>(data), size);
        return true;
    }));
    EXPECT_EQ(back, content);
    // A missing file fails ReadBack and FlushFile.
    EXPECT_FALSE(writer.ReadBack("NAVI/missing.dat", [](const void*, std::size_t) { return true; }));
    EXPECT_FALSE(writer.FlushFile("NAVI/missing.dat"));
}

}  // namespace

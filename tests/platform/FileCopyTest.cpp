/*
 * Copies files with CopyFileWithProgress, whose progress routine receives total and done bytes and
 * answers Continue, Stop or Quiet. Files are read back with ReadUncached, whose reader gets the
 * data over several calls and can end the read by returning false. The tests check content at
 * sizes around the block, the number of progress calls, removal of a stopped copy, refusal of
 * destinations that are not plain files, and SyncFolder.
 */
#include "platform/FileCopy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include "tests/FailingMedium.h"
#endif
#include "tests/TestSupport.h"
#include "tests/platform/TestLinks.h"

namespace fs = std::filesystem;
using platform::CopyAnswer;
using platform::CopyFileWithProgress;
using platform::CopyOutcome;

namespace {

// Content that differs at every offset, so a block copied twice or skipped shows.
std::string Pattern(std::size_t size) {
    std::string text(size, '\0');
    std::uint32_t x = 2463534242u;
    // An xorshift state stepped once per byte, the byte being its low eight bits.
    for (char& c : text) c = static_cast<char>(x ^= x << 13, x ^= x >> 17, x ^= x << 5);
    return text;
}

// Records the progress calls and answers `answer` from call number `from` on.
struct ProgressLog {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    CopyAnswer answer = CopyAnswer::Continue;
    std::size_t from = 0;
    // The routine captures this, so the log must outlive the copy. It answers `answer` from the
    // call whose count exceeds from, so from 0 means the first call and from 1 the second.
    platform::CopyProgress Routine() {
        return [this](std::uint64_t total, std::uint64_t done) {
            calls.emplace_back(total, done);
            return calls.size() > from ? answer : CopyAnswer::Continue;
        };
    }
};

std::string ReadBack(const std::string& path, std::size_t* blocks = nullptr) {
    std::string data;
    std::size_t count = 0;
    bool ok = platform::ReadUncached(path, [&](const void* p, std::size_t n) {
        data.append(static_cast<const char*>(p), n);
        ++count;
        return true;
    });
    if (blocks) *blocks = count;
    return ok ? data : std::string("<read failed>");
}

class FileCopyTest : public ::testing::Test {
protected:
    test::TempDir dir{"filecopy"};
};

TEST_F(FileCopyTest, CopiesContentOfEverySizeAndReportsItsEnd) {
    // Sizes around the copy's 4 MiB block: empty, small, exactly one block, one byte more.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4} << 20, (std::size_t{4} << 20) + 1,
                             std::size_t{9} << 20}) {
        SCOPED_TRACE(size);
        const std::string content = Pattern(size);
        test::WriteFile(dir / "src", content);
        ProgressLog log;
        ASSERT_EQ(CopyFileWithProgress(dir / "src", dir / "dst", log.Routine()), CopyOutcome::Copied);
        EXPECT_EQ(test::ReadFile(dir / "dst"), content);
        ASSERT_FALSE(log.calls.empty());
        // The last call reports the whole size as both total and done, even for an empty file.
        EXPECT_EQ(log.calls.back(), std::make_pair(std::uint64_t{size}, std::uint64_t{size}));
        for (std::size_t i = 1; i < log.calls.size(); ++i) EXPECT_GT(log.calls[i].second, log.calls[i - 1].second);
        // One call per started 4 MiB block, and one for an empty file: 0 bytes, 1 byte and 4 MiB
        // give 1 call, 4 MiB plus 1 gives 2, and 9 MiB gives 3.
        EXPECT_EQ(log.calls.size(), size == 0 ? 1u : (size + (4u << 20) - 1) / (4u << 20));
    }
}

TEST_F(FileCopyTest, OverwritesALongerFileWithMode0644) {
    test::WriteFile(dir / "src", "new");
    test::WriteFile(dir / "dst", std::string(100000, 'x'));
#ifndef _WIN32
    ::chmod((dir / "dst").c_str(), 0600);
    ::umask(022);
#endif
    // dst starts at 100000 bytes with mode 0600; the 3-byte copy must cut it down to the new text.
    ASSERT_EQ(CopyFileWithProgress(dir / "src", dir / "dst", nullptr), CopyOutcome::Copied);
    EXPECT_EQ(test::ReadFile(dir / "dst"), "new");
    // Removed so the next copy creates dst itself and its mode comes from the copy, under the
    // umask of 022 set above.
    fs::remove(dir / "dst");
    ASSERT_EQ(CopyFileWithProgress(dir / "src", dir / "dst", nullptr), CopyOutcome::Copied);
#ifndef _WIN32  // Windows files have no mode bits
    struct stat st {};
    ASSERT_EQ(::stat((dir / "dst").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
#endif
}

TEST_F(FileCopyTest, StopEndsTheCopyAndLeavesNoPartialFile) {
    test::WriteFile(dir / "src", Pattern(12 << 20));
    ProgressLog log;
    log.answer = CopyAnswer::Stop;
    // Stop comes at the second call; 12 MiB take three blocks, so the copy ends before its last
    // block and must remove what it wrote.
    log.from = 1;
    EXPECT_EQ(CopyFileWithProgress(dir / "src", dir / "dst", log.Routine()), CopyOutcome::Stopped);
    EXPECT_EQ(log.calls.size(), 2u);
    EXPECT_FALSE(fs::exists(dir / "dst"));
}

TEST_F(FileCopyTest, QuietEndsTheCallsButNotTheCopy) {
    const std::string content = Pattern(12 << 20);
    test::WriteFile(dir / "src", content);
    ProgressLog log;
    log.answer = CopyAnswer::Quiet;
    EXPECT_EQ(CopyFileWithProgress(dir / "src", dir / "dst", log.Routine()), CopyOutcome::Copied);
    // Quiet from the first call: no further calls come, yet all 12 MiB are copied.
    EXPECT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(test::ReadFile(dir / "dst"), content);
}

TEST_F(FileCopyTest, RefusesDestinationsThatAreNotAPlainFile) {
    test::WriteFile(dir / "src", "data");
    test::WriteFile(dir / "target", "keep");
    const bool linked = test::MakeSymlink(dir / "target", dir / "link", false);  // not under Wine
    fs::create_directory(dir / "folder");
    // src as destination means copying a file onto itself; the last check shows the source keeps
    // its content.
    std::vector<std::string> refused = {"folder", "src"};
    if (linked) refused.push_back("link");
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    refused.push_back("fifo");
#endif
    for (const std::string& dst : refused) {
        SCOPED_TRACE(dst);
        EXPECT_EQ(CopyFileWithProgress(dir / "src", dir / dst, nullptr), CopyOutcome::Failed);
    }
    // Neither the link's target nor the source itself was touched.
    EXPECT_EQ(test::ReadFile(dir / "target"), "keep");
    if (linked) {
        EXPECT_TRUE(fs::is_symlink(dir / "link"));
    }
    EXPECT_EQ(test::ReadFile(dir / "src"), "data");
}

TEST_F(FileCopyTest, FailsOnAMissingSourceOrFolder) {
    test::WriteFile(dir / "src", "data");
    EXPECT_EQ(CopyFileWithProgress(dir / "missing", dir / "dst", nullptr), CopyOutcome::Failed);
    EXPECT_EQ(CopyFileWithProgress(dir.path(), dir / "dst", nullptr), CopyOutcome::Failed);
    // A destination in a folder that does not exist fails, and none of these failures leaves a dst
    // behind.
    EXPECT_EQ(CopyFileWithProgress(dir / "src", dir / "gone/dst", nullptr), CopyOutcome::Failed);
    EXPECT_FALSE(fs::exists(dir / "dst"));
}

#ifndef _WIN32
// A medium that fails to store what the cache took: the copy's own flush fails it. (The
// failed file is removed where the medium still allows it; this one turns read-only, so
// that is not checked here.)
TEST_F(FileCopyTest, AFileThatCannotBeStoredFailsItsFlush) {
    test::WriteFile(dir / "src", Pattern(16 << 20));
    test::FailingMedium medium;
    if (!medium.Reason().empty()) GTEST_SKIP() << medium.Reason() << ": no failing flush here";
    // The destination lies on the failing medium, so the copy is Failed even though its writes
    // went into the cache.
    EXPECT_EQ(CopyFileWithProgress(dir / "src", medium.Path() + "/dst", nullptr), CopyOutcome::Failed);
}
#endif

TEST_F(FileCopyTest, ReadsBackWhatIsOnTheDisk) {
    const std::string content = Pattern((3 << 20) + 17);
    test::WriteFile(dir / "file", content);
    std::size_t blocks = 0;
    EXPECT_EQ(ReadBack(dir / "file", &blocks), content);
    // At least four reader calls for about 3 MiB, so the data does not arrive in one piece.
    EXPECT_GE(blocks, 4u);
    test::WriteFile(dir / "empty", "");
    EXPECT_EQ(ReadBack(dir / "empty"), "");
}

TEST_F(FileCopyTest, ReadBackEndsOnErrorsAndWhenTheReaderSaysSo) {
    test::WriteFile(dir / "file", Pattern(3 << 20));
    int calls = 0;
    // The reader returns true on the first call and false on the second; ReadUncached then reports
    // false and makes no third call.
    EXPECT_FALSE(platform::ReadUncached(dir / "file", [&](const void*, std::size_t) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
    fs::create_directory(dir / "folder");
    std::vector<std::string> refused = {"missing", "folder"};
#ifndef _WIN32
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    refused.push_back("fifo");
#endif
    // A missing path, a folder and, on POSIX, a fifo all make ReadUncached return false.
    for (const std::string& path : refused)
        EXPECT_FALSE(platform::ReadUncached(dir / path, [](const void*, std::size_t) { return true; })) << path;
}

TEST_F(FileCopyTest, SyncsFoldersOnly) {
    EXPECT_TRUE(platform::SyncFolder(dir.path()));
    test::WriteFile(dir / "file", "x");
    // SyncFolder refuses a plain file and a missing path.
    EXPECT_FALSE(platform::SyncFolder(dir / "file"));
    EXPECT_FALSE(platform::SyncFolder(dir / "missing"));
}

}  // namespace

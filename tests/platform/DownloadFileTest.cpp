/*
 * Opens download targets through OpenDownloadTarget, which creates a missing file or reopens an
 * existing one without cutting it. It refuses folders, missing parent folders and symbolic links
 * with errno set. FileLength counts bytes still in the stdio buffer, and OpenFile takes UTF-8
 * paths, so the tests name their files in Korean.
 */
#include "platform/DownloadFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/UniqueFile.h"
#include "tests/TestSupport.h"
#include "tests/platform/TestLinks.h"

namespace {

namespace fs = std::filesystem;

// Two Hangul syllables in UTF-8: a name outside every ANSI code page but Korean's.
const std::string kKorean = "\xEB\x85\xB8\xEB\xA5\xB4";

// The whole file at a UTF-8 path.
std::string ReadAll(const std::string& path) {
    // OpenFile may give an empty handle; then the loop never runs and the result is empty.
    platform::UniqueFile file = platform::OpenFile(path.c_str(), "rb");
    std::string content;
    char buffer[256];
    while (file) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        if (got == 0) break;
        content.append(buffer, got);
    }
    return content;
}

class DownloadFileTest : public ::testing::Test {
protected:
    test::TempDir dir{"download"};
};

TEST_F(DownloadFileTest, CreatesAMissingTargetAndKeepsAnExistingOnesContent) {
    const std::string path = dir / (kKorean + ".bin");
    {
        platform::UniqueFile file = platform::OpenDownloadTarget(path);
        ASSERT_TRUE(file) << std::strerror(errno);
        EXPECT_EQ(platform::FileLength(file.get()), 0u);
        ASSERT_EQ(std::fwrite("partial", 1, 7, file.get()), 7u);
        EXPECT_EQ(platform::FileLength(file.get()), 7u);  // the buffered bytes count
        platform::ReleaseReservedSpace(file.get());
    }
    EXPECT_TRUE(fs::is_regular_file(fs::u8path(path)));
    platform::UniqueFile again = platform::OpenDownloadTarget(path);
    ASSERT_TRUE(again);
    // Reopening finds the 7 bytes again, so opening an existing target does not truncate it.
    EXPECT_EQ(platform::FileLength(again.get()), 7u);
    // A resumed download writes on from the end of what is there.
    ASSERT_EQ(std::fseek(again.get(), 0, SEEK_END), 0);
    ASSERT_EQ(std::fwrite(" rest", 1, 5, again.get()), 5u);
    again.reset();
    EXPECT_EQ(ReadAll(path), "partial rest");
}

TEST_F(DownloadFileTest, RefusesAFolderAndALinkWithTheirReasons) {
    fs::create_directory(dir / "folder");
    test::WriteFile(dir / "target", "elsewhere");
    const bool linked = test::MakeSymlink(dir / "target", dir / "link", false);

    // errno is cleared so that only the call below can set EISDIR.
    errno = 0;
    EXPECT_FALSE(platform::OpenDownloadTarget(dir / "folder"));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(platform::OpenDownloadTarget(dir / "missing/file"));
    EXPECT_EQ(errno, ENOENT);
    // The link case is skipped only after the folder and missing-folder checks have run.
    if (!linked) GTEST_SKIP() << "no symbolic links here";
    EXPECT_FALSE(platform::OpenDownloadTarget(dir / "link"));
    EXPECT_EQ(errno, ELOOP);
    // Refusing the link left the file it points to as it was.
    EXPECT_EQ(test::ReadFile(dir / "target"), "elsewhere");
}

TEST_F(DownloadFileTest, OpenFileTakesUtf8Names) {
    const std::string path = dir / (kKorean + ".txt");
    {
        platform::UniqueFile file = platform::OpenFile(path.c_str(), "wb");
        ASSERT_TRUE(file);
        std::fputs("text", file.get());
    }
    EXPECT_TRUE(fs::exists(fs::u8path(path)));
    EXPECT_EQ(ReadAll(path), "text");
}

}  // namespace

/*
 * Checks that the file and folder helpers pass UTF-8 paths to Windows as their characters. It also
 * covers reads and atomic writes, setting the modification time, operations on an open file,
 * removal of temporaries left by ended writers, and where the user data and program folders are.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/UniqueFile.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kKorean = "\xEB\x85\xB8\xEB\xA5\xB4";  // two Hangul syllables in UTF-8

// The path as Windows names it: the test checks what reached the file system.
fs::path Wide(const std::string& utf8) { return fs::u8path(utf8); }

// Each check uses Wide, so a name garbled through the code page would fail to match.
TEST(FilesWindows, Utf8NamesReachTheFileSystemAsTheirCharacters) {
    test::TempDir dir("files");
    const std::string folder = dir / (kKorean + "/sub");
    ASSERT_TRUE(platform::CreateFolders(folder));
    EXPECT_TRUE(fs::is_directory(Wide(folder)));
    EXPECT_TRUE(platform::CreateFolder(folder));  // an existing folder is no error

    const std::string file = folder + "/" + kKorean + ".txt";
    ASSERT_TRUE(platform::WriteFileAtomically(file, "first"));
    // The second atomic write replaces the first, and the read below sees only it.
    ASSERT_TRUE(platform::WriteFileAtomically(file, "second version"));
    EXPECT_TRUE(fs::exists(Wide(file)));
    EXPECT_EQ(platform::ReadWholeFile(file), "second version");
    // Six bytes of "second version" give "second".
    EXPECT_EQ(platform::ReadFileStart(file, 6), "second");
    // 14 is the length of "second version".
    EXPECT_EQ(platform::FileSize(file), 14u);
    EXPECT_TRUE(platform::PathExists(file));

    // A folder still holding a file is not removed.
    EXPECT_FALSE(platform::RemoveEmptyFolder(folder));
    EXPECT_TRUE(platform::RemoveFile(file));
    EXPECT_FALSE(platform::PathExists(file));
    // A missing file reads as nullopt, not as an empty string.
    EXPECT_EQ(platform::ReadWholeFile(file), std::nullopt);
    EXPECT_EQ(platform::FileSize(file), std::nullopt);
    EXPECT_TRUE(platform::RemoveEmptyFolder(folder));
}

TEST(FilesWindows, ReadFileStartRefusesFoldersAndDevices) {
    test::TempDir dir("files");
    EXPECT_EQ(platform::ReadFileStart(dir.path(), 10), std::nullopt);
    // The NUL device opens as a file would, yet is refused.
    EXPECT_EQ(platform::ReadFileStart("NUL", 10), std::nullopt);
    EXPECT_EQ(platform::ReadFileStart(dir / "missing", 10), std::nullopt);
}

TEST(FilesWindows, SetFileTimesSetsTheModificationTime) {
    test::TempDir dir("files");
    test::WriteFile(dir / "a.dat", "x");
    struct Case {
        std::int64_t unixNs, seconds;
    } cases[] = {{1700000000LL * 1000000000 + 123456789, 1700000000}, {315532800LL * 1000000000, 315532800}};
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::SetFileTimes(dir / "a.dat", c.unixNs));
        EXPECT_EQ(test::MtimeSeconds(Wide(dir / "a.dat")), c.seconds);
    }
    EXPECT_FALSE(platform::SetFileTimes(dir / "missing", 0));
}

TEST(FilesWindows, OpenFileOperationsResizeSeekAndSync) {
    test::TempDir dir("files");
    // OpenFile takes a narrow path and an fopen-style mode; "w+b" creates the file and allows
    // reading and writing.
    platform::UniqueFile file = platform::OpenFile((dir / "f.bin").c_str(), "w+b");
    ASSERT_TRUE(file);
    ASSERT_EQ(std::fwrite("abcdef", 1, 6, file.get()), 6u);
    // Cutting "abcdef" to 3 bytes leaves "abc", so offset 1 reads 'b'.
    EXPECT_TRUE(platform::ResizeFile(file.get(), 3));
    EXPECT_TRUE(platform::SeekFile(file.get(), 1));
    char c = 0;
    EXPECT_EQ(std::fread(&c, 1, 1, file.get()), 1u);
    EXPECT_EQ(c, 'b');
    EXPECT_TRUE(platform::SyncFile(file.get()));
    // Closing before the read makes sure the written bytes are in the file.
    file.reset();
    EXPECT_EQ(platform::ReadWholeFile(dir / "f.bin"), "abc");
}

TEST(FilesWindows, StaleTemporariesOfEndedWritersAreRemoved) {
    test::TempDir dir("files");
    const std::string settings = dir / "settings.reg";
    // A temporary is named after the target with ".tmp." and its writer's process id.
    const std::string own = settings + ".tmp." + std::to_string(GetCurrentProcessId());
    const std::string ended = settings + ".tmp.999999";  // no process has this id
    test::WriteFile(own, "mine");
    test::WriteFile(ended, "left behind");
    test::WriteFile(settings + ".tmp.notanumber", "other");
    // Only a temporary whose numeric suffix names no running process is removed: the own one
    // stays, and so does one with no number.
    platform::RemoveStaleTemporaries(settings);
    EXPECT_TRUE(fs::exists(own));
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_TRUE(fs::exists(settings + ".tmp.notanumber"));
}

TEST(FoldersWindows, UserFoldersFollowTheEnvironmentAndTheProgramItsOwnFolder) {
    // The test run must set XDG_DATA_HOME, and the data folder is taken from it even on Windows.
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(platform::UserDataFolder(), std::string(data) + "/Norvale");
    // Asking for the folder also creates it.
    EXPECT_TRUE(fs::is_directory(Wide(platform::UserDataFolder())));

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The values are compared as paths, so separators match whichever way they are written.
    EXPECT_EQ(fs::path(Wide(platform::ExecutableFolder())), fs::path(self).parent_path());
}

}  // namespace

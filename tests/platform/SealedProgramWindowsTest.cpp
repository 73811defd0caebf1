/*
 * Checks SealedProgram on Windows. Copy writes its bytes to a file below the user data folder,
 * which the test points at its own folder. That file is held so no one can change it, and
 * MakeExecutable must come before Start. Releasing the program deletes the file and its folder.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Files.h"
#include "platform/SealedProgram.h"
#include "platform/UniqueHandle.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::SealedProgram;

// The user data folder (where the copies go) inside the test's own folder.
class SealedProgramWindowsTest : public ::testing::Test {
protected:
    SealedProgramWindowsTest() {
        // The run's own value is kept, so the destructor can put it back or unset it if there was
        // none.
        if (const char* data = std::getenv("XDG_DATA_HOME")) dataHome_ = data;
        test::SetEnv("XDG_DATA_HOME", fs::path(dir_.path()).make_preferred().string().c_str());
        // Patch.exe is a real program, the child the build names, so Start has something to run.
        fs::copy_file(NORVALE_TEST_CHILD, file_);
    }
    ~SealedProgramWindowsTest() override { test::SetEnv("XDG_DATA_HOME", dataHome_ ? dataHome_->c_str() : nullptr); }

    // The one copy below the data folder.
    fs::path CopyOnDisk() const {
        // Returns the first file of the first folder below Sealed, or an empty path when there is
        // none.
        for (const auto& folder : fs::directory_iterator(dir_ / "Norvale/Sealed"))
            for (const auto& file : fs::directory_iterator(folder.path())) return file.path();
        return {};
    }

    std::optional<std::string> dataHome_;  // the test run's own, given back at the end
    test::TempDir dir_{"sealed"};
    std::string file_ = dir_ / "Patch.exe";
    std::string out_ = dir_ / "out.txt";
};

int WaitFor(pid_t pid) {
    platform::UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
    // Waits up to 30 s; a process that cannot be opened, or is still running, gives -1.
    if (!process.valid() || WaitForSingleObject(process.get(), 30000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    return GetExitCodeProcess(process.get(), &code) ? static_cast<int>(code) : -1;
}

TEST_F(SealedProgramWindowsTest, StartsTheCheckedBytesWhateverHappensToTheDownload) {
    const std::string original = test::ReadFile(file_);
    std::string error;
    // The limit is 64 MiB.
    auto program = SealedProgram::Copy(file_, 64 << 20, error);
    ASSERT_TRUE(program) << error;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(program->Data()), program->Size()), original);

    // The download is replaced after the check: the copy is not.
    test::WriteFile(file_, "MZ not a program");
    fs::remove(file_);
    // Nobody can write, rename or delete the copy while it is held.
    const fs::path copy = CopyOnDisk();
    ASSERT_FALSE(copy.empty());
    // Even a request that shares everything is refused for writing while the program holds the
    // copy.
    platform::UniqueHandle writer(CreateFileW(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                              nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(writer.valid());
    EXPECT_FALSE(DeleteFileW(copy.c_str()));
    EXPECT_FALSE(MoveFileW(copy.c_str(), (copy.wstring() + L".old").c_str()));

    ASSERT_TRUE(program->MakeExecutable());
    // The arguments arrive as a list: blanks and quotes as they are.
    const pid_t pid = program->Start({"Patch.exe", "args", out_, "a b\"c"}, error);
    ASSERT_GT(pid, 0) << error;
    EXPECT_EQ(WaitFor(pid), 0);
    EXPECT_EQ(test::ReadFile(out_), "a b\"c\n");

    // Let go, the copy goes with its folder.
    program.reset();
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(copy.parent_path()));
}

TEST_F(SealedProgramWindowsTest, StartsNothingBeforeItIsMadeExecutable) {
    std::string error;
    auto program = SealedProgram::Copy(file_, 64 << 20, error);
    ASSERT_TRUE(program) << error;
    // Start fails with Permission denied before MakeExecutable.
    EXPECT_EQ(program->Start({"Patch.exe", "args", out_, "early"}, error), -1);
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    // Waits briefly, so a child started by mistake would have time to write before the check.
    Sleep(200);
    EXPECT_FALSE(fs::exists(out_));
}

TEST_F(SealedProgramWindowsTest, RefusesWhatIsNotAFileOfItsSize) {
    fs::create_directory(dir_ / "folder");
    test::WriteFile(dir_ / "big", std::string(1001, 'x'));
    test::WriteFile(dir_ / "fits", std::string(1000, 'x'));
    struct Case {
        const char* name;
        const char* reason;  // empty: copied
    } cases[] = {{"missing", "open"}, {"folder", "not a regular file"}, {"big", "larger than 1000 bytes"}, {"fits", ""}};
    for (const Case& c : cases) {
        std::string error;
        auto program = SealedProgram::Copy(dir_ / c.name, 1000, error);
        EXPECT_EQ(program != nullptr, *c.reason == '\0') << c.name << ": " << error;
        // For "fits" the reason is empty, and an empty string is found in any error.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(SealedProgramWindowsTest, ReplacingLeavesAnEmptyFile) {
    // An existing file is left empty.
    ASSERT_TRUE(platform::ReplaceWithPrivateFile(file_));
    EXPECT_EQ(test::ReadFile(file_), "");
    // A missing path gets a new empty file.
    ASSERT_TRUE(platform::ReplaceWithPrivateFile(dir_ / "new"));
    EXPECT_TRUE(fs::exists(dir_ / "new"));
    // A folder in its place is not removed.
    fs::create_directory(dir_ / "folder");
    EXPECT_FALSE(platform::ReplaceWithPrivateFile(dir_ / "folder"));
}

}  // namespace

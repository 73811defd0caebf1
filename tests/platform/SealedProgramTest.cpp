/*
 * Checks SealedProgram on POSIX. Copy reads a file up to a size limit into memory. Only the copy
 * runs, after MakeExecutable, and Start passes arguments as a list. ReplaceWithPrivateFile leaves
 * an empty file with owner-only access in place of whatever was at a path, without following a
 * link.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/SealedProgram.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::SealedProgram;

// A script that writes its first argument and the number of arguments into `out`.
std::string ArgumentScript(const std::string& out, const std::string& tag) {
    // The output path is quoted in single quotes, so the temporary folder's name is passed as it
    // is; the arguments are quoted in double quotes, so the shell does not expand them again.
    return "#!/bin/sh\nprintf '%s|%s|%s' '" + tag + "' \"$#\" \"$1\" >'" + out + "'\n";
}

int WaitFor(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // 128 stands for a child that did not exit normally, and -1 for a failed wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

class SealedProgramTest : public ::testing::Test {
protected:
    test::TempDir dir_{"norvale-sealed"};
    std::string file_ = dir_ / "Patch.exe";
    std::string out_ = dir_ / "out.txt";
};

TEST_F(SealedProgramTest, RunsTheBytesThatWereCopiedWhateverHappensToTheFileLater) {
    test::WriteFile(file_, ArgumentScript(out_, "checked"));
    std::string error;
    // Up to 1 MiB is read.
    auto program = SealedProgram::Copy(file_, 1 << 20, error);
    ASSERT_TRUE(program) << error;
    const std::string copied(reinterpret_cast<const char*>(program->Data()), program->Size());
    EXPECT_EQ(copied, ArgumentScript(out_, "checked"));

    // The file on disk changes (or goes) after the check: the copy does not.
    test::WriteFile(file_, ArgumentScript(out_, "swapped"));
    // With the file gone, the start below can only run the copy.
    fs::remove(file_);
    ASSERT_TRUE(program->MakeExecutable());
    // The arguments are a list: blanks, quotes and shell characters arrive as they are.
    pid_t pid = program->Start({"Patch.exe", "a b;$(echo no)'\""}, error);
    ASSERT_GT(pid, 0) << error;
    EXPECT_EQ(WaitFor(pid), 0);
    EXPECT_EQ(test::ReadFile(out_), "checked|1|a b;$(echo no)'\"");
}

TEST_F(SealedProgramTest, CannotStartBeforeItIsMadeExecutable) {
    test::WriteFile(file_, ArgumentScript(out_, "early"));
    // The file on disk is executable, but the copy is not until MakeExecutable, so Start fails.
    chmod(file_.c_str(), 0755);
    std::string error;
    auto program = SealedProgram::Copy(file_, 1 << 20, error);
    ASSERT_TRUE(program) << error;
    EXPECT_EQ(program->Start({"Patch.exe"}, error), -1);
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    // Nothing ran, so nothing was written.
    EXPECT_FALSE(fs::exists(out_));
}

TEST_F(SealedProgramTest, RefusesWhatIsNotAPlainFileOfItsSize) {
    test::WriteFile(dir_ / "elsewhere", "#!/bin/sh\n");
    fs::create_symlink(dir_ / "elsewhere", dir_ / "link");
    fs::create_directory(dir_ / "folder");
    test::WriteFile(dir_ / "big", std::string(1001, 'x'));
    test::WriteFile(dir_ / "fits", std::string(1000, 'x'));
    struct Case {
        std::string name;
        bool accepted;
    } cases[] = {{"missing", false}, {"link", false}, {"folder", false}, {"big", false}, {"fits", true}};
    for (const Case& c : cases) {
        std::string error;
        auto program = SealedProgram::Copy(dir_ / c.name, 1000, error);
        EXPECT_EQ(program != nullptr, c.accepted) << c.name << ": " << error;
        if (!c.accepted) {
            // Each refusal gives a reason.
            EXPECT_FALSE(error.empty()) << c.name;
        } else if (program) {
            EXPECT_EQ(program->Size(), 1000u);
        }
    }
}

TEST_F(SealedProgramTest, ReplacingLeavesAnEmptyPrivateFileAndNeverFollowsALink) {
    test::WriteFile(file_, "stale patch");
    // The old mode allows everyone everything, so the check below shows the new file does not keep
    // it.
    chmod(file_.c_str(), 0777);
    ASSERT_TRUE(platform::ReplaceWithPrivateFile(file_));
    struct stat st {};
    // lstat looks at the path itself, so a link left in place would not pass as a regular file.
    ASSERT_EQ(lstat(file_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);

    // A link in its place is removed; what it pointed at stays as it was.
    test::WriteFile(dir_ / "victim", "keep me");
    fs::remove(file_);
    // The link points at a file that must stay untouched.
    fs::create_symlink(dir_ / "victim", file_);
    ASSERT_TRUE(platform::ReplaceWithPrivateFile(file_));
    EXPECT_FALSE(fs::is_symlink(file_));
    EXPECT_EQ(test::ReadFile(dir_ / "victim"), "keep me");

    // A folder in its place cannot be replaced.
    fs::remove(file_);
    // ReplaceWithPrivateFile does not remove a folder.
    fs::create_directory(file_);
    EXPECT_FALSE(platform::ReplaceWithPrivateFile(file_));
}

}  // namespace

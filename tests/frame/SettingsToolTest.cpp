/*
 * Runs the settings command-line tool against a settings file in a temporary folder and checks its
 * exit codes, its output, the file it writes, and that the program's `CRegistry` reads the same
 * value.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "frame/CRegistry.h"
#include "tests/TestSupport.h"

namespace {

class SettingsToolTest : public ::testing::Test {
protected:
    // stderr is dropped, so only the exit code and stdout are compared.
    test::CommandResult Tool(const std::string& args) {
        return test::RunCommand(std::string(NORVALE_BIN_DIR) + "/norvale-settings --file " + file_ + " " + args +
                                " 2>/dev/null");
    }
    test::TempDir dir_;
    // Members start in declaration order, so `dir_` exists before the path is taken from it.
    std::string file_ = dir_ / "settings.reg";
};

TEST_F(SettingsToolTest, SetThenGetAndTheProgramReadsTheSameValue) {
    EXPECT_EQ(Tool("set UPDATE_SERVER_URL 127.0.0.1:8443").exitCode, 0);
    auto got = Tool("get UPDATE_SERVER_URL");
    EXPECT_EQ(got.exitCode, 0);
    EXPECT_EQ(got.output, "127.0.0.1:8443\n");
    EXPECT_NE(test::ReadFile(file_).find("\"UPDATE_SERVER_URL\"=\"127.0.0.1:8443\""), std::string::npos);

    EXPECT_EQ(Tool("set --dword IS_DW_MAP 1").exitCode, 0);
    np_VX::CRegistry reg(file_);
    ASSERT_EQ(reg.OpenForRead(np_VX::HKEY_CURRENT_USER_ROOT, "Software\\Norvale\\Updater\\reserved\\"), 1);
    std::uint32_t flag = 0;
    EXPECT_EQ(reg.ReadDword("IS_DW_MAP", &flag), 1);
    EXPECT_EQ(flag, 1u);
    // `list` prints entries sorted by name, each with its type.
    EXPECT_EQ(Tool("list").output, "IS_DW_MAP (dword) = 1\nUPDATE_SERVER_URL (string) = 127.0.0.1:8443\n");
}

TEST_F(SettingsToolTest, DeleteAndErrors) {
    Tool("set MODE staging");
    EXPECT_EQ(Tool("delete MODE").exitCode, 0);
    EXPECT_EQ(Tool("get MODE").exitCode, 1);
    EXPECT_EQ(Tool("delete MODE").exitCode, 1);
    // Exit 1 covers a missing name and a bad DWORD, including 4294967296, one past the largest
    // 32-bit value.
    EXPECT_EQ(Tool("set --dword SSL notanumber").exitCode, 1);
    EXPECT_EQ(Tool("set --dword SSL 4294967296").exitCode, 1);
    // An unknown command or none at all gives exit 2.
    EXPECT_EQ(Tool("frobnicate").exitCode, 2);
    EXPECT_EQ(Tool("").exitCode, 2);
}

TEST_F(SettingsToolTest, RefusesToOverwriteADamagedFile) {
    test::WriteFile(file_, "not a settings file\n");
    // A file the tool cannot parse makes it fail, and the file text is left as it was.
    EXPECT_EQ(Tool("set MODE staging").exitCode, 1);
    EXPECT_EQ(Tool("list").exitCode, 1);
    EXPECT_EQ(test::ReadFile(file_), "not a settings file\n");
}

// A FIFO at the settings path: the tool reports it at once instead of waiting for a
// writer (the command's own time limit would end a hang with 124).
TEST_F(SettingsToolTest, FifoAtTheSettingsPathIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo(file_.c_str(), 0644), 0);
    // `timeout 60` would end a hang with 124, so exit 1 shows the tool refused without waiting for
    // a writer.
    EXPECT_EQ(test::RunCommand("timeout 60 " + std::string(NORVALE_BIN_DIR) + "/norvale-settings --file " + file_ +
                               " list 2>/dev/null")
                  .exitCode,
              1);
    EXPECT_EQ(test::RunCommand("timeout 60 " + std::string(NORVALE_BIN_DIR) + "/norvale-settings --file " + file_ +
                               " set MODE staging 2>/dev/null")
                  .exitCode,
              1);
    // The FIFO is still at the path, not replaced by a written file.
    EXPECT_EQ(std::filesystem::status(file_).type(), std::filesystem::file_type::fifo);
}

}  // namespace

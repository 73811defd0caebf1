// The built norvale-format program, started for real against simulated volumes.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The real program from the build's bin folder, so exit codes, stdout and stderr are those of the
// process.
const std::string kHelper = std::string(NORVALE_BIN_DIR) + "/norvale-format";

class FormatToolTest : public ::testing::Test {
protected:
    // Every test gets a fresh temporary folder: a card holding two old files and an empty fixed
    // folder. The default volumes file formats the card by deleting its content and leaving one
    // file named formatted.
    FormatToolTest() {
        test::WriteFile(card_ + "/old/map.dat", "old data");
        test::WriteFile(card_ + "/readme.txt", "old");
        fs::create_directories(dir_ / "fixed");
        // A format the way the card sees it: everything on it gone, one mark left.
        Volumes(R"("format_command": ["sh", "-c", "rm -rf \"$1\"* && touch \"$1\"formatted", "sh", "{root}"])");
    }
    // Writes volumes.json with two volumes: a FAT32 one at root (card by default) and a fixed one.
    // Both get command spliced in as raw JSON, so it must be valid object members.
    void Volumes(const std::string& command, const std::string& root = "card") {
        test::WriteFile(dir_ / "volumes.json",
                        "{\"volumes\":[{\"root\":\"" + (dir_ / root) + "\",\"filesystem\":\"FAT32\"," + command +
                            "},{\"root\":\"" + (dir_ / "fixed") + "\",\"type\":\"fixed\"," + command + "}]}");
    }
    test::CommandResult Run(const std::string& args) {
        // NORVALE_VOLUMES points the tool at the file; stderr goes to a file that Errors reads,
        // and the paths are single-quoted for the shell.
        return test::RunCommand("NORVALE_VOLUMES='" + (dir_ / "volumes.json") + "' '" + kHelper + "' " + args +
                                " 2>'" + (dir_ / "stderr") + "'");
    }
    std::string Errors() const { return test::ReadFile(dir_ / "stderr"); }
    // A run of the default command would have removed old/map.dat, so its old content shows
    // nothing was formatted.
    bool CardUntouched() const { return test::ReadFile(card_ + "/old/map.dat") == "old data"; }

    test::TempDir dir_{"formattool"};
    // Members are initialized in declaration order, so dir_ exists before card_ is built from it.
    std::string card_ = dir_ / "card";
};

TEST_F(FormatToolTest, FormatsASimulatedCardWithItsCommandAndPrintsTheRoot) {
    // On success the tool prints the formatted root and a newline, nothing else.
    auto result = Run("/FS:FAT32 /Y /V: /Q /KEEP:'" + (dir_ / "Download") + "' '" + card_ + "/'");
    EXPECT_EQ(result.exitCode, 0) << Errors();
    EXPECT_EQ(result.output, card_ + "/\n");
    EXPECT_FALSE(fs::exists(card_ + "/old"));
    EXPECT_TRUE(fs::exists(card_ + "/formatted"));
}

TEST_F(FormatToolTest, RefusesVolumesItMustNotFormat) {
    struct Case {
        const char* what;
        std::string args;
        int exitCode;
        const char* message;
    } cases[] = {
        {"a fixed volume", "/FS:FAT32 /Y /Q '" + (dir_ / "fixed/") + "'", 3, "not a removable volume"},
        {"the download folder on the card", "/FS:FAT32 /Y /Q /KEEP:'" + card_ + "/Download' '" + card_ + "/'", 3,
         "holds"},
        {"the download folder named through ..", "/FS:FAT32 /Y /Q /KEEP:'" + card_ + "/old/../dl' '" + card_ + "/'", 3,
         "holds"},
        {"a folder that is no volume", "/FS:FAT32 /Y /Q '" + (dir_ / "other/") + "'", 3, "not the root"},
        {"no confirmation", "/FS:FAT32 /Q '" + card_ + "/'", 2, "/Y"},
        {"an unknown switch", "/FS:FAT32 /Y /P:3 '" + card_ + "/'", 2, "unknown switch"},
    };
    for (const Case& c : cases) {
        auto result = Run(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what;
        EXPECT_NE(Errors().find(c.message), std::string::npos) << c.what << ": " << Errors();
        EXPECT_TRUE(result.output.empty()) << c.what;
        EXPECT_TRUE(CardUntouched()) << c.what;
    }
}

TEST_F(FormatToolTest, RefusesASimulatedVolumeThatHoldsTheSystem) {
    // The relative root climbs from dir_ up to /, so the simulated volume is the whole file
    // system; its command is false.
    Volumes(R"("format_command": ["false"])", "../../../../../../../..");
    auto result = Run("/FS:FAT32 /Y /Q /");
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_NE(Errors().find("holds /"), std::string::npos) << Errors();
}

TEST_F(FormatToolTest, ReportsAFailingOrMissingFormatCommand) {
    struct Case {
        const char* what;
        std::string command;
    } cases[] = {
        {"no command", R"("label": "")"},
        {"a command that fails", R"("format_command": ["sh", "-c", "exit 4"])"},
        {"a command that does not exist", R"("format_command": ["/nonexistent/format"])"},
    };
    for (const Case& c : cases) {
        Volumes(c.command);
        auto result = Run("/FS:FAT32 /Y /Q '" + card_ + "/'");
        EXPECT_EQ(result.exitCode, 1) << c.what;
        EXPECT_FALSE(Errors().empty()) << c.what;
        EXPECT_TRUE(CardUntouched()) << c.what;
    }
}

TEST_F(FormatToolTest, PassesTheRootAsOneArgumentWhateverItHolds) {
    // The folder name holds a command substitution and a semicolon. {root} reaches the command as
    // the single argument $1, so the substitution must run neither in dir_ nor in the working
    // folder.
    const std::string odd = "card $(touch pwned); x";
    test::WriteFile((dir_ / odd) + "/file", "x");
    Volumes(R"("format_command": ["sh", "-c", "rm -rf \"$1\"* && touch \"$1\"formatted", "sh", "{root}"])", odd);
    auto result = Run("/FS:FAT32 /Y /Q '" + (dir_ / odd) + "/'");
    EXPECT_EQ(result.exitCode, 0) << Errors();
    EXPECT_TRUE(fs::exists((dir_ / odd) + "/formatted"));
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

}  // namespace

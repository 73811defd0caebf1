/*
 * Tests how the format tool is called, first as pure command-line building and then through
 * RunFormat. RunFormat is run against a temporary card listed in a volumes file and a shell-script
 * helper, both named by environment variables. The helper writes each argument it gets to an args
 * file, so a test can tell whether it started and what it was given. RunFormat must refuse bad
 * roots and file system names before starting anything, and must fail on a nonzero exit, a missing
 * helper, a crash or a timeout.
 */
#include "update/RunFormat.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "frame/AppContext.h"
#include "frame/CopyText.h"
#include "tests/TestSupport.h"

namespace {

// "/V:" is kept even with an empty label, "/Q" appears only for a quick format, and the root
// always comes last.
TEST(FormatCommandLineTest, KeepsTheToolsSwitchesWithTheRootInPlaceOfTheDrive) {
    struct Case {
        const char* root;
        const char* label;
        const char* fileSystem;
        bool quick;
        const char* text;
    } cases[] = {
        {"/media/alice/NAVI/", "", "FAT32", true, "norvale-format /FS:FAT32 /Y /V: /Q /media/alice/NAVI/"},
        {"/media/alice/NAVI/", "CARD", "NTFS", false, "norvale-format /FS:NTFS /Y /V:CARD /media/alice/NAVI/"},
        {"/mnt/sd/", "", "EXFAT", true, "norvale-format /FS:EXFAT /Y /V: /Q /mnt/sd/"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatCommandLine(c.root, c.label, c.fileSystem, c.quick), c.text);
}

// The helper path comes first, and "/KEEP:" with the download folder sits just before the root; it
// is left out when the download folder is empty.
TEST(FormatCommandLineTest, HandsTheDownloadFolderToTheHelperBeforeTheRoot) {
    EXPECT_EQ(FormatArguments("/opt/n/norvale-format", "/mnt/sd/", "", "FAT32", true, "/home/a/Download"),
              (std::vector<std::string>{"/opt/n/norvale-format", "/FS:FAT32", "/Y", "/V:", "/Q",
                                        "/KEEP:/home/a/Download", "/mnt/sd/"}));
    EXPECT_EQ(FormatArguments("h", "/mnt/sd/", "L", "FAT", false, ""),
              (std::vector<std::string>{"h", "/FS:FAT", "/Y", "/V:L", "/mnt/sd/"}));
}

// A simulated card and a stand-in helper that records its arguments and ends as told.
class RunFormatTest : public ::testing::Test {
protected:
    // The card is listed as a removable FAT32 volume and the download folder lies outside it. The
    // default helper exits 0, and TearDown removes all three variables.
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "card");
        test::WriteFile(dir_ / "volumes.json", "{\"volumes\":[{\"root\":\"" + (dir_ / "card") +
                                                   "\",\"filesystem\":\"FAT32\",\"type\":\"removable\"}]}");
        setenv("NORVALE_VOLUMES", (dir_ / "volumes.json").c_str(), 1);
        setenv("NORVALE_FORMAT_HELPER", (dir_ / "helper").c_str(), 1);
        CopyText(GetAppContext()->m_downloadPath, dir_ / "Download");
        Helper("exit 0");
    }
    void TearDown() override {
        unsetenv("NORVALE_VOLUMES");
        unsetenv("NORVALE_FORMAT_HELPER");
        unsetenv("NORVALE_FORMAT_TIMEOUT");
    }
    void Helper(const std::string& body) {
        // The script writes each argument on its own line to args and then runs the given body;
        // chmod makes it executable.
        test::WriteFile(dir_ / "helper",
                        "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + (dir_ / "args") + "'\n" + body + "\n");
        ::chmod((dir_ / "helper").c_str(), 0755);
    }
    // The args file exists only if the helper actually ran.
    bool Started() const { return std::filesystem::exists(dir_ / "args"); }
    std::string Card() const { return dir_ / "card/"; }

    test::TempDir dir_{"runformat"};
};

TEST_F(RunFormatTest, StartsTheHelperWithTheSwitchesAndAnswersItsExitCode) {
    // Exit code 0 gives true and exit code 3 gives false. The recorded arguments carry the
    // "/KEEP:" download folder ahead of the card root.
    EXPECT_TRUE(RunFormat(Card(), "", "FAT32", true));
    EXPECT_EQ(test::ReadFile(dir_ / "args"), "/FS:FAT32\n/Y\n/V:\n/Q\n/KEEP:" + (dir_ / "Download") + "\n" + Card() + "\n");
    Helper("exit 3");
    EXPECT_FALSE(RunFormat(Card(), "", "FAT32", true));
}

TEST_F(RunFormatTest, RefusesBadArgumentsWithoutStartingAnything) {
    struct Case {
        std::string root;
        const char* fileSystem;
    } cases[] = {
        {Card(), "fat32"}, {Card(), "Fat"}, {Card(), "exFAT"}, {Card(), "VFAT"}, {Card(), ""},
        {"", "FAT32"}, {"card/", "FAT32"}, {dir_ / "elsewhere/", "FAT32"}, {"/", "FAT32"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(RunFormat(c.root, "", c.fileSystem, true)) << c.root << " " << c.fileSystem;
        EXPECT_FALSE(Started()) << c.root << " " << c.fileSystem;
    }
    // The root may be named without its final slash.
    EXPECT_TRUE(RunFormat(dir_ / "card", "", "FAT32", true));
}

TEST_F(RunFormatTest, AMissingHungOrCrashingHelperFails) {
    // A missing helper fails, and so does one killed by signal 9. With NORVALE_FORMAT_TIMEOUT set
    // to 1, a helper that sleeps 600 is given up on and the call fails.
    setenv("NORVALE_FORMAT_HELPER", (dir_ / "missing").c_str(), 1);
    EXPECT_FALSE(RunFormat(Card(), "", "FAT32", true));
    setenv("NORVALE_FORMAT_HELPER", (dir_ / "helper").c_str(), 1);
    Helper("kill -9 $$");
    EXPECT_FALSE(RunFormat(Card(), "", "FAT32", true));
    setenv("NORVALE_FORMAT_TIMEOUT", "1", 1);
    Helper("sleep 600");
    EXPECT_FALSE(RunFormat(Card(), "", "FAT32", true));
}

// With our own helper, found in the build's bin/ folder as it is beside an installed program.
TEST_F(RunFormatTest, OurHelperFormatsTheCardButNeverTheDownloadFolder) {
    // With the helper variable unset, FormatHelperPath finds the program's own helper. That helper
    // runs the volume's format_command, which here removes everything under {root}. With the
    // download folder inside the card the call fails and the downloaded file survives; with it
    // outside, the call succeeds and the card ends up empty.
    unsetenv("NORVALE_FORMAT_HELPER");
    ASSERT_NE(FormatHelperPath().find("norvale-format"), std::string::npos);
    test::WriteFile(dir_ / "volumes.json",
                    "{\"volumes\":[{\"root\":\"" + (dir_ / "card") +
                        "\",\"filesystem\":\"FAT32\",\"format_command\":[\"sh\",\"-c\",\"rm -rf \\\"$1\\\"*\","
                        "\"sh\",\"{root}\"]}]}");
    test::WriteFile(dir_ / "card/Download/MODEL/map.dat", "downloaded");
    CopyText(GetAppContext()->m_downloadPath, dir_ / "card/Download");
    EXPECT_FALSE(RunFormat(Card(), "", "FAT32", true));
    EXPECT_EQ(test::ReadFile(dir_ / "card/Download/MODEL/map.dat"), "downloaded");
    CopyText(GetAppContext()->m_downloadPath, dir_ / "Download");
    EXPECT_TRUE(RunFormat(Card(), "", "FAT32", true));
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "card"));
}

}  // namespace

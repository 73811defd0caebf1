// The format helper's Windows side: its refusals, the system format command it builds,
// and a run against a stand-in for that command (Wine has no format.com).
#include <gtest/gtest.h>

#include <chrono>

#include "platform/ChildProcess.h"
#include "platform/Files.h"
#include "platform/Volumes.h"
#include "tests/TestSupport.h"
#include "tools/format/FormatGuard.h"
#include "tools/format/FormatSwitches.h"
#include "tools/format/FormatVolume.h"

namespace {

platform::Volume Drive(const std::string& root, platform::DriveType type) {
    platform::Volume volume;
    volume.root = root;
    volume.type = type;
    return volume;
}

FormatSwitches Switches(const std::string& fileSystem, const std::string& label, bool quick) {
    FormatSwitches switches;
    switches.fileSystem = fileSystem;
    switches.label = label;
    switches.quick = quick;
    switches.confirmed = true;
    return switches;
}

std::string Joined(const std::vector<std::string>& argv) {
    std::string text;
    for (const std::string& arg : argv) text += (text.empty() ? "" : " ") + arg;
    return text;
}

TEST(FormatWindows, BuildsTheSystemFormatCommandForTheDrive) {
    const platform::Volume card = Drive("E:\\", platform::DriveType::Removable);
    EXPECT_EQ(Joined(FormatToolCommand("format.com", card, Switches("FAT32", "", true))), "format.com /FS:FAT32 /Y /V: /Q E:");
    EXPECT_EQ(Joined(FormatToolCommand("format.com", card, Switches("NTFS", "CARD", false))),
              "format.com /FS:NTFS /Y /V:CARD E:");
}

TEST(FormatWindows, TakesADriveRootAsTheVolume) {
    std::string error;
    for (const char* root : {"E:\\", "e:/", "E:\\NAVI"}) {
        std::optional<FormatSwitches> switches = ParseFormatSwitches({"/FS:FAT32", "/Y", "/V:", "/Q", root}, error);
        ASSERT_TRUE(switches) << root << ": " << error;
        EXPECT_EQ(switches->root, root);
    }
    for (const char* root : {"E:", "NAVI", "/FS:FAT32"})
        EXPECT_FALSE(ParseFormatSwitches({"/FS:FAT32", "/Y", root}, error)) << root;
}

TEST(FormatWindows, RefusesWhatIsNotACardOrHoldsTheSystemOrTheDownloads) {
    test::TempDir dir("formatguard");
    platform::Volume card = Drive(dir / "card/", platform::DriveType::Removable);
    card.simulated = true;
    ASSERT_TRUE(platform::CreateFolders(dir / "card"));
    struct Case {
        platform::Volume volume;
        std::vector<std::string> keep;
        const char* refusal;  // empty: may be formatted
    } cases[] = {
        {Drive("C:\\", platform::DriveType::Fixed), {}, "not a removable volume"},
        {Drive("\\\\nas\\share\\", platform::DriveType::Remote), {}, "not a removable volume"},
        {Drive("C:\\", platform::DriveType::Removable), {}, "holds C:\\"},
        {card, {dir / "card/Download"}, "holds"},
        {card, {dir / "card/old/../Download"}, "holds"},
        {card, {dir / "Download"}, ""},
        {Drive("E:\\", platform::DriveType::Removable), {"C:\\Users\\a\\Download"}, ""},
    };
    for (const Case& c : cases) {
        const std::string refusal = RefusalOf(c.volume, c.keep);
        if (*c.refusal == '\0')
            EXPECT_EQ(refusal, "") << c.volume.root;
        else
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.volume.root << ": " << refusal;
    }
}

TEST(FormatWindows, NamesTheRootInEitherSpellingOnly) {
    const platform::Volume card = Drive("E:\\", platform::DriveType::Removable);
    for (const char* root : {"E:\\", "e:/"}) EXPECT_TRUE(NamesRoot(card, root)) << root;
    for (const char* root : {"E:\\NAVI", "F:\\", ""}) EXPECT_FALSE(NamesRoot(card, root)) << root;
}

// The stand-in takes the arguments format.com would get; its exit code decides.
TEST(FormatWindows, RunsTheFormatCommandAndAnswersItsExitCode) {
    test::TempDir dir("formatrun");
    const std::string log = dir / "args.txt";
    test::SetEnv("NORVALE_FAKE_FORMAT_LOG", log.c_str());
    const platform::Volume card = Drive("E:\\", platform::DriveType::Removable);
    std::string error;
    EXPECT_EQ(FormatDrive(card, Switches("FAT32", "", true), NORVALE_FAKE_FORMAT, error), std::optional<std::string>("E:\\"))
        << error;
    EXPECT_EQ(test::ReadFile(log), "/FS:FAT32\n/Y\n/V:\n/Q\nE:\n");

    test::SetEnv("NORVALE_FAKE_FORMAT_EXIT", "4");
    EXPECT_FALSE(FormatDrive(card, Switches("FAT32", "", true), NORVALE_FAKE_FORMAT, error));
    EXPECT_NE(error.find("ended with 4"), std::string::npos) << error;
    EXPECT_FALSE(FormatDrive(card, Switches("FAT32", "", true), "C:\\nonexistent\\format.com", error));
    EXPECT_NE(error.find("could not be started"), std::string::npos) << error;
    test::SetEnv("NORVALE_FAKE_FORMAT_EXIT", nullptr);
    test::SetEnv("NORVALE_FAKE_FORMAT_LOG", nullptr);
}

// The helper program itself: a simulated card is formatted by its own command (here the
// stand-in); a fixed volume is refused with the refusal's exit code.
TEST(FormatWindows, TheHelperFormatsASimulatedCardAndRefusesAFixedVolume) {
    test::TempDir dir("formattool");
    ASSERT_TRUE(platform::CreateFolders(dir / "card"));
    ASSERT_TRUE(platform::CreateFolders(dir / "fixed"));
    const std::string command = std::string(R"("format_command": [")") + NORVALE_FAKE_FORMAT + R"(", "{root}"])";
    test::WriteFile(dir / "volumes.json", R"({"volumes":[{"root":"card","filesystem":"FAT32",)" + command +
                                              R"(},{"root":"fixed","type":"fixed",)" + command + "}]}");
    test::SetEnv("NORVALE_VOLUMES", (dir / "volumes.json").c_str());
    const std::string log = dir / "args.txt";
    test::SetEnv("NORVALE_FAKE_FORMAT_LOG", log.c_str());
    const std::string card = platform::ListVolumes()[0].root;
    EXPECT_EQ(platform::RunChildProcess({NORVALE_FORMAT_TOOL, "/FS:FAT32", "/Y", "/V:", "/Q", card}, std::chrono::seconds(60)),
              0);
    EXPECT_EQ(test::ReadFile(log), card + "\n");
    EXPECT_EQ(platform::RunChildProcess({NORVALE_FORMAT_TOOL, "/FS:FAT32", "/Y", "/Q", dir / "fixed"}, std::chrono::seconds(60)),
              3);
    test::SetEnv("NORVALE_FAKE_FORMAT_LOG", nullptr);
    test::SetEnv("NORVALE_VOLUMES", nullptr);
}

}  // namespace

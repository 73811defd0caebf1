#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/TestSupport.h"
#include "update/UnfinishedCardUpdate.h"

// The record of a card's update that has not written the card's version files yet.
namespace {

namespace fs = std::filesystem;

class UnfinishedCardUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(card_);
        fs::create_directories(other_);
        setenv("NORVALE_VOLUMES", (dir_ / "volumes.json").c_str(), 1);
        Describe("");
    }
    void TearDown() override {
        ForgetCardUpdate();
        unsetenv("NORVALE_VOLUMES");
    }
    // The two cards; the first with `device` (none: a simulated card known by its folder).
    void Describe(const std::string& device, const std::string& cardRoot = "") {
        const std::string root = cardRoot.empty() ? card_ : cardRoot;
        test::WriteFile(dir_ / "volumes.json",
                        "{ \"volumes\": [ { \"root\": \"" + root + "\", \"type\": \"removable\"" +
                            (device.empty() ? "" : ", \"device\": \"" + device + "\"") + " }, { \"root\": \"" + other_ +
                            "\", \"type\": \"removable\" } ] }");
    }

    test::TempDir dir_{"norvale-unfinished"};
    std::string card_ = dir_ / "card", other_ = dir_ / "other";
};

TEST_F(UnfinishedCardUpdateTest, TheRecordNamesOnlyItsCardUntilItIsForgotten) {
    ASSERT_TRUE(RememberCardUpdate(card_ + "/", "TB", "STD_M12"));
    const auto found = UnfinishedUpdateOf(card_);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->modelCode, "TB");
    EXPECT_EQ(found->submodelCode, "STD_M12");
    EXPECT_FALSE(UnfinishedUpdateOf(other_ + "/").has_value());
    ForgetCardUpdate();
    EXPECT_FALSE(UnfinishedUpdateOf(card_ + "/").has_value());
}

// A card with a device is the same card wherever it is mounted next (a format changes
// its label, and so its mount point).
TEST_F(UnfinishedCardUpdateTest, ACardWithADeviceIsFoundByItAtAnotherMountPoint) {
    Describe("/dev/sdz1");
    ASSERT_TRUE(RememberCardUpdate(card_ + "/", "TB", "STD_M12"));
    const std::string moved = dir_ / "moved";
    fs::create_directories(moved);
    Describe("/dev/sdz1", moved);
    EXPECT_TRUE(UnfinishedUpdateOf(moved + "/").has_value());
    Describe("/dev/sdy1", moved);
    EXPECT_FALSE(UnfinishedUpdateOf(moved + "/").has_value()) << "another card at the same place";
}

TEST_F(UnfinishedCardUpdateTest, AFileThatIsNoRecordOfOursNamesNoCard) {
    for (const char* text : {"", "not json", "[]", "{\"card\": 1, \"model\": \"TB\"}", "{\"model\": \"TB\"}",
                             "{\"card\": \"CARD\", \"model\": \"\"}"}) {
        std::string content = text;
        const std::string identity = card_ + "/";
        if (const auto at = content.find("CARD"); at != std::string::npos) content.replace(at, 4, identity);
        test::WriteFile(UnfinishedCardUpdateFile(), content);
        EXPECT_FALSE(UnfinishedUpdateOf(card_).has_value()) << text;
    }
}

}  // namespace

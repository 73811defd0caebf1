/*
 * Tests ModelListCardCheck, which chooses the card drive from the volumes listed in the JSON file
 * named by NORVALE_VOLUMES. It writes the chosen root to the app context's selected drive and
 * fills its drive list. Each test writes its own list over folders a, b and c of a temporary
 * folder. TearDown removes the variable and empties the selected drive, so the next test starts
 * with no card.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "frame/AppContext.h"
#include "frame/CopyText.h"
#include "selection/CardCheck.h"
#include "selection/CardVersionFiles.h"
#include "tests/TestSupport.h"

namespace {

// Volumes described through NORVALE_VOLUMES: folders a, b, c below a temporary folder.
class CardCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a", "b", "c"}) std::filesystem::create_directories(dir_ / name);
        // The variable names volumes.json before any test writes it; each test's Volumes call
        // creates the file.
        setenv("NORVALE_VOLUMES", (dir_ / "volumes.json").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("NORVALE_VOLUMES");
        GetAppContext()->m_selectedDrive[0] = '\0';
    }
    // "name:type" entries.
    void Volumes(std::initializer_list<const char*> entries) {
        std::string json = R"({"volumes": [)";
        for (const char* entry : entries) {
            std::string e = entry;
            // A comma goes before every entry except the first, and "b:removable" is split at the
            // colon into {"root": "b", "type": "removable"}.
            json += std::string(json.back() == '[' ? "" : ",") + R"({"root": ")" + e.substr(0, e.find(':')) +
                    R"(", "type": ")" + e.substr(e.find(':') + 1) + R"("})";
        }
        test::WriteFile(dir_ / "volumes.json", json + "]}");
    }
    // The trailing slash matches the form in which the selected drive is stored and compared.
    std::string Root(const char* name) const { return dir_ / (std::string(name) + "/"); }
    void Card(const char* name) const { test::WriteFile(SwVersionPath(Root(name)), "TF.1.0.0.0.STD_M"); }
    std::string Selected() const { return GetAppContext()->m_selectedDrive; }

    test::TempDir dir_;
};

}  // namespace

TEST_F(CardCheckTest, TakesTheFirstDriveThatHoldsTheVersionFile) {
    Volumes({"a:removable", "b:removable", "c:removable"});
    Card("b");
    Card("c");
    // Both b and c hold a version file, and b wins because it comes first. All three removable
    // volumes are counted as drives.
    EXPECT_EQ(ModelListCardCheck(), 1);
    EXPECT_EQ(Selected(), Root("b"));
    EXPECT_EQ(GetAppContext()->m_drives.Count(), 3);
}

TEST_F(CardCheckTest, WithoutAVersionFileTheFirstDriveIsTaken) {
    Volumes({"a:removable", "b:removable"});
    // A preset selection of b does not survive: with no version file anywhere, the first drive, a,
    // is taken.
    CopyText(GetAppContext()->m_selectedDrive, Root("b"));
    EXPECT_EQ(ModelListCardCheck(), 1);
    EXPECT_EQ(Selected(), Root("a"));
}

TEST_F(CardCheckTest, OneDriveIsTheCardAndNoneLeavesNoCard) {
    Volumes({"a:fixed", "b:removable", "c:remote"});
    // Only b is removable, so the fixed and the remote volume are passed over.
    EXPECT_EQ(ModelListCardCheck(), 1);
    EXPECT_EQ(Selected(), Root("b"));
    Volumes({"a:fixed", "missing:removable"});  // a removable drive without medium does not count
    // Without any usable drive the check returns 0, empties the selection and leaves the drive
    // list empty.
    EXPECT_EQ(ModelListCardCheck(), 0);
    EXPECT_EQ(Selected(), "");
    EXPECT_EQ(GetAppContext()->m_drives.Count(), 0);
}

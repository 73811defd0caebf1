/*
 * Tests the card path rules against volumes simulated through a JSON file named by
 * NORVALE_VOLUMES. CheckCardPath validates a given path, ListCardDriveEntries builds the drive
 * dialog's list, AcceptChosenDrive validates the dialog's pick, and SelectCardPath keeps asking
 * until a drive passes CheckCardPath or the dialog is cancelled. The fixture's CardPathUi records
 * each message box instead of showing it and answers with answer_. The global m_allDrives flag and
 * the log folder are shared state, set per case and reset in TearDown.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "frame/AppContext.h"
#include "frame/CardDriveChoice.h"
#include "frame/CardPathCheck.h"
#include "frame/Log.h"
#include "tests/TestSupport.h"

namespace {

// One recorded message box call.
struct ShownMessage {
    std::string text;
    std::string caption;
    unsigned type;
};

// Two card folders ("a" removable, "b" removable), a fixed disk folder, a remote
// share and a card reader without a card ("gone"), described through NORVALE_VOLUMES.
class CardPathFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // "gone" is never created, so its volume entry has no folder behind it.
        for (const char* name : {"a", "b", "disk", "share"}) std::filesystem::create_directories(dir_ / name);
        // Entries without a type count as removable; b is listed before a here, yet the dialog
        // lists a first.
        test::WriteFile(dir_ / "volumes.json", R"({"volumes": [
            {"root": "b"}, {"root": "a"}, {"root": "gone"},
            {"root": "disk", "type": "fixed"}, {"root": "share", "type": "remote"}]})");
        setenv("NORVALE_VOLUMES", (dir_ / "volumes.json").c_str(), 1);
        // Sends the log to dir_, where the FileCheck error line is read back at the end.
        SetLogFolder(dir_.path().c_str());
        // Returns answer_, so each case picks the reply the user gives.
        ui_.messageBox = [this](const char* text, const char* caption, unsigned type) {
            shown_.push_back({text, caption, type});
            return answer_;
        };
        ui_.redraw = [this] { ++redraws_; };
    }
    void TearDown() override {
        unsetenv("NORVALE_VOLUMES");
        SetLogFolder(nullptr);
        // m_allDrives lives in the global context and would otherwise leak into later tests.
        GetAppContext()->m_allDrives = false;
    }
    // Roots carry a trailing slash, the same form the drive entries use.
    std::string Root(const char* name) const { return dir_ / (std::string(name) + "/"); }

    test::TempDir dir_;
    CardPathUi ui_;
    std::vector<ShownMessage> shown_;
    int answer_ = 1;
    int redraws_ = 0;
};

}  // namespace

TEST_F(CardPathFixture, CheckCardPathAcceptsOnlyAReachableRemovableRoot) {
    struct Case {
        std::string path;
        bool allDrives;
        int result;
        const char* message;  // null: no message
    } cases[] = {
        {"", false, 0, nullptr},
        {Root("a"), false, 1, nullptr},
        {Root("a") + "NAVI", false, 0, kNoCardInPathText},  // inside the card, but missing
        {Root("disk"), false, 0, kNotRemovablePathText},
        {Root("share"), false, 0, kNotRemovablePathText},
        {"/", false, 0, kNotRemovablePathText},  // on no volume at all
        {Root("disk"), true, 1, nullptr},        // the user accepted fixed drives
        {Root("gone"), false, 0, kNoCardInPathText},
        {Root("gone"), true, 0, kNoCardInPathText},
    };
    // Each case clears the recorded messages and sets the global flag before checking.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        shown_.clear();
        GetAppContext()->m_allDrives = c.allDrives;
        EXPECT_EQ(CheckCardPath(c.path.c_str(), ui_), c.result);
        // ASSERT stops the case before shown_[0] is read when nothing was shown.
        ASSERT_EQ(shown_.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(shown_[0].text, c.message);
            EXPECT_EQ(shown_[0].caption, kPathCaption);
            EXPECT_EQ(shown_[0].type, 0u);
        }
    }
    // A null path fails like the empty one, without a message.
    EXPECT_EQ(CheckCardPath(nullptr, ui_), 0);
    const std::string log = test::ReadFile(dir_ / "__DEBUG__.txt");
    // The missing "gone" folder is logged under the CheckInstallPath tag with its path and a code.
    EXPECT_NE(log.find("[CheckInstallPath][ERR] FileCheck " + Root("gone") + " [2]"), std::string::npos) << log;
}

TEST_F(CardPathFixture, DialogListsRemovableDrivesAndFixedOnesOnRequest) {
    std::vector<CardDriveEntry> entries = ListCardDriveEntries(false);
    // a, b and gone are removable; disk and share are left out.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, Root("a") + " 드라이브에 설치");
    EXPECT_EQ(entries[0].root, Root("a"));
    EXPECT_EQ(entries[1].root, Root("b"));
    EXPECT_EQ(entries[2].root, Root("gone"));  // an empty card reader is listed too
    entries = ListCardDriveEntries(true);
    ASSERT_EQ(entries.size(), 4u);
    // With fixed drives included, disk sorts between b and gone, while the remote share stays out.
    EXPECT_EQ(entries[2].root, Root("disk"));
}

TEST_F(CardPathFixture, ChosenDriveIsValidatedAsTheDialogDoes) {
    struct Case {
        const char* name;
        bool allDrives;
        int answer;
        bool accepted;
        const char* message;
    } cases[] = {
        {"a", false, 1, true, nullptr},
        {"disk", false, 1, false, kDriveNotRemovableText},
        {"gone", false, 1, false, kNoCardInDriveText},
        {"a", true, 1, true, nullptr},
        {"disk", true, 6, true, kFixedDriveQuestion},
        {"disk", true, 7, false, kFixedDriveQuestion},
        {"disk", true, 2, true, kFixedDriveQuestion},  // only No refuses
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.allDrives ? " all" : ""));
        shown_.clear();
        answer_ = c.answer;
        // The allDrives choice comes in as an argument here, not from the global context.
        EXPECT_EQ(AcceptChosenDrive(Root(c.name), c.allDrives, ui_.messageBox), c.accepted);
        ASSERT_EQ(shown_.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(shown_[0].text, c.message);
            EXPECT_EQ(shown_[0].caption, kChooseDriveCaption);
            // The type is 4 when all drives are offered and 0 otherwise.
            EXPECT_EQ(shown_[0].type, c.allDrives ? 4u : 0u);
        }
    }
}

TEST_F(CardPathFixture, SelectCardPathAsksUntilACheckedDriveOrCancel) {
    // The dialog first answers a fixed disk (refused by the check), then a card.
    GetAppContext()->m_allDrives = false;
    // Answers are used in order, and asked counts the calls.
    std::vector<std::string> answers = {Root("disk"), Root("b")};
    std::size_t asked = 0;
    auto ask = [&](std::string& drive) {
        drive = answers[asked++];
        return 1;
    };
    std::string out;
    EXPECT_EQ(SelectCardPath(out, ask, ui_), 1);
    EXPECT_EQ(out, Root("b"));
    EXPECT_EQ(asked, 2u);
    ASSERT_EQ(shown_.size(), 1u);
    // The refusal of disk uses CheckCardPath's text, not the dialog's kDriveNotRemovableText.
    EXPECT_EQ(shown_[0].text, kNotRemovablePathText);

    out = "kept";
    // A dialog returning 2 ends the loop with 0 and leaves out unchanged.
    EXPECT_EQ(SelectCardPath(out, [](std::string&) { return 2; }, ui_), 0);
    EXPECT_EQ(out, "kept");
}

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "frame/CMessageBoxDlg.h"
#include "frame/CSelectDevice.h"
#include "frame/CopyText.h"
#include "frame/PlaceholderScreen.h"
#include "frame/UI_SPLASH.h"
#include "tests/TestSupport.h"
#include "tests/frame/FrameHarness.h"

using platform::InputKind;
using test::FrameHarness;

namespace {

// Keeps a picture of a window when NORVALE_SCREENSHOTS names a folder.
void SavePicture(platform::HeadlessWindowHost& host, platform::WindowId id, const std::string& name) {
    const char* folder = std::getenv("NORVALE_SCREENSHOTS");
    if (!folder) return;
    platform::FramePixels pixels = host.Frame(id);
    WriteSurfacePng(SurfacePixels{pixels.rows, pixels.width, pixels.height}, std::string(folder) + "/" + name);
}

// Card folders described as simulated volumes, the user folders of the toolkit, and a
// clean context.
class DriveChoiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("NORVALE_VOLUMES", (dir_ / "volumes.json").c_str(), 1);
        SetProgramFolder(dir_.path().c_str());
        SetSaveFolder((dir_ / "Save").c_str());
        AppContext& c = *GetAppContext();
        c.m_selectedDrive[0] = c.m_naviPath[0] = '\0';
        c.m_allDrives = false;
    }
    void TearDown() override {
        unsetenv("NORVALE_VOLUMES");
        UI_CloseAll(0);
        AppContext& c = *GetAppContext();
        c.m_selectedDrive[0] = c.m_naviPath[0] = '\0';
        c.m_allDrives = false;
        c.m_drives.Reset();
    }
    std::string Card(const std::string& name) {
        std::filesystem::create_directories(dir_ / name);
        return dir_ / (name + "/");
    }
    void Volumes(const std::string& entries) {
        test::WriteFile(dir_ / "volumes.json", "{\"volumes\": [" + entries + "]}");
    }
    void TwoCards() {
        Card("cardA");
        Card("cardB");
        Volumes(R"({"root": "cardA", "label": "NAVI", "total_bytes": 8589934592, "free_bytes": 4294967296},
                   {"root": "cardB", "label": "MAP", "total_bytes": 1000000000, "free_bytes": 500000000})");
    }
    // Answers the next dialog that opens over the main window with a key.
    void AnswerDialogWith(FrameHarness& frame, int key, std::vector<std::string>* captions = nullptr) {
        frame.host.SetIdleHandler([&frame, key, captions] {
            platform::WindowId top = frame.host.TopWindow();
            if (top == frame.Id() || top == 0) return;
            if (captions) captions->push_back(frame.host.State(top)->options.title);
            platform::InputEvent e;
            e.kind = InputKind::KeyDown;
            e.key = key;
            frame.host.Inject(top, e);
        });
    }

    test::TempDir dir_;
};

}  // namespace

TEST_F(DriveChoiceFixture, OneCardGoesStraightToTheModelList) {
    const std::string card = Card("card");
    Volumes(R"({"root": "card"})");
    FrameHarness frame(ShowFirstScreen);
    ASSERT_NE(UI_GetActive(), nullptr);
    EXPECT_EQ(UI_GetActive()->Id(), UI_PLACEHOLDER::kId);
    EXPECT_EQ(GetDriveChoice(), nullptr);
    EXPECT_EQ(GetAppContext()->m_selectedDrive, card);
}

TEST_F(DriveChoiceFixture, TwoCardsShowTheDriveChoiceThenTheDialogThenTheModelList) {
    TwoCards();
    FrameHarness frame(ShowFirstScreen);
    UI_SPLASH* splash = GetDriveChoice();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(UI_GetActive(), splash);
    EXPECT_EQ(splash->m_list.RowCount(), 2);
    EXPECT_EQ(splash->m_closeCount, 0);
    EXPECT_EQ(splash->m_picker.FindById(UI_SPLASH::kDriveField)->m_pszText,
              Card("cardA") + " [NAVI] - 4.00 GB / 8.00 GB");
    SavePicture(frame.host, frame.Id(), "drive-choice.png");

    // A second later the card check opens the drive dialog; Escape gives up on it.
    std::vector<std::string> captions;
    AnswerDialogWith(frame, platform::VK_ESCAPE, &captions);
    frame.host.Advance(1000);
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_EQ(captions[0], kDriveDialogCaption);
    EXPECT_EQ(GetDriveChoice(), nullptr);
    ASSERT_NE(UI_GetActive(), nullptr);
    EXPECT_EQ(UI_GetActive()->Id(), UI_PLACEHOLDER::kId);
    EXPECT_STREQ(GetAppContext()->m_naviPath, "");
    EXPECT_EQ(test::ReadFile(dir_ / "Save/ui_setting.cfg").size(), 12821u);  // saved all the same
}

TEST_F(DriveChoiceFixture, CardCheckTakesTheDriveChosenInTheDialog) {
    TwoCards();
    FrameHarness frame(ShowFirstScreen);
    // Enter accepts the preselected first entry, a removable card.
    AnswerDialogWith(frame, platform::VK_RETURN);
    frame.host.Advance(1000);
    EXPECT_EQ(GetAppContext()->m_naviPath, Card("cardA"));
    const std::string saved = test::ReadFile(dir_ / "Save/ui_setting.cfg");
    ASSERT_EQ(saved.size(), 12821u);
    EXPECT_EQ(std::string(saved.c_str() + 1068), Card("cardA"));
}

TEST_F(DriveChoiceFixture, AValidCardPathKeepsTheDriveChoiceOpen) {
    TwoCards();
    CopyText(GetAppContext()->m_naviPath, Card("cardB"));
    FrameHarness frame(ShowFirstScreen);
    frame.host.Advance(1000);
    EXPECT_NE(GetDriveChoice(), nullptr);
    EXPECT_EQ(frame.host.TopWindow(), frame.Id());  // no dialog
    frame.host.Advance(3000);  // the check runs once
    EXPECT_NE(GetDriveChoice(), nullptr);
}

TEST_F(DriveChoiceFixture, PickerListAndConfirmChooseTheDrive) {
    TwoCards();
    CopyText(GetAppContext()->m_naviPath, Card("cardB"));  // keeps the card check quiet
    FrameHarness frame(ShowFirstScreen);
    UI_SPLASH* splash = GetDriveChoice();
    ASSERT_NE(splash, nullptr);
    frame.Click(763 + 24, 160 + 12);  // "선택" opens the list
    EXPECT_TRUE(splash->m_list.IsVisible());
    frame.Click(300, 185 + 25 + 12);  // the second row
    EXPECT_FALSE(splash->m_list.IsVisible());
    EXPECT_EQ(GetAppContext()->m_selectedDrive, Card("cardB"));
    EXPECT_EQ(splash->m_picker.FindById(UI_SPLASH::kDriveField)->m_pszText,
              Card("cardB") + " [MAP] - 0.46 GB / 0.93 GB");
    frame.Click(388 + 50, 330 + 15);  // "확 인"
    EXPECT_EQ(GetDriveChoice(), nullptr);
    EXPECT_EQ(UI_GetActive()->Id(), UI_PLACEHOLDER::kId);
    EXPECT_EQ(GetAppContext()->m_selectedDrive, Card("cardB"));
}

// Two cards mounted the way a desktop mounts them, under the user's name and the
// volume label (at most 11 characters on FAT and exFAT): the field and the opened list
// show each whole text with its sizes. The mount points are fixed folders, so the
// picture is the same on every machine.
TEST_F(DriveChoiceFixture, LongMountPointsShowTheirSizesInTheFieldAndTheList) {
    const std::string media = "/tmp/media/norvale-user/";
    for (const char* name : {"TRUCK_NAVI1", "TRUCK_NAVI2"})
        std::filesystem::create_directories(media + name);
    Volumes(R"({"root": "/tmp/media/norvale-user/TRUCK_NAVI1", "label": "TRUCK_NAVI1",
                "total_bytes": 31914983424, "free_bytes": 30064771072},
               {"root": "/tmp/media/norvale-user/TRUCK_NAVI2", "label": "TRUCK_NAVI2",
                "total_bytes": 15931539456, "free_bytes": 1073741824})");
    CopyText(GetAppContext()->m_naviPath, media + "TRUCK_NAVI1/");  // keeps the card check quiet
    FrameHarness frame(ShowFirstScreen);
    UI_SPLASH* splash = GetDriveChoice();
    ASSERT_NE(splash, nullptr);
    const UIBTN* field = splash->m_picker.FindById(UI_SPLASH::kDriveField);
    EXPECT_EQ(field->m_pszText, media + "TRUCK_NAVI1/ [TRUCK_NAVI1] - 28.00 GB / 29.72 GB");
    XDC* dc = GetSurfaceXDC();
    dc->SetFontSize(15);
    const int room = (field->m_rect.right - field->m_rect.left) - 2 * field->m_textMargin;
    for (int row = 0; row < splash->m_list.RowCount(); ++row) {
        const std::string text = GetAppContext()->m_drives.Get<DriveInfo>(row)->displayText;
        EXPECT_LE(dc->MeasureText(text.c_str()).cx, room) << text;
    }
    frame.Click(763 + 24, 160 + 12);  // "선택" opens the list
    ASSERT_TRUE(splash->m_list.IsVisible());
    frame.ExpectGolden("drive_choice_long_mount_points.png");
}

TEST_F(DriveChoiceFixture, DialogListsFollowTheCheckBoxAndTheMountTable) {
    TwoCards();
    Card("disk");
    Volumes(R"({"root": "cardB"}, {"root": "disk", "type": "fixed"})");
    FrameHarness frame([] { ShowPlaceholderScreen(); });
    CSelectDevice dialog;
    std::vector<std::vector<std::string>> seen;
    int step = 0;
    frame.host.SetIdleHandler([&] {
        platform::WindowId box = dialog.WindowId();
        if (box == 0 || frame.host.TopWindow() != box) return;
        std::vector<std::string> texts;
        for (const CardDriveEntry& e : dialog.Entries()) texts.push_back(e.root);
        seen.push_back(texts);
        platform::InputEvent e;
        switch (step++) {
            case 0:  // tick the check box
                e.kind = InputKind::LeftDown;
                e.x = CSelectDevice::X(12) + 5;
                e.y = CSelectDevice::Y(79) + 8;
                frame.host.Inject(box, e);
                e.kind = InputKind::LeftUp;
                frame.host.Inject(box, e);
                break;
            case 1:  // a card reader is plugged in while the dialog is open
                Volumes(R"({"root": "cardB"}, {"root": "disk", "type": "fixed"}, {"root": "cardA"})");
                frame.host.Advance(CSelectDevice::kMountWatchPeriodMs);
                break;
            default:
                SavePicture(frame.host, box, "drive-dialog.png");
                e.kind = InputKind::KeyDown;
                e.key = platform::VK_ESCAPE;
                frame.host.Inject(box, e);
        }
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::vector<std::string>{Card("cardB")}));
    EXPECT_EQ(seen[1], (std::vector<std::string>{Card("cardB"), Card("disk")}));
    EXPECT_EQ(seen[2], (std::vector<std::string>{Card("cardA"), Card("cardB"), Card("disk")}));
    EXPECT_TRUE(GetAppContext()->m_allDrives);
    EXPECT_EQ(dialog.m_result, "");
}

TEST_F(DriveChoiceFixture, DialogRefusesAFixedDriveUnlessConfirmed) {
    Card("disk");
    Volumes(R"({"root": "disk", "type": "fixed"})");
    FrameHarness frame([] { ShowPlaceholderScreen(); });
    CSelectDevice dialog;
    std::vector<std::string> messages;
    int step = 0;
    frame.host.SetIdleHandler([&] {
        platform::WindowId top = frame.host.TopWindow();
        if (top == frame.Id() || top == 0) return;
        platform::InputEvent e;
        e.kind = InputKind::KeyDown;
        if (top != dialog.WindowId()) {  // a message box: remember it, answer with Escape
            messages.push_back(frame.host.State(top)->options.title);
            e.key = platform::VK_ESCAPE;
            frame.host.Inject(top, e);
            return;
        }
        switch (step++) {
            case 0: e.key = platform::VK_RETURN; break;  // nothing listed: Enter does nothing
            case 1: dialog.ToggleAllDrives(); return;
            case 2: e.key = platform::VK_RETURN; break;  // the fixed disk: Yes/No, Escape is not No
            default: e.key = platform::VK_ESCAPE;
        }
        frame.host.Inject(top, e);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_result, Card("disk"));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], kNoRemovableDriveCaption);  // at opening, nothing to list
    EXPECT_EQ(messages[1], kChooseDriveCaption);
}

TEST_F(DriveChoiceFixture, CloseButtonAsksBeforeLeaving) {
    TwoCards();
    CopyText(GetAppContext()->m_naviPath, Card("cardB"));  // keeps the card check quiet
    FrameHarness frame(ShowFirstScreen);
    std::vector<std::string> captions;
    AnswerDialogWith(frame, platform::VK_ESCAPE, &captions);  // not Yes: stay
    frame.Click(864 + 13, 18);
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_EQ(captions[0], kExitCaption);
    EXPECT_FALSE(g_isQuitting);
    EXPECT_NE(GetDriveChoice(), nullptr);
    EXPECT_TRUE(frame.window->Exists());
}

// One modal at a time: the card check that falls due while the exit question is up
// waits for the answer, then opens its dialog.
TEST_F(DriveChoiceFixture, TheCardCheckWaitsForAnOpenQuestion) {
    TwoCards();
    FrameHarness frame(ShowFirstScreen);
    std::vector<std::string> captions;
    bool advanced = false;
    frame.host.SetIdleHandler([&] {
        platform::WindowId top = frame.host.TopWindow();
        if (top == frame.Id() || top == 0) return;
        const std::string caption = frame.host.State(top)->options.title;
        if (caption == kExitCaption && !advanced) {
            advanced = true;
            frame.host.Advance(2500);  // the card check falls due twice meanwhile
            if (frame.host.TopWindow() != top) captions.push_back("opened over the question");
        }
        captions.push_back(caption);
        platform::InputEvent e;
        e.kind = InputKind::KeyDown;
        e.key = platform::VK_ESCAPE;
        frame.host.Inject(top, e);
    });
    frame.Click(864 + 13, 18);  // close: the exit question, answered "no" with Escape
    ASSERT_EQ(captions, std::vector<std::string>{kExitCaption});
    frame.host.Advance(1000);
    EXPECT_EQ(captions, (std::vector<std::string>{kExitCaption, kDriveDialogCaption}));
    frame.host.SetIdleHandler(nullptr);
}

// The drive choice by keys alone: Tab walks the field, "선택", the open list and "확 인"
// (Shift+Tab back), each framed when focused; the arrows choose the drive, Space opens
// the list, Escape closes it and Enter confirms.
TEST_F(DriveChoiceFixture, TheDriveChoiceIsMadeWithTheKeysAlone) {
    TwoCards();
    CopyText(GetAppContext()->m_naviPath, Card("cardB"));  // keeps the card check quiet
    FrameHarness frame(ShowFirstScreen);
    UI_SPLASH* splash = GetDriveChoice();
    ASSERT_NE(splash, nullptr);
    const auto key = [&](int code, unsigned flags = 0) {
        platform::InputEvent e;
        e.kind = InputKind::KeyDown;
        e.key = code;
        e.flags = flags;
        frame.host.Inject(frame.Id(), e);
        frame.host.RunPending();
    };
    // The accent frame around a rectangle: its top edge two pixels above.
    const auto framed = [&](const XRECT& r) {
        platform::FramePixels pixels = frame.host.Frame(frame.Id());
        const unsigned char* p = pixels.rows[r.top - 1] + (r.left + (r.right - r.left) / 2) * 3;
        return p[0] == 0xFF && p[1] == 0xE4 && p[2] == 0x33;  // B, G, R of the accent
    };
    const XRECT field = splash->m_picker.FindById(UI_SPLASH::kDriveField)->m_rect;
    const XRECT choose = splash->m_picker.FindById(UI_SPLASH::kListButton)->m_rect;
    EXPECT_FALSE(framed(field));
    key(platform::VK_TAB);
    EXPECT_TRUE(framed(field));
    key(platform::VK_TAB);
    EXPECT_TRUE(framed(choose));
    EXPECT_FALSE(framed(field));
    key(platform::VK_SPACE);  // "선택" opens the list
    ASSERT_TRUE(splash->m_list.IsVisible());
    key(platform::VK_TAB);
    EXPECT_TRUE(framed(splash->m_list.m_listRect));
    SavePicture(frame.host, frame.Id(), "drive-choice-list-focused.png");
    key(platform::VK_DOWN);
    EXPECT_EQ(GetAppContext()->m_selectedDrive, Card("cardB"));
    EXPECT_EQ(splash->m_picker.FindById(UI_SPLASH::kDriveField)->m_pszText, Card("cardB") + " [MAP] - 0.46 GB / 0.93 GB");
    key(platform::VK_ESCAPE);  // closes the list (the program goes on); "선택" has the focus again
    EXPECT_FALSE(splash->m_list.IsVisible());
    EXPECT_FALSE(g_isQuitting);
    EXPECT_TRUE(framed(choose));
    key(platform::VK_TAB, platform::MK_SHIFT);
    EXPECT_TRUE(framed(field));
    key(platform::VK_UP);
    EXPECT_EQ(GetAppContext()->m_selectedDrive, Card("cardA"));
    key(platform::VK_DOWN);
    key(platform::VK_TAB);
    key(platform::VK_TAB);  // past "선택" to "확 인": the closed list is no stop
    EXPECT_EQ(splash->m_keys.FocusedButton(), splash->m_confirm.FindById(UI_SPLASH::kConfirmButton));
    key(platform::VK_RETURN);
    EXPECT_EQ(GetDriveChoice(), nullptr);
    EXPECT_EQ(UI_GetActive()->Id(), UI_PLACEHOLDER::kId);
    EXPECT_EQ(GetAppContext()->m_selectedDrive, Card("cardB"));
}

// The drive dialog by keys alone: Tab reaches the list (framed) and "선 택" and the
// check box in turn, Shift+Tab goes back, Space ticks the box, Down and Enter choose.
TEST_F(DriveChoiceFixture, TheDriveDialogIsAnsweredWithTheKeysAlone) {
    TwoCards();
    FrameHarness frame([] { ShowPlaceholderScreen(); });
    CSelectDevice dialog;
    struct Step {
        int key;
        unsigned flags;
    };
    const std::vector<Step> steps = {{platform::VK_TAB, 0},          {platform::VK_TAB, 0},
                                     {platform::VK_TAB, 0},          {platform::VK_SPACE, 0},
                                     {platform::VK_SPACE, 0},        {platform::VK_TAB, platform::MK_SHIFT},
                                     {platform::VK_TAB, platform::MK_SHIFT}, {platform::VK_DOWN, 0},
                                     {platform::VK_RETURN, 0}};
    std::vector<bool> listFramed;
    std::size_t step = 0;
    frame.host.SetIdleHandler([&] {
        const platform::WindowId box = dialog.WindowId();
        if (box == 0 || frame.host.TopWindow() != box || step >= steps.size()) return;
        platform::FramePixels pixels = frame.host.Frame(box);
        const XRECT r = dialog.ListRect();
        const unsigned char* p = pixels.rows[r.top - 1] + (r.left + 10) * 3;
        listFramed.push_back(p[0] == 0xFF && p[1] == 0xE4 && p[2] == 0x33);
        if (step == 1) SavePicture(frame.host, box, "drive-dialog-list-focused.png");
        platform::InputEvent e;
        e.kind = InputKind::KeyDown;
        e.key = steps[step].key;
        e.flags = steps[step].flags;
        ++step;
        frame.host.Inject(box, e);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_result, Card("cardB"));
    EXPECT_FALSE(dialog.m_allDrivesOption) << "ticked and unticked with Space";
    // Before each key: none, the list (after the first Tab), then "선 택", the box, ...,
    // and the list again after two Shift+Tabs.
    ASSERT_GE(listFramed.size(), 8u);
    EXPECT_FALSE(listFramed[0]);
    EXPECT_TRUE(listFramed[1]);
    EXPECT_FALSE(listFramed[2]);
    EXPECT_TRUE(listFramed[7]);
}

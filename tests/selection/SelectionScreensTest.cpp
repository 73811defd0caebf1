#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frame/CMessageBoxDlg.h"
#include "frame/CopyText.h"
#include "frame/DLG_WAIT_PROGRESS.h"
#include "frame/ModelTable.h"
#include "frame/PlaceholderScreen.h"
#include "update/DLG_CAR_INFO.h"
#include "update/UpdateScreenLinks.h"
#include "frame/StartupSettings.h"
#include "selection/DLG_CAR_SELECT.h"
#include "selection/SelectionFlags.h"
#include "selection/UI_MAIN.h"
#include "tests/frame/FrameHarness.h"
#include "tests/selection/TestModels.h"
#include "tests/service/ServerFixture.h"

// The model list and vehicle selection screens on the headless window host: the frame
// timer runs on the host's clock, input is injected, message boxes are answered by the
// test when the loop has nothing else to do.
namespace {

using namespace std::chrono_literals;

void ResetScreenFlags() {
    ResetProcessFlags();
    ResetSelectionFlags();
    AppContext* c = GetAppContext();
    c->ClearCardVersions();
    c->m_modelCode[0] = c->m_submodelCode[0] = c->m_modelName[0] = c->m_submodelName[0] = '\0';
    c->m_fileName.clear();
    c->m_updateStartTime.clear();
}

// Answers every message box that opens with Escape, keeping what each one showed.
struct MessageBoxes {
    test::FrameHarness& h;
    std::vector<std::vector<unsigned char>> frames;
    explicit MessageBoxes(test::FrameHarness& harness) : h(harness) {
        h.host.SetIdleHandler([this] {
            const platform::WindowId top = h.host.TopWindow();
            if (top == 0 || top == h.Id()) return;
            frames.push_back(h.host.State(top)->frame);
            platform::InputEvent escape;
            escape.kind = platform::InputKind::KeyDown;
            escape.key = platform::VK_ESCAPE;
            h.host.Inject(top, escape);
        });
    }
    ~MessageBoxes() { h.host.SetIdleHandler(nullptr); }
    int Shown() const { return static_cast<int>(frames.size()); }
    // Whether box i looked exactly like the program's message box with this text and type.
    bool Showed(int i, const char* text, unsigned type) {
        const std::size_t before = frames.size();
        SkinMessageBox(text, kMessageCaption, type);
        const bool same = frames.size() == before + 1 && frames.back() == frames.at(static_cast<std::size_t>(i));
        frames.resize(before);
        return same;
    }
};

using test::TickUntil;

class ModelListScreenTest : public test::SharedServerTest {
protected:
    void SetUp() override {
        test::RunCommand("curl -s -o /dev/null --data '' http://" + server_->http() + "/_norvale/faults/clear");
        AppContext* c = GetAppContext();
        g_useSsl = 0;
        c->m_serverUrl = server_->http();
        c->m_uuid = "11-22-33-44";
        c->m_accessToken.clear();
        ClearModelTable(c->m_models);
        ResetScreenFlags();
        test::WriteFile(dir_ / "none.json", "{ \"volumes\": [] }");
        setenv("NORVALE_VOLUMES", (dir_ / "none.json").c_str(), 1);
    }
    void TearDown() override {
        ClearModelTable(GetAppContext()->m_models);
        unsetenv("NORVALE_VOLUMES");
    }
    test::TempDir dir_;
};

}  // namespace

TEST_F(ModelListScreenTest, LoadsUnderTheOverlayThenShowsNextAfterFiveSecondsAndTheNoCardNoticeOnce) {
    test::FrameHarness h([] { ShowModelListScreen(); });
    MessageBoxes boxes(h);
    UI_MAIN* screen = GetModelListScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetWaitOverlay(), nullptr);

    // The first tick puts up the overlay with the loading texts and starts the worker.
    h.host.Advance(250);
    ASSERT_NE(GetWaitOverlay(), nullptr);
    EXPECT_STREQ(GetWaitOverlay()->m_title, kLoadingTitle);
    EXPECT_STREQ(GetWaitOverlay()->m_detail, kLoadingDetail);
    EXPECT_NE(screen->m_pWorker, nullptr);

    // The tick after the worker ended closes the overlay; the list is there.
    ASSERT_TRUE(TickUntil(h, [&] { return screen->m_pWorker == nullptr; }));
    EXPECT_EQ(GetWaitOverlay(), nullptr);
    EXPECT_EQ(GetAppContext()->m_models.Count(), 6);
    EXPECT_EQ(g_cardState, 0);
    EXPECT_FALSE(screen->m_nextShown);

    // The next tick schedules "다 음" five seconds ahead; it shows at the first tick past it.
    h.host.Advance(250);
    ASSERT_EQ(g_nextButtonTime, static_cast<std::uint64_t>(h.host.Now()) + 5000);
    h.host.Advance(5000);
    EXPECT_FALSE(screen->m_nextShown);
    EXPECT_EQ(boxes.Shown(), 0) << "no notice before \"다 음\"";
    h.host.Advance(250);
    EXPECT_TRUE(screen->m_nextShown);

    // Without a card the notice comes once, after "다 음"; left with Escape, it stays away.
    h.host.Advance(250);
    ASSERT_EQ(boxes.Shown(), 1);
    EXPECT_TRUE(boxes.Showed(0, kNoCardMessage, MB_ICONERROR));
    EXPECT_FALSE(boxes.Showed(0, kServerFailMessage, MB_ICONERROR)) << "the comparison tells texts apart";
    EXPECT_EQ(g_noCardNoticePending, 0);
    h.host.Advance(3000);
    EXPECT_EQ(boxes.Shown(), 1);
    EXPECT_EQ(GetModelListScreen(), screen);

    // "다 음" (346, 378, 210 x 50) opens the vehicle selection screen.
    h.Click(451, 403);
    ASSERT_NE(UI_GetActive(), nullptr);
    EXPECT_EQ(UI_GetActive()->m_nId, DLG_CAR_SELECT_ID);
}

// The spinner with its ring while the list is still to come, and the screen with "다 음";
// the header's version is fixed so the pictures do not follow the build number.
TEST_F(ModelListScreenTest, MatchesItsGoldenPicturesWhileWaitingAndWithNext) {
    const std::int32_t version = std::exchange(GetAppContext()->m_version, 1024);
    test::FrameHarness h([] { ShowModelListScreen(); });
    MessageBoxes boxes(h);
    UI_MAIN* screen = GetModelListScreen();
    ASSERT_NE(screen, nullptr);
    h.host.Advance(250);
    ASSERT_TRUE(TickUntil(h, [&] { return screen->m_pWorker == nullptr; }));
    screen->m_spinnerFrame = 0;
    RedrawNow();
    h.ExpectGolden("model_list_waiting.png");
    h.host.Advance(250);
    h.host.Advance(5250);
    ASSERT_TRUE(screen->m_nextShown);
    ASSERT_EQ(boxes.Shown(), 0);
    h.ExpectGolden("model_list_next.png");
    GetAppContext()->m_version = version;
}

// Enter presses "다 음" once it is shown; Tab first gives it the focus.
TEST_F(ModelListScreenTest, EnterPressesNextOnceItIsShown) {
    test::FrameHarness h([] { ShowModelListScreen(); });
    MessageBoxes boxes(h);
    UI_MAIN* screen = GetModelListScreen();
    h.host.Advance(250);
    ASSERT_TRUE(TickUntil(h, [&] { return screen->m_pWorker == nullptr; }));
    h.Key(platform::InputKind::KeyDown, platform::VK_RETURN);
    EXPECT_EQ(UI_GetActive(), screen) << "\"다 음\" is not there yet";
    h.host.Advance(250);
    h.host.Advance(5250);
    ASSERT_TRUE(screen->m_nextShown);
    h.host.Advance(250);  // the no-card notice, left with Escape
    h.Key(platform::InputKind::KeyDown, platform::VK_TAB);
    EXPECT_TRUE(screen->m_nextCc.TestItemFlags(UI_MAIN::kNextButton, UI_FOCUSED));
    h.Key(platform::InputKind::KeyDown, platform::VK_RETURN);
    ASSERT_NE(UI_GetActive(), nullptr);
    EXPECT_EQ(UI_GetActive()->m_nId, DLG_CAR_SELECT_ID);
}

TEST_F(ModelListScreenTest, WithoutAServerAddressItNamesTheSettingAndSendsNothing) {
    GetAppContext()->m_serverUrl.clear();
    const std::size_t before = server_->Requests().size();
    test::FrameHarness h([] { ShowModelListScreen(); });
    MessageBoxes boxes(h);
    UI_MAIN* screen = GetModelListScreen();
    h.host.Advance(250);
    ASSERT_EQ(boxes.Shown(), 1);
    EXPECT_TRUE(boxes.Showed(0, kNoServerMessage, MB_ICONERROR | MB_RETRYBUTTON));
    EXPECT_NE(std::string(kNoServerMessage).find("norvale-settings set UPDATE_SERVER_URL host[:port]"),
              std::string::npos);
    // Answered with Escape, which retries as "재시도" does (no empty screen is left): with
    // the address still missing the box shows again, no worker starts, nothing is sent.
    h.host.Advance(5000);
    EXPECT_GT(boxes.Shown(), 1);
    EXPECT_TRUE(boxes.Showed(boxes.Shown() - 1, kNoServerMessage, MB_ICONERROR | MB_RETRYBUTTON));
    EXPECT_EQ(screen->m_pWorker, nullptr);
    EXPECT_EQ(GetWaitOverlay(), nullptr);
    EXPECT_EQ(server_->Requests().size(), before);
}

TEST_F(ModelListScreenTest, RetriesWithTheRetryTextAndGivesUpAfterThreeAttempts) {
    server_->Fault("status=500");
    const std::size_t before = server_->Requests().size();
    test::FrameHarness h([] { ShowModelListScreen(); });
    MessageBoxes boxes(h);
    UI_MAIN* screen = GetModelListScreen();
    h.host.Advance(250);
    ASSERT_NE(GetWaitOverlay(), nullptr);
    EXPECT_STREQ(GetWaitOverlay()->m_detail, kLoadingDetail);

    // After the first failed attempt the overlay says that the connection is retried.
    ASSERT_TRUE(TickUntil(h, [&] {
        return GetWaitOverlay() && std::strcmp(GetWaitOverlay()->m_detail, kRetryDetail) == 0;
    }));
    EXPECT_STREQ(GetWaitOverlay()->m_title, kLoadingTitle);
    EXPECT_EQ(boxes.Shown(), 0);

    // After the third, the failure message (answered with Escape: the program stays, and
    // the screen does nothing more).
    ASSERT_TRUE(TickUntil(h, [&] { return boxes.Shown() > 0; }));
    ASSERT_EQ(boxes.Shown(), 1);
    EXPECT_TRUE(boxes.Showed(0, kServerFailMessage, MB_ICONERROR | MB_RETRYBUTTON));
    EXPECT_EQ(g_serverFailShown, 1);
    EXPECT_EQ(GetWaitOverlay(), nullptr);
    EXPECT_EQ(screen->m_pWorker, nullptr);
    h.host.Advance(5000);
    EXPECT_EQ(boxes.Shown(), 1);
    EXPECT_EQ(screen->m_pWorker, nullptr);
    int sessions = 0;
    const auto requests = server_->Requests();
    for (std::size_t i = before; i < requests.size(); ++i)
        sessions += requests[i].rfind("POST /update/v1/server/session ", 0) == 0;
    EXPECT_EQ(sessions, 3);
}

namespace {

// The vehicle selection screen over a model table of the test's own.
class CarSelectScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetScreenFlags();
        ClearModelTable(GetAppContext()->m_models);
        AddModel("TF", "드라본", {"STD_H", "STD_M"});
        AddModel("RW", "알타이르", {"STD_H", "STD_M", "STD_X"});
        AddModel("TB", "브라바", {"STD_M24", "STD_M12"});
        AddModel("EMPTY", "빈 차종", {});
        test::WriteFile(dir_ / "none.json", "{ \"volumes\": [] }");
        setenv("NORVALE_VOLUMES", (dir_ / "none.json").c_str(), 1);
    }
    void TearDown() override {
        ClearModelTable(GetAppContext()->m_models);
        unsetenv("NORVALE_VOLUMES");
    }
    static void AddModel(const char* code, const char* name, std::vector<const char*> submodels) {
        test::AddTestModel(GetAppContext()->m_models, code, name, std::move(submodels));
    }
    static DLG_CAR_SELECT& Screen() { return *GetCarSelectScreen(); }
    static void Wheel(test::FrameHarness& h, int x, int y, bool towardsUser) {
        platform::InputEvent e;
        e.kind = platform::InputKind::Wheel;
        e.x = x;
        e.y = y;
        e.delta = towardsUser ? -platform::kWheelDelta : platform::kWheelDelta;
        h.host.Inject(h.Id(), e);
        h.host.RunPending();
    }
    test::TempDir dir_;
};

constexpr int kModelListX = 400, kSubmodelListX = 650, kListY = 250;
constexpr int kNextX = 705, kNextY = 436;  // "다 음" at (600, 411), 210 x 50

}  // namespace

// Names longer than their rows end in "…" inside the rows; the panels hold both lists,
// the picture, the three notes and "다 음".
TEST_F(CarSelectScreenTest, LongNamesMatchTheGoldenPicture) {
    const std::int32_t version = std::exchange(GetAppContext()->m_version, 1024);
    ClearModelTable(GetAppContext()->m_models);
    AddModel("TF", "드라본 초장축 윙바디 냉동탑차 2024년형", {"STANDARD_CAB_LONG_WHEELBASE", "STD_M"});
    AddModel("MLTN", "마이티 라이트 트럭 내비게이션 특장 사양", {"STD_H"});
    AddModel("RW", "알타이르", {"STD_H", "STD_M", "STD_X"});
    test::FrameHarness h([] { ShowCarSelectScreen(false); });
    h.Click(kModelListX, kListY - 50);  // the first row: the model and its first submodel
    ASSERT_EQ(Screen().SelectedModel(), 0);
    ASSERT_EQ(Screen().SelectedSubmodel(), 0);
    RedrawNow();
    h.ExpectGolden("vehicle_selection_long_names.png");
    GetAppContext()->m_version = version;
}

TEST_F(CarSelectScreenTest, TheWheelMovesTheListUnderTheCursorInsideItsRows) {
    CopyText(GetAppContext()->m_sdModelCode, "RW");
    g_autoSelectPending = 1;
    test::FrameHarness h([] { ShowCarSelectScreen(false); });
    ASSERT_EQ(Screen().SelectedModel(), 1);
    EXPECT_TRUE(Screen().m_cardMatched);
    EXPECT_EQ(Screen().SelectedSubmodel(), 0);

    struct Step {
        int x, y;
        bool down;
        int model, submodel;
    } steps[] = {
        {kModelListX, kListY, true, 2, 0},      // down: TB, its first submodel
        {kModelListX, kListY, true, 3, -1},     // down: the model without submodels
        {kModelListX, kListY, true, 3, -1},     // the last row: no further
        {kModelListX, kListY, false, 2, 0},     // up again
        {kSubmodelListX, kListY, true, 2, 1},   // the submodel list under the cursor
        {kSubmodelListX, kListY, true, 2, 1},   // its last row
        {100, 300, false, 2, 1},                // beside the lists: nothing
    };
    for (const Step& s : steps) {
        Wheel(h, s.x, s.y, s.down);
        EXPECT_EQ(Screen().SelectedModel(), s.model) << s.x << "," << s.y << (s.down ? " down" : " up");
        EXPECT_EQ(Screen().SelectedSubmodel(), s.submodel) << s.x << "," << s.y << (s.down ? " down" : " up");
    }
}

TEST_F(CarSelectScreenTest, ArrowKeysMoveTheListThatWasPressedLast) {
    test::FrameHarness h([] { ShowCarSelectScreen(false); });
    // No card, nothing chosen: no model is selected and the warning line is up.
    EXPECT_EQ(Screen().SelectedModel(), -1);
    EXPECT_FALSE(Screen().m_cardMatched);

    // Without a focused list the keys are taken and nothing moves.
    h.Key(platform::InputKind::KeyDown, platform::VK_DOWN);
    EXPECT_EQ(Screen().SelectedModel(), -1);

    h.Click(kModelListX, 195);  // the first row
    ASSERT_EQ(Screen().SelectedModel(), 0);
    EXPECT_EQ(Screen().SelectedSubmodel(), 0);
    h.Key(platform::InputKind::KeyDown, platform::VK_DOWN);
    h.Key(platform::InputKind::KeyDown, platform::VK_DOWN);
    EXPECT_EQ(Screen().SelectedModel(), 2);
    h.Key(platform::InputKind::KeyDown, platform::VK_UP);
    EXPECT_EQ(Screen().SelectedModel(), 1);
    h.Key(platform::InputKind::KeyDown, platform::VK_UP);
    h.Key(platform::InputKind::KeyDown, platform::VK_UP);
    EXPECT_EQ(Screen().SelectedModel(), 0) << "never past the first row";

    h.Click(kSubmodelListX, 195);
    h.Key(platform::InputKind::KeyDown, platform::VK_DOWN);
    h.Key(platform::InputKind::KeyDown, platform::VK_DOWN);
    EXPECT_EQ(Screen().SelectedModel(), 0);
    EXPECT_EQ(Screen().SelectedSubmodel(), 1) << "never past the last row";
}

TEST_F(CarSelectScreenTest, NextWithoutASubmodelAsksForTheVehicleAndWritesNothing) {
    test::FrameHarness h([] { ShowCarSelectScreen(false); });
    MessageBoxes boxes(h);
    struct Case {
        const char* what;
        int wheelSteps;  // from the first model down
    } cases[] = {{"nothing selected", -1}, {"a model without submodels", 3}};
    for (const Case& c : cases) {
        if (c.wheelSteps >= 0) {
            h.Click(kModelListX, 195);
            for (int i = 0; i < c.wheelSteps; ++i) Wheel(h, kModelListX, kListY, true);
        }
        const int before = boxes.Shown();
        h.Click(kNextX, kNextY);
        ASSERT_EQ(boxes.Shown(), before + 1) << c.what;
        EXPECT_TRUE(boxes.Showed(before, kChooseVehicleMessage, MB_ICONQUESTION)) << c.what;
        EXPECT_STREQ(GetAppContext()->m_modelCode, "") << c.what;
        ASSERT_NE(UI_GetActive(), nullptr);
        EXPECT_EQ(UI_GetActive()->m_nId, DLG_CAR_SELECT_ID) << c.what;
    }
}

TEST_F(CarSelectScreenTest, NextWritesTheChoiceAndTheWayBackRestoresIt) {
    test::FrameHarness h([] { ShowCarSelectScreen(false); });
    h.Click(kModelListX, 195);
    Wheel(h, kModelListX, kListY, true);       // RW
    Wheel(h, kSubmodelListX, kListY, true);    // STD_M
    Wheel(h, kSubmodelListX, kListY, true);    // STD_X
    h.Click(kNextX, kNextY);

    const AppContext& c = *GetAppContext();
    test::ExpectAltairStdXChosen(c);
    EXPECT_EQ(c.m_updateStartTime.size(), 19u) << c.m_updateStartTime;
    EXPECT_EQ(g_keepSelection, 1) << "the press on \"다 음\" keeps the selection";
    ASSERT_NE(UI_GetActive(), nullptr);
    EXPECT_EQ(UI_GetActive()->m_nId, DLG_CAR_INFO_ID);

    // "이          전" on the update screen leads back to the vehicle chosen.
    SetUpdateScreenLinks({nullptr, [] { ShowCarSelectScreen(true); }, nullptr, nullptr});
    h.Click(600 + 105, 411 + 30);
    SetUpdateScreenLinks({});
    EXPECT_EQ(g_pUpdateScreen, nullptr);
    ASSERT_NE(UI_GetActive(), nullptr);
    EXPECT_EQ(UI_GetActive()->m_nId, DLG_CAR_SELECT_ID);
    EXPECT_EQ(Screen().SelectedModel(), 1);
    EXPECT_EQ(Screen().SelectedSubmodel(), 2);

    // Elsewhere the user picks another vehicle; the way back selects the chosen one again.
    ShowCarSelectScreen(false);
    h.Click(kModelListX, 195);
    EXPECT_EQ(Screen().SelectedModel(), 0);
    ShowCarSelectScreen(true);
    EXPECT_EQ(Screen().SelectedModel(), 1);
    EXPECT_EQ(Screen().SelectedSubmodel(), 2);
    EXPECT_EQ(g_keepSelection, 0);
}

TEST_F(CarSelectScreenTest, ACardInsertedIsReadAndPreselectedAndPullingItDropsTheMatch) {
    test::FrameHarness h([] { ShowCarSelectScreen(false); });
    EXPECT_EQ(Screen().SelectedModel(), -1);
    EXPECT_FALSE(Screen().m_cardMatched);

    // A card naming RW / STD_M appears: the next tick reads it and preselects both.
    test::WriteFile(dir_ / "card/swversion/swversion.info", "RW.24.01.15.1.STD_M");
    test::WriteFile(dir_ / "none.json",
                    "{ \"volumes\": [ { \"root\": \"card\", \"label\": \"NAVI\", \"type\": \"removable\", "
                    "\"filesystem\": \"FAT32\", \"total_bytes\": 7948206080, \"free_bytes\": 7000000000 } ] }");
    h.host.Advance(250);
    EXPECT_EQ(GetAppContext()->m_drives.Count(), 1);
    EXPECT_EQ(Screen().SelectedModel(), 1);
    EXPECT_EQ(Screen().SelectedSubmodel(), 1);
    EXPECT_TRUE(Screen().m_cardMatched);
    EXPECT_EQ(g_autoSelectPending, 0);

    // Pulled: the match (and with it the warning line's absence) goes; the selection stays.
    test::WriteFile(dir_ / "none.json", "{ \"volumes\": [] }");
    h.host.Advance(250);
    EXPECT_EQ(GetAppContext()->m_drives.Count(), 0);
    EXPECT_FALSE(Screen().m_cardMatched);
    EXPECT_EQ(Screen().SelectedModel(), 1);
}

// The wheel takes the list whose own area it is over: at x 575 that is the submodel
// list (the model list and its scroll bar end at 560).
TEST_F(CarSelectScreenTest, TheWheelBetweenTheListsMovesTheSubmodelListItIsOver) {
    CopyText(GetAppContext()->m_sdModelCode, "RW");
    g_autoSelectPending = 1;
    test::FrameHarness h([] { ShowCarSelectScreen(false); });
    ASSERT_EQ(Screen().SelectedModel(), 1);
    ASSERT_EQ(Screen().SelectedSubmodel(), 0);
    Wheel(h, 575, kListY, true);
    EXPECT_EQ(Screen().SelectedModel(), 1);
    EXPECT_EQ(Screen().SelectedSubmodel(), 1);
    Wheel(h, 555, kListY, true);  // the model list's scroll bar
    EXPECT_EQ(Screen().SelectedModel(), 2);
}

// A row preselected off the first page shows its whole page: row 7 of 20 shows rows 5 to 9.
TEST_F(CarSelectScreenTest, APreselectedRowShowsItsWholePage) {
    ClearModelTable(GetAppContext()->m_models);
    std::vector<std::string> codes;
    for (int i = 0; i < 20; ++i) codes.push_back("M" + std::to_string(i));
    for (const std::string& code : codes) AddModel(code.c_str(), code.c_str(), {"STD"});
    CopyText(GetAppContext()->m_sdModelCode, "M7");
    g_autoSelectPending = 1;
    test::FrameHarness h([] { ShowCarSelectScreen(false); });
    ASSERT_EQ(Screen().SelectedModel(), 7);
    EXPECT_EQ(Screen().m_modelList.Top(), 5);
}

// Keys alone: Tab gives the model list the focus with its first row (framed), Down moves
// it, Tab goes on to the submodel list (framed, its first row), Enter presses "다 음".
TEST_F(CarSelectScreenTest, TabFramesEachListWithItsFirstRowAndEnterGoesOn) {
    test::FrameHarness h([] { ShowCarSelectScreen(false); });
    const auto framed = [&](const UILIST& list) {
        platform::FramePixels pixels = h.host.Frame(h.Id());
        const XRECT& r = list.m_listRect;
        const unsigned char* p = pixels.rows[r.top - 1] + (r.left + 20) * 3;
        return p[0] == 0xFF && p[1] == 0xE4 && p[2] == 0x33;  // B, G, R of the accent
    };
    EXPECT_FALSE(framed(Screen().m_modelList));
    h.Key(platform::InputKind::KeyDown, platform::VK_TAB);
    EXPECT_EQ(Screen().SelectedModel(), 0);
    EXPECT_EQ(Screen().SelectedSubmodel(), 0);
    EXPECT_TRUE(framed(Screen().m_modelList));
    h.Key(platform::InputKind::KeyDown, platform::VK_DOWN);
    EXPECT_EQ(Screen().SelectedModel(), 1);
    h.Key(platform::InputKind::KeyDown, platform::VK_TAB);
    EXPECT_TRUE(framed(Screen().m_submodelList));
    EXPECT_FALSE(framed(Screen().m_modelList));
    h.Key(platform::InputKind::KeyDown, platform::VK_DOWN);
    EXPECT_EQ(Screen().SelectedSubmodel(), 1);
    h.Key(platform::InputKind::KeyDown, platform::VK_RETURN);
    EXPECT_EQ(GetAppContext()->m_modelCode, std::string("RW"));
    EXPECT_EQ(GetAppContext()->m_submodelCode, std::string("STD_M"));
    ASSERT_NE(UI_GetActive(), nullptr);
    EXPECT_EQ(UI_GetActive()->m_nId, DLG_CAR_INFO_ID);
}

// The frame timer ticks on, but the screen is drawn only when it shows something new:
// every step of the spinner while "다 음" is still to come, the screen beneath the closed
// no-card notice, a press; nothing at all while the screen stands still.
TEST_F(ModelListScreenTest, DrawsOnlyWhatChangesAndNothingWhileItStandsStill) {
    test::FrameHarness h([] { ShowModelListScreen(); });
    MessageBoxes boxes(h);
    UI_MAIN* screen = GetModelListScreen();
    h.host.Advance(250);
    ASSERT_TRUE(TickUntil(h, [&] { return screen->m_pWorker == nullptr; }));
    EXPECT_EQ(h.PresentsOver(8), 8u) << "the spinner moves at every tick";
    ASSERT_TRUE(TickUntil(h, [&] { return screen->m_nextShown; }));
    h.host.Advance(250);  // the no-card notice, left with Escape
    ASSERT_EQ(boxes.Shown(), 1);
    EXPECT_EQ(h.PresentsOver(40), 0u) << "ten seconds of a screen that stands still";

    h.Press(450, 150);
    h.Release(450, 150);
    EXPECT_GE(h.PresentsOver(1), 1u);
    EXPECT_EQ(h.PresentsOver(20), 0u);
    EXPECT_EQ(UI_GetActive(), screen);
}

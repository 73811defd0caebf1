/*
 * Exercises the process-wide screen registry: opening and closing per slot, the active and home
 * screens, `UI_CloseAll` and `EndModal`. TearDown closes every screen and clears home and active,
 * since that state outlives each test.
 */
#include <gtest/gtest.h>

#include "tests/frame/FrameHarness.h"

using test::RecordingScreen;

namespace {
struct RegistryTest : ::testing::Test {
    std::vector<std::string> log;
    void TearDown() override {
        UI_CloseAll(0);
        UI_SetHome(nullptr);
        UI_SetActive(nullptr);
    }
};

struct CountingScreen : UI_VW {
    explicit CountingScreen(int id) : UI_VW(id) {}
    int OnCreate() override {
        ++creates;
        return 1;
    }
    void OnDestroy() override { ++destroys; }
    int creates = 0, destroys = 0;
};
}  // namespace

TEST_F(RegistryTest, OpenAndCloseRunOncePerOpen) {
    CountingScreen screen(5);
    // A second `Open` while open does not run `OnCreate` again; likewise a second `Close` does not
    // run `OnDestroy` again.
    EXPECT_EQ(screen.Open(nullptr), 1);
    EXPECT_EQ(screen.Open(nullptr), 1);
    EXPECT_EQ(screen.creates, 1);
    EXPECT_TRUE(screen.IsOpen());
    EXPECT_EQ(UI_GetSlot(screen.m_index), &screen);
    screen.Activate(nullptr);
    screen.Close();
    screen.Close();
    EXPECT_EQ(screen.destroys, 1);
    EXPECT_EQ(UI_GetActive(), nullptr);
    EXPECT_EQ(screen.m_index, -1);
    // It can be opened again.
    EXPECT_EQ(screen.Open(nullptr), 1);
    EXPECT_EQ(screen.creates, 2);
    screen.Close();
}

TEST_F(RegistryTest, CloseAllWalksFromTheLastSlotAndReturnsHome) {
    auto* home = new RecordingScreen(114, &log);
    auto* a = new RecordingScreen(112, &log);
    auto* b = new RecordingScreen(113, &log);
    auto* low = new RecordingScreen(50, &log);  // below 100: stays
    home->Open(nullptr);
    a->Open(nullptr);
    b->Open(nullptr);
    low->Open(nullptr);
    UI_SetHome(home);
    b->Activate(nullptr);
    log.clear();
    // Stops at a screen with the identifier: it becomes active again.
    EXPECT_TRUE(UI_CloseAll(112));
    EXPECT_EQ(UI_GetActive(), a);
    std::vector<std::string> expected{"113 destroy", "113 deleted", "112 reactivate"};
    EXPECT_EQ(log, expected);

    log.clear();
    // Without a stop identifier the walk closes 112 and the home 114, returns false and clears the
    // home, while the screen with identifier 50 stays open.
    EXPECT_FALSE(UI_CloseAll(0));
    expected = {"112 destroy", "112 deleted", "114 destroy", "114 deleted"};
    EXPECT_EQ(log, expected);
    // The home screen was deleted too: nothing deleted becomes active.
    EXPECT_EQ(UI_GetHome(), nullptr);
    EXPECT_EQ(UI_GetActive(), nullptr);
    EXPECT_TRUE(low->IsOpen());
    low->Close();
    delete low;
}

TEST_F(RegistryTest, EndModalGoesToTheWaitingCallerOrTheParent) {
    RecordingScreen parent(112, &log);
    RecordingScreen child(113, &log);
    child.Open(&parent);
    log.clear();
    child.m_modal = 1;
    EXPECT_EQ(child.EndModal(6), 1);
    EXPECT_TRUE(log.empty());
    // The first `EndModal` with `m_modal` set returns 1 and tells the parent nothing; the next
    // reaches the parent's child notice with the result 7.
    EXPECT_EQ(child.EndModal(7), 0);
    std::vector<std::string> expected{"112 child 113 7"};
    EXPECT_EQ(log, expected);
    RecordingScreen orphan(115, &log);
    // With no parent the result is kept in `m_result`.
    EXPECT_EQ(orphan.EndModal(2), 0);
    EXPECT_EQ(orphan.m_result, 2);
    child.Close();
}

TEST_F(RegistryTest, AFullRegistryLeavesTheScreenUnregistered) {
    std::vector<std::unique_ptr<CountingScreen>> screens;
    for (int i = 0; i < kScreenSlots + 1; ++i) {
        screens.push_back(std::make_unique<CountingScreen>(50));
        screens.back()->Open(nullptr);
    }
    EXPECT_EQ(screens[kScreenSlots - 1]->m_index, kScreenSlots - 1);
    // One screen past `kScreenSlots` gets no slot, `m_index` -1, yet still counts as open.
    EXPECT_EQ(screens[kScreenSlots]->m_index, -1);
    EXPECT_TRUE(screens[kScreenSlots]->IsOpen());
    for (auto& s : screens) s->Close();
}

TEST_F(RegistryTest, CloseAllWithAnEmptyRegistryActivatesTheHome) {
    CountingScreen home(114);
    UI_SetHome(&home);
    // With nothing to close the home becomes active; with no home, nothing does.
    EXPECT_FALSE(UI_CloseAll(0));
    EXPECT_EQ(UI_GetActive(), &home);
    UI_SetHome(nullptr);
    EXPECT_FALSE(UI_CloseAll(0));
    EXPECT_EQ(UI_GetActive(), nullptr);
}

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/MouseRouting.h"
#include "tests/frame/FrameHarness.h"

using test::FrameHarness;

namespace {

// Two containers whose buttons overlap at (150, 150): "front" (100,100)-(200,200) is named
// first, "back" (150,150)-(250,250) second. A click on the back's button 22 closes the
// screen, as the home and close buttons of the real screens do.
class TwoContainerScreen : public DLG_BASE {
public:
    TwoContainerScreen(std::vector<std::string>* log, bool* gone) : DLG_BASE(122), log_(log), gone_(gone) {}
    ~TwoContainerScreen() override { *gone_ = true; }
    int OnCreate() override {
        DLG_BASE::OnCreate();
        front.Setup(this, 1);
        back.Setup(this, 2);
        front.AddItemAt(11, 0, UI_VISIBLE | UI_ENABLED, 100, 100, 100, 100, 0, 15);
        back.AddItemAt(21, 0, UI_VISIBLE | UI_ENABLED, 150, 150, 100, 100, 0, 15);
        back.AddItemAt(22, 0, UI_VISIBLE | UI_ENABLED, 300, 300, 50, 50, 0, 15);
        return 1;
    }
    int OnMouseDown(int x, int y, unsigned) override { return RoutePress({&front, &back}, x, y) ? 1 : 0; }
    int OnMouseUp(int x, int y, unsigned) override {
        UICC* const took = RouteRelease({&front, &back}, x, y);
        // Nothing of this screen may be touched once a click has closed it.
        if (took) return 1;
        log_->push_back("none");
        return 0;
    }
    int OnCommand(int id, int code, std::intptr_t) override {
        if (code == UI_NOTIFY_PRESSED) log_->push_back("press " + std::to_string(id));
        if (code != UI_NOTIFY_CLICKED) return 1;
        log_->push_back("click " + std::to_string(id));
        if (id == 22) {
            Close();
            Destroy();
        }
        return 1;
    }

    UICC front;
    UICC back;

private:
    std::vector<std::string>* log_;
    bool* gone_;
};

struct MouseRoutingTest : ::testing::Test {
    std::vector<std::string> log;
    bool gone = false;
    TwoContainerScreen* screen = nullptr;
    std::unique_ptr<FrameHarness> frame;

    void SetUp() override {
        frame = std::make_unique<FrameHarness>([this] {
            screen = new TwoContainerScreen(&log, &gone);
            screen->Open(nullptr);
            screen->Activate(nullptr);
        });
    }
    void TearDown() override { frame.reset(); }
};

}  // namespace

TEST_F(MouseRoutingTest, TheFirstContainerInOrderTakesAPressOverBoth) {
    frame->Click(150, 150);
    frame->Click(220, 220);  // only the back's button is here
    frame->Click(50, 50);    // nothing is here
    EXPECT_EQ(log, (std::vector<std::string>{"press 11", "click 11", "press 21", "click 21", "none"}));
}

TEST_F(MouseRoutingTest, AReleaseAwayFromThePressedButtonClicksNothing) {
    frame->Press(120, 120);
    frame->Drag(220, 220);
    frame->Release(220, 220);  // over the other container's button
    EXPECT_EQ(log, (std::vector<std::string>{"press 11", "none"}));
    EXPECT_EQ(UICC::Active(), nullptr);
}

TEST_F(MouseRoutingTest, AClickThatClosesTheScreenEndsTheRouting) {
    frame->Click(320, 320);
    EXPECT_EQ(log, (std::vector<std::string>{"press 22", "click 22"}));
    EXPECT_TRUE(gone);
}

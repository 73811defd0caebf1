#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/HeadlessWindowHost.h"
#include "uikit/Fonts.h"
#include "uikit/HeadlessPresenter.h"
#include "uikit/Surface.h"
#include "uikit/UICC.h"
#include "uikit/UICommandTarget.h"
#include "uikit/XDC.h"

namespace test {

// What a widget told its screen.
struct Command {
    int id;
    int code;
    std::intptr_t param;
    bool operator==(const Command&) const = default;
};

// A screen stand-in that records every notification; `react` runs after recording.
class RecordingTarget : public UICommandTarget {
public:
    int OnCommand(int id, int code, std::intptr_t param) override {
        commands.push_back({id, code, param});
        if (react) react(id, code);
        return 1;
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const Command& c : commands) codes.push_back(c.code);
        return codes;
    }
    std::vector<Command> commands;
    std::function<void(int id, int code)> react;
};

// The surface on a headless presenter, the font of the build tree and a headless
// window host (its clock drives the widgets' timers).
class WidgetTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 900, kHeight = 600;

    static void SetUpTestSuite() {
        const std::string font = std::string(NORVALE_BIN_DIR) + "/KESTRA/IMAGE/iconc.uib";
        ASSERT_TRUE(xdc::LoadFontFile(font.c_str())) << font;
    }
    void SetUp() override {
        platform::WindowHost::SetCurrent(&host);
        SetSurfaceWindow(&presenter);
        ASSERT_TRUE(CreateSurface(kWidth, kHeight));
        Clear(0xFF000000);
    }
    void TearDown() override {
        UICC::SetActive(nullptr);
        DestroySurface();
        SetSurfaceWindow(nullptr);
        platform::WindowHost::SetCurrent(nullptr);
    }

    static void Clear(std::uint32_t color) {
        BeginDraw();
        GetSurfaceXDC()->FillRect(0, 0, kWidth, kHeight, color);
        EndDraw();
    }
    // B, G, R of a surface pixel.
    static std::uint32_t Pixel(int x, int y) {
        const unsigned char* p = GetSurfacePixels().rows[y] + 3 * x;
        return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
    }
    // Runs of rows inside the rectangle that hold a pixel other than `background`:
    // (first row, last row) of each.
    static std::vector<std::pair<int, int>> InkBands(const XRECT& r, std::uint32_t background) {
        std::vector<std::pair<int, int>> bands;
        bool inBand = false;
        for (int y = r.top; y < r.bottom; ++y) {
            bool ink = false;
            for (int x = r.left; x < r.right && !ink; ++x) ink = Pixel(x, y) != background;
            if (ink && !inBand) bands.push_back({y, y});
            if (ink) bands.back().second = y;
            inBand = ink;
        }
        return bands;
    }

    // First and last column inside the rectangle that hold a pixel other than `background`.
    static std::pair<int, int> InkColumns(const XRECT& r, std::uint32_t background) {
        std::pair<int, int> columns{-1, -1};
        for (int x = r.left; x < r.right; ++x)
            for (int y = r.top; y < r.bottom; ++y)
                if (Pixel(x, y) != background) {
                    if (columns.first < 0) columns.first = x;
                    columns.second = x;
                    break;
                }
        return columns;
    }

    platform::HeadlessWindowHost host;
    HeadlessPresenter presenter;
};

}  // namespace test

#pragma once
#include <cstdint>

// The three screen rectangles derived from the 900 x 600 window.
struct LayoutRect {
    int left, top, right, bottom;
};

struct ScreenLayout {
    LayoutRect content;        // (12, 56, 888, 538)
    LayoutRect contentToEdge;  // (12, 56, 888, 593)
    LayoutRect band;           // (60, 59, 840, 268)
};

inline constexpr int kThemeEntries = 113;

extern ScreenLayout g_layout;
// Colours (0xAABBGGRR) and a few sizes, cited by index; entry 0 stays 0.
extern std::uint32_t g_theme[kThemeEntries];

// Fills both tables; the context's constructor runs it.
void InitLayoutAndTheme();

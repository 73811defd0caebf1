/*
 * Fills the global layout rectangles from the 900 x 600 window and the theme table entry by entry,
 * using helpers that write either a run of distinct values or one value repeated.
 */
#include "frame/Theme.h"

#include <algorithm>
#include <initializer_list>

ScreenLayout g_layout{};
std::uint32_t g_theme[kThemeEntries] = {};

namespace {

constexpr int kWindowWidth = 900;
constexpr int kWindowHeight = 600;

// Writes the values into consecutive entries starting at `first`.
void SetRun(int first, std::initializer_list<std::uint32_t> values) {
    // Every entry from `first` up to `first` plus the number of values minus one must lie within
    // g_theme's kThemeEntries.
    std::copy(values.begin(), values.end(), g_theme + first);
}

// `last` is inclusive: SetRepeated(35, 39, ...) writes five entries.
void SetRepeated(int first, int last, std::uint32_t value) { std::fill(g_theme + first, g_theme + last + 1, value); }

}  // namespace

void InitLayoutAndTheme() {
    const LayoutRect content{12, 56, kWindowWidth - 12, kWindowHeight - 62};
    const int bandWidth = 780;
    // The content is 876 wide, so (876 - 780) / 2 = 48, and the band runs from x 60 to 840.
    const int margin = (content.right - content.left - bandWidth) / 2;  // 48
    g_layout.content = content;
    // It has the same sides as content but reaches down to 593, 7 pixels above the window's
    // bottom.
    g_layout.contentToEdge = {content.left, content.top, content.right, kWindowHeight - 7};
    // The band starts 3 pixels below the content's top and ends at the fixed y 268.
    g_layout.band = {content.left + margin, content.top + 3, content.left + margin + bandWidth, 268};

    g_theme[0] = 0;
    SetRun(1, {0xFFF3F3F3, 0xFFFFFFFF, 0xFFE5E5E5, 0xFFBEBEBE});
    SetRun(5, {2, 10, 3, 127, 1, 18});
    SetRun(11, {0xFFC7C7C7, 0xFF6C6C6C, 0xFFFFFFFF, 255, 0xFF000000, 0xFFFFE433, 0x6C000000, 0xFFFFE433, 255,
                0xFF42F8BD, 0x6C000000, 0xFF42F8BD, 255, 0xFFFFFFFF, 0xFF645B55, 0xFFBFBFBF, 0xFF8E8075});
    SetRun(28, {2, 10, 127});
    SetRun(31, {0xFF67554F, 0xFFDEDEDE, 0xFF00FFFF, 0xFF3C3C3C});
    SetRepeated(35, 39, 0xFFFFFFFF);
    // A disabled button's label stays readable on the disabled face (contrast above 4.5).
    SetRun(40, {0xFF000000, 0xFF00F2FF, 0xFFB0B0B0, 0xFFFFC8C8});
    SetRun(44, {102, 0x00181833, 0x00DEDEDE, 0x0000FFFF, 0xFFF3F3F3});
    SetRepeated(49, 52, 0x00A6A6BB);
    SetRepeated(53, 56, 0xFF000000);
    SetRun(57, {0x00363874, 255});
    SetRepeated(59, 62, 0xFFFFFFFF);
    SetRepeated(63, 66, 0xFFB1B1B1);
    SetRepeated(67, 70, 0xFF000000);
    SetRun(71, {0x00363874, 255});
    SetRun(73, {0xFF204BCA, 0xFF82ADFE, 0xFF00FFFF, 0xFF82ADFE});
    SetRepeated(77, 80, 0xFFB1B1B1);
    SetRun(81, {0xFFFFFFFF});
    SetRepeated(82, 84, 0xFF000000);
    SetRun(85, {0xFF477FFF, 255});
    SetRun(87, {0xFFB1A097, 0xFFDEDEDE, 0xFF00FFFF, 0xFF3C3C3C});
    SetRepeated(91, 94, 0xFF90837B);
    SetRepeated(95, 98, 0xFF382923);
    SetRun(99, {0xFFDBD2C7, 255});
    SetRun(101, {0x00FFFFFF, 0x00DEDEDE, 0x0000FFFF, 0x00FFFFFF});
    // Together with the next line, this fills up to entry 112, the last of the 113.
    SetRepeated(105, 108, 0x00A6A6BB);
    SetRepeated(109, 112, 0xFF000000);
}

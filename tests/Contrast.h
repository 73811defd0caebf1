#pragma once
#include <algorithm>
#include <cmath>

// WCAG 2 contrast: relative luminance of an sRGB colour, and the ratio of two of them
// (1 to 21; text needs at least 4.5).
namespace test {

inline double Luminance(int r, int g, int b) {
    auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

inline double Contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace test

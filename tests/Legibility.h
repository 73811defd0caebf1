#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/Contrast.h"
#include "uikit/Surface.h"
#include "uikit/XDC.h"

// The legibility check of the screen pictures: while a screen draws, every text it
// paints is seen with the pixels under it just before its glyphs land. A text is legible
// when its colour has a WCAG contrast of at least 4.5 against those pixels (the darkest
// or lightest few per cent of them excepted, so an antialiased edge does not count but a
// text half on a lighter box does), lies wholly inside the window and overlaps no other
// text, and that nothing drawn later covers it.
namespace test {

inline constexpr double kMinimumContrast = 4.5;
// The share of the pixels under a text that may fall short (antialiased art edges).
inline constexpr double kContrastSlack = 0.05;
// The share of a text's pixels that later drawing may change before it counts as covered.
inline constexpr double kCoveredShare = 0.03;

struct SeenText {
    DrawnText drawn;
    double contrast = 0;  // against the pixels under it, the slack excepted
    std::vector<unsigned char> painted;  // its box's B, G, R pixels right after its glyphs
};

class LegibilityWatch {
public:
    explicit LegibilityWatch(XDC* dc) : dc_(dc) {
        dc_->ObserveTexts([this](const DrawnText& text, bool painted) {
            if (!painted) seen_.push_back({text, ContrastUnder(text), {}});
            else if (!seen_.empty()) seen_.back().painted = BoxPixels(text.box);
        });
    }
    ~LegibilityWatch() { dc_->ObserveTexts(nullptr); }
    LegibilityWatch(const LegibilityWatch&) = delete;
    LegibilityWatch& operator=(const LegibilityWatch&) = delete;

    void Clear() { seen_.clear(); }
    const std::vector<SeenText>& Seen() const { return seen_; }

    // One line per fault: too little contrast, outside the window, on another text.
    std::vector<std::string> Faults() const {
        std::vector<std::string> faults;
        const SurfacePixels surface = Pixels();
        const int width = surface.width, height = surface.height;
        for (std::size_t i = 0; i < seen_.size(); ++i) {
            const SeenText& t = seen_[i];
            const XRECT& b = t.drawn.box;
            const std::string where = "\"" + t.drawn.text + "\" at " + std::to_string(b.left) + "," + std::to_string(b.top) +
                                      "-" + std::to_string(b.right) + "," + std::to_string(b.bottom);
            if (t.contrast < kMinimumContrast)
                faults.push_back(where + ": contrast " + std::to_string(t.contrast).substr(0, 4));
            if (b.left < 0 || b.top < 0 || b.right > width || b.bottom > height) faults.push_back(where + ": outside the window");
            if (Covered(t)) faults.push_back(where + ": covered by a later drawing");
            if (t.drawn.wrapped) continue;
            for (std::size_t j = i + 1; j < seen_.size(); ++j) {
                const SeenText& o = seen_[j];
                if (o.drawn.wrapped || !Overlap(b, o.drawn.box)) continue;
                // The same text drawn again in the same place is one text.
                if (o.drawn.text == t.drawn.text && SameBox(b, o.drawn.box)) continue;
                faults.push_back(where + ": overlaps \"" + o.drawn.text + "\"");
            }
        }
        return faults;
    }

private:
    static bool Overlap(const XRECT& a, const XRECT& b) {
        // One pixel of antialiasing on touching boxes is no overlap.
        return std::min(a.right, b.right) - std::max(a.left, b.left) > 1 &&
               std::min(a.bottom, b.bottom) - std::max(a.top, b.top) > 1;
    }
    // The pixels the watched context draws on (the screen's surface, or a dialog's own).
    SurfacePixels Pixels() const { return SurfacePixels{dc_->SurfaceRows(), dc_->SurfaceWidth(), dc_->SurfaceHeight()}; }

    static bool SameBox(const XRECT& a, const XRECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }

    // The B, G, R pixels of the box's part inside the surface, row by row.
    std::vector<unsigned char> BoxPixels(const XRECT& box) const {
        const SurfacePixels s = Pixels();
        std::vector<unsigned char> pixels;
        if (!s.rows) return pixels;
        for (int y = std::max(0, box.top); y < std::min(s.height, box.bottom); ++y)
            for (int x = std::max(0, box.left); x < std::min(s.width, box.right); ++x)
                pixels.insert(pixels.end(), s.rows[y] + x * 3, s.rows[y] + x * 3 + 3);
        return pixels;
    }
    // Whether a later drawing changed more than a few of the text's pixels (the same text
    // drawn again in its place changes none).
    bool Covered(const SeenText& t) const {
        const std::vector<unsigned char> now = BoxPixels(t.drawn.box);
        if (now.size() != t.painted.size() || now.empty()) return false;
        std::size_t changed = 0;
        for (std::size_t i = 0; i < now.size(); i += 3)
            for (std::size_t k = 0; k < 3; ++k)
                if (std::abs(int(now[i + k]) - int(t.painted[i + k])) > 24) {
                    ++changed;
                    break;
                }
        return static_cast<double>(changed) > kCoveredShare * static_cast<double>(now.size() / 3);
    }

    double ContrastUnder(const DrawnText& text) const {
        const SurfacePixels s = Pixels();
        unsigned char* const* rows = s.rows;
        if (!rows) return 0;
        const std::uint32_t c = text.color;
        const double ink = Luminance(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        const int width = s.width, height = s.height;
        std::vector<double> contrasts;
        for (int y = std::max(0, text.box.top); y < std::min(height, text.box.bottom); ++y)
            for (int x = std::max(0, text.box.left); x < std::min(width, text.box.right); ++x) {
                const unsigned char* p = rows[y] + x * 3;  // B, G, R
                contrasts.push_back(Contrast(ink, Luminance(p[2], p[1], p[0])));
            }
        if (contrasts.empty()) return 0;
        std::sort(contrasts.begin(), contrasts.end());
        return contrasts[static_cast<std::size_t>(static_cast<double>(contrasts.size()) * kContrastSlack)];
    }

    XDC* dc_;
    std::vector<SeenText> seen_;
};

}  // namespace test

#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/TestSupport.h"
#include "uikit/ImageDecoders.h"
#include "uikit/PngWriter.h"
#include "uikit/XIMAGE.h"

// Golden pictures: every picture test compares its drawing with a committed PNG under
// tests/inputs/golden/ by one rule. A channel may differ by at most kGoldenWorstChannel
// and the mean difference over all channels must stay below kGoldenMeanChannel, so an
// antialiasing change of a few edge pixels passes while a moved shape or a lost text
// does not. On a mismatch the drawn picture is kept beside the golden one as
// "NAME.actual.png" for inspection; NORVALE_UPDATE_GOLDEN=1 rewrites the golden pictures.
namespace test {

constexpr int kGoldenWorstChannel = 24;
constexpr double kGoldenMeanChannel = 1.0;

inline std::string GoldenPath(const std::string& name) {
    return std::string(NORVALE_TEST_INPUTS) + "/golden/" + name;
}

inline std::string ActualPicturePath(const std::string& name) {
    const std::string golden = GoldenPath(name);
    return golden.substr(0, golden.size() - 4) + ".actual.png";
}

// How far two decoded pictures lie apart; sizes must match.
struct PictureDifference {
    bool sameSize = false;
    int worst = 0;
    double mean = 0;
};

inline PictureDifference ComparePictures(const XIMAGE& a, const XIMAGE& b) {
    PictureDifference d;
    if (a.width != b.width || a.height != b.height || a.bitsPerPixel != b.bitsPerPixel) return d;
    d.sameSize = true;
    const int channels = a.bitsPerPixel / 8;
    long total = 0;
    unsigned char** ra = ImageRows(a);
    unsigned char** rb = ImageRows(b);
    for (int y = 0; y < a.height; ++y)
        for (int i = 0; i < a.width * channels; ++i) {
            const int diff = std::abs(ra[y][i] - rb[y][i]);
            total += diff;
            d.worst = std::max(d.worst, diff);
        }
    const long count = static_cast<long>(a.width) * a.height * channels;
    d.mean = count ? static_cast<double>(total) / count : 0;
    return d;
}

// Compares the B, G, R surface rows with the golden picture NAME (a .png file name).
inline void ExpectGolden(const SurfacePixels& picture, const std::string& name) {
    const std::string golden = GoldenPath(name);
    if (std::getenv("NORVALE_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        ASSERT_TRUE(WriteSurfacePng(picture, golden)) << golden;
        return;
    }
    TempDir dir;
    const std::string drawn = dir / "drawn.png";
    ASSERT_TRUE(WriteSurfacePng(picture, drawn)) << drawn;
    XIMAGE expected{}, actual{};
    const bool decoded = DecodePngFile(golden.c_str(), expected) && DecodePngFile(drawn.c_str(), actual);
    const PictureDifference d = decoded ? ComparePictures(expected, actual) : PictureDifference{};
    FreeImage(expected);
    FreeImage(actual);
    const bool same = d.sameSize && d.worst <= kGoldenWorstChannel && d.mean < kGoldenMeanChannel;
    std::error_code ec;
    if (same) {
        std::filesystem::remove(ActualPicturePath(name), ec);
        return;
    }
    std::filesystem::copy_file(drawn, ActualPicturePath(name), std::filesystem::copy_options::overwrite_existing, ec);
    ADD_FAILURE() << name << " differs from its golden picture ("
                  << (!decoded ? "golden picture missing or unreadable"
                               : !d.sameSize ? "different size"
                                             : "worst channel " + std::to_string(d.worst) + ", mean " +
                                                   std::to_string(d.mean))
                  << "); the drawn picture is at " << ActualPicturePath(name);
}

}  // namespace test

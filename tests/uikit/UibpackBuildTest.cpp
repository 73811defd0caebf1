// uibpack build checks every picture it packs as it is with the program's own decoder:
// a picture the program could not draw fails the build and is named.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "tests/TestSupport.h"
#include "tests/uikit/ImageFixtures.h"
#include "tools/uibpack/Encoders.h"

namespace {

using fixture::Picture;
using fixture::Rgba;

// Writes the manifest to skin.txt and runs uibpack build from the build tree into skin.uib. Error
// output is merged into the captured output so the test can search it.
test::CommandResult Build(const test::TempDir& dir, const std::string& manifest) {
    test::WriteFile(dir / "skin.txt", manifest);
    return test::RunCommand(std::string(NORVALE_BIN_DIR) + "/uibpack build " + (dir / "skin.txt") + " " +
                            (dir / "skin.uib") + " 2>&1");
}

TEST(UibpackBuild, PicturesTheProgramCannotDecodeFailTheBuild) {
    const Picture picture(6, 4, [](int x, int y) {
        return Rgba{static_cast<unsigned char>(x * 40), static_cast<unsigned char>(y * 60), 90, 255};
    });
    test::TempDir dir("norvale-uibpack");
    test::WriteFile(dir / "good.png", fixture::Png(picture));
    test::WriteFile(dir / "good.jpg", fixture::Jpeg(picture));
    test::WriteFile(dir / "good.bmp", fixture::Bmp(picture, 24));
    // Each manifest line gives an id, a picture kind and a file name.
    const std::string good = "1 png good.png\n2 jpeg good.jpg\n3 bmp good.bmp\n";
    ASSERT_EQ(Build(dir, good).exitCode, 0);
    ASSERT_TRUE(std::filesystem::exists(dir / "skin.uib"));

    std::string damagedPng = fixture::Png(picture);
    damagedPng[20] ^= 0x40;  // the header's checksum no longer matches
    const std::string bmp = fixture::Bmp(picture, 24);
    struct Case {
        const char* name;
        const char* kind;
        std::string content;
    } cases[] = {
        {"cmyk.jpg", "jpeg", EncodeJpegRows(6, 4, 4, 90, [](int, unsigned char* row) { std::memset(row, 80, 24); })},
        {"damaged.png", "png", damagedPng},
        {"cut.png", "png", fixture::Png(picture).substr(0, 40)},
        {"cut.bmp", "bmp", bmp.substr(0, bmp.size() - 10)},
        {"text.jpg", "jpeg", "not a picture at all"},
    };
    for (const Case& c : cases) {
        // The previous output is removed so the check below shows that a failed build leaves no
        // package.
        std::filesystem::remove(dir / "skin.uib");
        test::WriteFile(dir / c.name, c.content);
        // The bad picture is added as entry 4 after the three good ones, so only it can make the
        // build fail.
        const test::CommandResult result = Build(dir, good + "4 " + c.kind + " " + c.name + "\n");
        EXPECT_EQ(result.exitCode, 1) << c.name;
        // The failure message has to name the offending file.
        EXPECT_NE(result.output.find(c.name), std::string::npos) << result.output;
        EXPECT_FALSE(std::filesystem::exists(dir / "skin.uib")) << c.name;
    }
}

}  // namespace

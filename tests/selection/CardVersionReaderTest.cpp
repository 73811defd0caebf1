/*
 * Tests CardVersionReader, which reads the selected card's version files into the app context only
 * when the selected drive is listed as removable in the NORVALE_VOLUMES file. The fixture creates
 * one card folder, lists it as a removable volume and selects it. Describe rewrites the volume's
 * type, so a test can turn the same folder into a fixed or remote drive.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "frame/AppContext.h"
#include "frame/CopyText.h"
#include "selection/CardVersionFiles.h"
#include "selection/CardVersionReader.h"
#include "tests/TestSupport.h"

namespace {

// A card folder described as a removable volume through NORVALE_VOLUMES.
class CardReaderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slash keeps card_ in the form used for a selected drive, so the CopyText
        // below stores the same string.
        card_ = dir_ / "card/";
        std::filesystem::create_directories(card_);
        setenv("NORVALE_VOLUMES", (dir_ / "volumes.json").c_str(), 1);
        Describe("removable");
        CopyText(GetAppContext()->m_selectedDrive, card_);
    }
    void TearDown() override {
        unsetenv("NORVALE_VOLUMES");
        GetAppContext()->m_selectedDrive[0] = '\0';
    }
    void Describe(const char* type) {
        test::WriteFile(dir_ / "volumes.json",
                        std::string(R"({"volumes": [{"root": "card", "type": ")") + type + R"("}]})");
    }

    test::TempDir dir_;
    std::string card_;
};

}  // namespace

TEST_F(CardReaderFixture, ReadsEachFileOncePerReader) {
    test::WriteFile(SwVersionPath(card_), "HX.1.0.0.0.PRO");
    CardVersionReader reader;
    // The first call reads the software file. With no map file, m_mapVersionRead stays 0, so a
    // later call tries the map again.
    EXPECT_EQ(reader.ReadCardVersions(), 1);
    EXPECT_STREQ(GetAppContext()->m_sdModelCode, "HX");
    EXPECT_EQ(reader.m_mapVersionRead, 0);  // no map file: not read, tried again later

    test::WriteFile(SwVersionPath(card_), "RW.1.0.0.0.PRO");
    test::WriteFile(MapVersionPath(card_), R"({"map_data_version": "24.1"})");
    // The same reader skips the software file it has already read, so the model stays HX, but it
    // now reads the map file that appeared.
    EXPECT_EQ(reader.ReadCardVersions(), 1);
    EXPECT_STREQ(GetAppContext()->m_sdModelCode, "HX");  // read once per reader
    EXPECT_EQ(reader.m_mapVersionRead, 1);
    EXPECT_STREQ(GetAppContext()->m_sdMapVersion, "24.1");

    CardVersionReader another;
    // A new reader starts over and picks up the rewritten software file.
    EXPECT_EQ(another.ReadCardVersions(), 1);
    EXPECT_STREQ(GetAppContext()->m_sdModelCode, "RW");
}

TEST_F(CardReaderFixture, ReadsNothingFromADriveThatIsNotRemovable) {
    test::WriteFile(SwVersionPath(card_), "ZZ.1.0.0.0.PRO");
    CopyText(GetAppContext()->m_sdModelCode, "KEPT");
    for (const char* type : {"fixed", "remote"}) {
        Describe(type);
        CardVersionReader reader;
        // A fixed or remote drive gives 0 and leaves the earlier model code untouched.
        EXPECT_EQ(reader.ReadCardVersions(), 0) << type;
        EXPECT_STREQ(GetAppContext()->m_sdModelCode, "KEPT");
    }
    Describe("removable");
    GetAppContext()->m_selectedDrive[0] = '\0';  // no card
    CardVersionReader reader;
    // An empty selected drive gives 0.
    EXPECT_EQ(reader.ReadCardVersions(), 0);
    // A card without swversion.info names no vehicle and no version: nothing of an
    // earlier card stays.
    CopyText(GetAppContext()->m_selectedDrive, card_);
    CopyText(GetAppContext()->m_sdSwVersionText, "KEPT.1");
    std::filesystem::remove(SwVersionPath(card_));
    EXPECT_EQ(reader.ReadCardVersions(), 0);
    EXPECT_STREQ(GetAppContext()->m_sdModelCode, "");
    EXPECT_STREQ(GetAppContext()->m_sdSwVersionText, "");
}

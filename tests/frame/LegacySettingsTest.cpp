/*
 * Checks how SaveLegacySettings writes the legacy settings block and the card path into
 * Save/ui_setting.cfg. It also checks how, when config/config.ini is present, the save imports
 * that file into the block and deletes it, and how GetProfileValue looks up keys. The fixture
 * points the program and save folders at a temporary directory and resets the block in the global
 * app context, so every test starts with a zeroed block and the same card path.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "frame/AppContext.h"
#include "frame/CopyText.h"
#include "frame/LegacySettings.h"
#include "frame/ProfileFile.h"
#include "tests/TestSupport.h"
#include "uikit/Paths.h"

namespace {

class LegacySettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramFolder(program_.path().c_str());
        SetSaveFolder((program_ / "Save").c_str());
        GetAppContext()->m_legacySettings = LegacySettingsBlock{};
        CopyText(GetAppContext()->m_naviPath, "/media/alice/NAVI/");
    }
    void TearDown() override {
        ReleaseFolderSettings();
        GetAppContext()->m_legacySettings = LegacySettingsBlock{};
        GetAppContext()->m_naviPath[0] = '\0';
    }
    std::string SettingsFile() const { return program_ / "Save/ui_setting.cfg"; }
    std::string ConfigFile() const { return program_ / "config/config.ini"; }

    test::TempDir program_;
};

// Reads a native-endian 32-bit integer at the offset; memcpy avoids an unaligned read from the
// string's buffer.
std::int32_t Int32At(const std::string& bytes, std::size_t offset) {
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The text from the offset up to its first NUL byte.
std::string TextAt(const std::string& bytes, std::size_t offset) { return std::string(bytes.c_str() + offset); }

}  // namespace

TEST_F(LegacySettingsFixture, FirstSaveCreatesTheFileWithTheBlockAndCardPath) {
    ASSERT_EQ(SaveLegacySettings(), 1);
    const std::string bytes = test::ReadFile(SettingsFile());
    // A new file is 12821 bytes; its first four bytes hold 2564, the length of the block after
    // them, so the block ends at 4 + 2564 = 2568.
    ASSERT_EQ(bytes.size(), 12821u);
    EXPECT_EQ(Int32At(bytes, 0), 2564);
    EXPECT_EQ(TextAt(bytes, 1068), "/media/alice/NAVI/");
    // 18 is the length of the card path, so every byte after it, its terminator included, must be
    // zero.
    EXPECT_EQ(bytes.substr(1068 + 18).find_first_not_of('\0'), std::string::npos);
    // Bytes 4 to 1068, the block fields before the card path, are zero because SetUp cleared the
    // block.
    EXPECT_EQ(bytes.substr(4, 1064).find_first_not_of('\0'), std::string::npos);

    // A later save rewrites the block in place; the file keeps its length.
    CopyText(GetAppContext()->m_naviPath, "/media/bob/CARD/");
    ASSERT_EQ(SaveLegacySettings(), 1);
    const std::string again = test::ReadFile(SettingsFile());
    EXPECT_EQ(again.size(), 12821u);
    EXPECT_EQ(TextAt(again, 1068), "/media/bob/CARD/");
}

TEST_F(LegacySettingsFixture, AnExistingFileKeepsItsLengthAndAShortOneFails) {
    struct Case {
        std::size_t size;
        int result;
    } cases[] = {{2568, 1}, {5000, 1}, {2567, 0}, {100, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        test::WriteFile(SettingsFile(), std::string(c.size, 'x'));
        EXPECT_EQ(SaveLegacySettings(), c.result);
        const std::string bytes = test::ReadFile(SettingsFile());
        EXPECT_EQ(bytes.size(), c.size);
        if (c.result) {
            EXPECT_EQ(Int32At(bytes, 0), 2564);
            EXPECT_EQ(TextAt(bytes, 1068), "/media/alice/NAVI/");
            // Bytes past the block's end at 2568 keep their old filler.
            EXPECT_EQ(bytes.substr(2568), std::string(c.size - 2568, 'x'));
        }
    }
}

TEST_F(LegacySettingsFixture, ImportsTheOldConfigOnceAndDeletesIt) {
    // CP949 values: "홍길동" and a device name; Size longer than its 32-byte field.
    test::WriteFile(ConfigFile(),
                    "; old settings\r\n[other]\r\nUserName=wrong\r\n[CONFIG]\r\n"
                    "  username =  \xC8\xAB\xB1\xE6\xB5\xBF \r\n"
                    "Download=\"C:\\Navi Download\"\r\n"
                    "Size=" + std::string(40, '9') + "\r\n"
                    "Device=Load Error\r\n");
    // This save imports and deletes config.ini but does not write the settings file.
    ASSERT_EQ(SaveLegacySettings(), 1);
    EXPECT_FALSE(std::filesystem::exists(ConfigFile()));
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));  // written only at the next save
    const LegacySettingsBlock& block = GetAppContext()->m_legacySettings;
    EXPECT_STREQ(block.userName, "홍길동");
    EXPECT_STREQ(block.download, "C:\\Navi Download");
    // Size had 40 digits; its 32-byte field keeps 31 of them and the terminator.
    EXPECT_EQ(std::string(block.size), std::string(31, '9'));
    // The value given for Device is not kept; the field stays empty.
    EXPECT_STREQ(block.device, "");
    EXPECT_EQ(block.version, GetAppContext()->m_version);

    ASSERT_EQ(SaveLegacySettings(), 1);
    const std::string bytes = test::ReadFile(SettingsFile());
    // In the file the block starts at byte 4: the version there, the user name at 8, the download
    // folder at 808, the card path at 1068.
    EXPECT_EQ(Int32At(bytes, 4), GetAppContext()->m_version);
    EXPECT_EQ(TextAt(bytes, 8), "홍길동");
    EXPECT_EQ(TextAt(bytes, 4 + 804), "C:\\Navi Download");
    EXPECT_EQ(TextAt(bytes, 1068), "/media/alice/NAVI/");
}

TEST_F(LegacySettingsFixture, ImportCutsValuesToTheirFieldsWithoutSplittingCharacters) {
    std::string longName;
    for (int i = 0; i < 200; ++i) longName += "\xC8\xAB";  // 200 x "홍" in CP949, 600 bytes in UTF-8
    test::WriteFile(ConfigFile(), "[config]\nUserName=" + longName + "\nSize=" + std::string(20, '\xFF') + "\n");
    ASSERT_EQ(SaveLegacySettings(), 1);
    const LegacySettingsBlock& block = GetAppContext()->m_legacySettings;
    // The user name field holds 511 bytes before its terminator; 170 three-byte characters fill
    // 510 and a 171st would need 513, so the cut falls on a character boundary.
    EXPECT_EQ(std::strlen(block.userName), 510u);  // 170 characters of 3 bytes in 511
    EXPECT_EQ(block.device[0], '\0');  // missing key
    EXPECT_STREQ(block.size, "");      // neither CP949 nor UTF-8
}

// Section and key match without case and only the first match counts; names and values are
// trimmed, one pair of double or single quotes is removed while a lone quote stays, lines without
// '=' and ';' lines are not keys, an empty value is an empty string, and a later repeat of a
// section is not searched.
TEST(ProfileFile, FindsValuesAsTheProfileFunctionsDo) {
    const std::string text =
        "[config]\nName=first\nname=second\n  Spaced  =  a b  \nQuoted=\"q v\"\nSingle='s'\nHalf=\"h\n"
        "NoEquals\n;Comment=x\nEmpty=\n[config]\nLater=x\n[Other]\nName=other\n";
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"config", "NAME", "first"},  {"CONFIG", "spaced", "a b"}, {"config", "Quoted", "q v"},
        {"config", "Single", "s"},    {"config", "Half", "\"h"},   {"config", "NoEquals", std::nullopt},
        {"config", ";Comment", std::nullopt}, {"config", "Empty", ""}, {"config", "Later", std::nullopt},
        {"other", "name", "other"},   {"missing", "Name", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetProfileValue(text, c.section, c.key), c.value) << c.section << "/" << c.key;
}

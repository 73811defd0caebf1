/*
 * Tests the card version files. ReadSwVersion fills the app context's card fields from the
 * software and card version files and, given a flag pointer, matches the vehicle against the model
 * table. ReadMapVersion reads the map data version from a JSON file. WriteCardVersionFiles and
 * DeleteCardVersionFiles manage the swversion folder. The app context is global, so the fixture
 * builds its own model table and clears the card fields in both SetUp and TearDown, which keeps
 * one test's values out of the next.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "frame/AppContext.h"
#include "frame/CopyText.h"
#include "frame/ModelTable.h"
#include "selection/CardVersionFiles.h"
#include "selection/VehicleRecognition.h"
#include "tests/TestSupport.h"

namespace {

AppContext& Context() { return *GetAppContext(); }

// Empties every field that reading and recognition write, so a field left over from an earlier
// case cannot make a check pass.
void ClearCardFields() {
    AppContext& c = Context();
    c.m_sdVersion[0] = c.m_sdSwVersion[0] = c.m_sdSwVersionText[0] = '\0';
    c.m_sdModelCode[0] = c.m_sdSubmodelCode[0] = '\0';
    c.m_sdMapVersion[0] = c.m_sdMapDataVersion[0] = '\0';
    c.m_modelCode[0] = c.m_modelName[0] = c.m_submodelCode[0] = c.m_submodelName[0] = '\0';
    c.m_fileName.clear();
}

// Year and generation are fixed. The description is what recognition copies into m_fileName, for
// example RW_STD_M_2021 below.
SubmodelRecord Submodel(const char* code, const char* name, const char* description) {
    SubmodelRecord s{};
    CopyText(s.code, code);
    CopyText(s.name, name);
    CopyText(s.year, "2023");
    s.generation = 2;
    CopyText(s.description, description);
    return s;
}

// A model table of the test's own: HX (PRO, STD), RW (STD_M), a second HX (LUX).
class ModelTableFixture : public ::testing::Test {
protected:
    void SetUp() override {
        hx_.Init(sizeof(SubmodelRecord));
        rw_.Init(sizeof(SubmodelRecord));
        hx2_.Init(sizeof(SubmodelRecord));
        // One record s is reused for every Append, so the table relies on Append copying the
        // record.
        SubmodelRecord s = Submodel("PRO", "HX Pro", "HX_PRO_2023");
        hx_.Append(&s);
        s = Submodel("STD", "HX Standard", "HX_STD_2023");
        hx_.Append(&s);
        s = Submodel("STD_M", "RW Standard M", "RW_STD_M_2021");
        rw_.Append(&s);
        s = Submodel("LUX", "HX Luxury", "HX_LUX_2024");
        hx2_.Append(&s);
        AddModel("HX", "Haulmax", &hx_);
        AddModel("RW", "Roadworker", &rw_);
        // A second model with the code HX, whose LUX submodel must not be found, because
        // recognition searches only the first HX.
        AddModel("HX", "Haulmax II", &hx2_);
        ClearCardFields();
    }
    void TearDown() override {
        Context().m_models.Reset();
        ClearCardFields();
    }
    void AddModel(const char* code, const char* name, RECORD_ARRAY* submodels) {
        ModelRecord m{};
        CopyText(m.code, code);
        CopyText(m.name, name);
        m.submodels = submodels;
        Context().m_models.Append(&m);
    }
    // Writes the card's files and reads them as the model list screen does.
    int ReadCard(const std::string& swLine, bool* autoSelected, const char* sdLine = nullptr) {
        test::WriteFile(SwVersionPath(card_.path()), swLine);
        if (sdLine) test::WriteFile(SdVersionPath(card_.path()), sdLine);
        // The result is 1 when the software file was read and 0 without it, as the next two tests
        // show.
        return ReadSwVersion(SwVersionPath(card_.path()), SdVersionPath(card_.path()), autoSelected);
    }

    test::TempDir card_;
    RECORD_ARRAY hx_, rw_, hx2_;
};

}  // namespace

TEST_F(ModelTableFixture, SoftwareVersionLinesGiveTheCodes) {
    const std::string longLine(60, 'A');
    struct Case {
        std::string line;
        std::string swVersion;  // m_sdSwVersion
        std::string model;
        std::string submodel;
    } cases[] = {
        {"RWKE.1.0.2.3.STD_H", "RWKE.1.0.2.3.STD_H", "RW", "STD_M"},
        {"RWKE.1.0.2.3.STD_M", "RWKE.1.0.2.3.STD_M", "RWKE", "STD_M"},
        {"RW.1.0.2.3.STD_H", "RW.1.0.2.3.STD_H", "RW", "STD_H"},
        {"HX.1.2", "HX.1.2", "HX", ""},
        {"HX.1.0.2.3.PRO\r\nsecond line", "HX.1.0.2.3.PRO", "HX", "PRO"},
        {"HX.1.0.2.3.PRO\nx", "HX.1.0.2.3.PRO", "HX", "PRO"},
        {"HX.1.0.2.3.PRO.extra.fields", "HX.1.0.2.3.PRO.extra.fields", "HX", "PRO"},
        // A byte-order mark (a Windows editor saved the file) is no part of the model code;
        // a second one is.
        {"\xEF\xBB\xBFHX.1.0.2.3.PRO", "HX.1.0.2.3.PRO", "HX", "PRO"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFHX.1.2", "\xEF\xBB\xBFHX.1.2", "\xEF\xBB\xBFHX", ""},
        {"", "", "", ""},
        {std::string("HX\xff\xfe.1.2.3.4.PRO\0tail", sizeof "HX\xff\xfe.1.2.3.4.PRO\0tail" - 1), "HX\xff\xfe.1.2.3.4.PRO", "HX\xff\xfe", "PRO"},
        // Longer than this program ever writes: kept cut in the version, no codes.
        {longLine, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "", ""},
        {std::string(32, 'M') + ".1.2.3.4.PRO", std::string(32, 'M') + ".1.2.3.4.PRO", "", "PRO"},
        {"HX.1.2.3.4." + std::string(31, 'S'), "HX.1.2.3.4." + std::string(31, 'S'), "HX", std::string(31, 'S')},
    };
    // Rules read off the cases. The model code is the text before the first dot and the submodel
    // the sixth dot-separated field, so "HX.1.2" gives a model alone, and extra fields are
    // ignored. The line ends at CR, LF or NUL. Bytes before the first dot are kept as they are. A
    // 32-character model code is dropped while the submodel is kept, and a 31-character submodel
    // survives. A 60-character line keeps its first 49 characters and gives no codes. RWKE/STD_H
    // maps to RW/STD_M.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ReadCard(c.line, nullptr), 1);
        EXPECT_EQ(Context().m_sdSwVersion, c.swVersion);
        EXPECT_EQ(Context().m_sdModelCode, c.model);
        EXPECT_EQ(Context().m_sdSubmodelCode, c.submodel);
    }
    // The text copy keeps the whole line (up to 199 characters).
    ReadCard(longLine + "\r\n", nullptr);
    EXPECT_EQ(std::string(Context().m_sdSwVersionText), longLine);
    ReadCard(std::string(300, 'B'), nullptr);
    EXPECT_EQ(std::strlen(Context().m_sdSwVersionText), 199u);
}

TEST_F(ModelTableFixture, CardVersionFileIsReadEvenWithoutTheSoftwareFile) {
    // Without the software file the result is 0, yet m_sdVersion is still read: 80 characters are
    // cut to 49, and no model code is set.
    test::WriteFile(SdVersionPath(card_.path()), std::string(80, 'V') + "\r\n");
    EXPECT_EQ(ReadSwVersion(SwVersionPath(card_.path()), SdVersionPath(card_.path())), 0);
    EXPECT_EQ(std::string(Context().m_sdVersion), std::string(49, 'V'));
    EXPECT_STREQ(Context().m_sdModelCode, "");

    // With the card version file gone m_sdVersion stays empty. When it is present, its line end is
    // dropped.
    std::filesystem::remove(SdVersionPath(card_.path()));
    EXPECT_EQ(ReadCard("HX.1.0.2.3.PRO", nullptr), 1);
    EXPECT_STREQ(Context().m_sdVersion, "");
    EXPECT_EQ(ReadCard("HX.1.0.2.3.PRO", nullptr, "HX.1.0.2.3.PRO\n"), 1);
    EXPECT_STREQ(Context().m_sdVersion, "HX.1.0.2.3.PRO");
}

// A FIFO, a folder or a device where a card file should be: read as missing, at once.
TEST_F(ModelTableFixture, CardFilesThatAreNoRegularFilesAreNeverWaitedOn) {
    // The parent folders are created first, because mkfifo makes only the FIFO itself.
    std::filesystem::create_directories(std::filesystem::path(SwVersionPath(card_.path())).parent_path());
    std::filesystem::create_directories(std::filesystem::path(MapVersionPath(card_.path())).parent_path());
    ASSERT_EQ(mkfifo(SwVersionPath(card_.path()).c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(SdVersionPath(card_.path()).c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(MapVersionPath(card_.path()).c_str(), 0644), 0);
    // Reading a FIFO with no writer could block. Here it returns at once and counts as a missing
    // file, and the map version falls back to kUnknownMapVersion.
    EXPECT_EQ(ReadSwVersion(SwVersionPath(card_.path()), SdVersionPath(card_.path())), 0);
    EXPECT_STREQ(Context().m_sdVersion, "");
    EXPECT_STREQ(Context().m_sdModelCode, "");
    EXPECT_EQ(ReadMapVersion(MapVersionPath(card_.path())), 0);
    EXPECT_STREQ(Context().m_sdMapVersion, kUnknownMapVersion);

    std::filesystem::remove(SwVersionPath(card_.path()));
    // A folder at the software path and a character device as the card file are read as missing
    // too.
    std::filesystem::create_directories(SwVersionPath(card_.path()));
    EXPECT_EQ(ReadSwVersion(SwVersionPath(card_.path()), "/dev/zero"), 0);
    EXPECT_STREQ(Context().m_sdVersion, "");
    EXPECT_EQ(ReadMapVersion("/dev/zero"), 0);
}

TEST_F(ModelTableFixture, RecognisesTheVehicleFromTheCard) {
    bool autoSelected = false;
    // A full match sets autoSelected and fills the model and submodel codes and names, with
    // m_fileName taken from the submodel's description.
    ReadCard("RWKE.5.0.1.7.STD_H", &autoSelected);  // the RWKE/STD_H card of an RW STD_M
    EXPECT_TRUE(autoSelected);
    EXPECT_STREQ(Context().m_modelCode, "RW");
    EXPECT_STREQ(Context().m_modelName, "Roadworker");
    EXPECT_STREQ(Context().m_submodelCode, "STD_M");
    EXPECT_STREQ(Context().m_submodelName, "RW Standard M");
    EXPECT_EQ(Context().m_fileName, "RW_STD_M_2021");

    struct Case {
        const char* line;
        bool model;
        bool submodel;
    } cases[] = {
        {"HX.1.0.0.0.STD", true, true},
        {"HX.1.0.0.0.LUX", true, false},  // only the first HX model is searched
        {"HX.1.2", true, false},          // no submodel field: the model alone
        {"hx.1.0.0.0.STD", false, false}, // exact comparison
        {"ZZ.1.0.0.0.STD", false, false},
        {".1.0.0.0.", false, false},      // empty codes recognise nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ClearCardFields();
        autoSelected = false;
        ReadCard(c.line, &autoSelected);
        // Recognition is run again on the fields ReadCard left. autoSelected is expected to be set
        // exactly when a submodel matched, and only then is m_fileName filled.
        Recognition found = RecognizeCardVehicle(Context());
        EXPECT_EQ(found.model, c.model);
        EXPECT_EQ(found.submodel, c.submodel);
        EXPECT_EQ(autoSelected, c.submodel);
        EXPECT_EQ(Context().m_fileName.empty(), !c.submodel);
    }
    // An empty model table recognises nothing.
    Context().m_models.Reset();
    ClearCardFields();
    autoSelected = false;
    ReadCard("HX.1.0.0.0.STD", &autoSelected);
    EXPECT_FALSE(autoSelected);
}

TEST(MapVersion, ReadsTheMapDataVersion) {
    test::TempDir dir;
    const std::string path = dir / "map_version.set";
    struct Case {
        std::string content;
        int result;
        const char* version;
    } cases[] = {
        {R"({"map_data_version": "24.03.11"})", 1, "24.03.11"},
        {"\xEF\xBB\xBF{\"map_data_version\": \"24.03.11\"}", 1, "24.03.11"},
        {"{}", 1, ""},
        {"{\"map_data_version\": null}", 1, ""},
        {"// note\n{\"map_data_version\": \"1.2\" /* build 7 */}", 1, "1.2"},
        {R"({"map_data_version": "지도 2024"})", 1, "지도 2024"},
        {"not json", 0, kUnknownMapVersion},
        {"", 0, kUnknownMapVersion},
        {"[1, 2]", 0, kUnknownMapVersion},
        {R"({"map_data_version": {"a": 1}})", 0, kUnknownMapVersion},
        {"{\"map_data_version\": \"\xC7\xD1\"}", 0, kUnknownMapVersion},  // CP949, not UTF-8
        {std::string("\0{}", 3), 0, kUnknownMapVersion},
        // Nesting deeper than the flat file ever has is refused, not followed.
        {std::string(500, '[') + std::string(500, ']'), 0, kUnknownMapVersion},
        {"{\"a\": " + std::string(400, '[') + "}", 0, kUnknownMapVersion},
        // Only the first 1,023 bytes are read.
        {"{\"pad\": \"" + std::string(1100, 'x') + "\", \"map_data_version\": \"9\"}", 0, kUnknownMapVersion},
    };
    // Every JSON object gives 1, with an empty version when the member is absent or null. A
    // leading byte-order mark and comments are accepted. Anything else gives 0 and
    // kUnknownMapVersion, including text that is not JSON, a non-object, a non-string member, a
    // string that is not UTF-8, deep nesting, or a valid object cut short by the 1,023-byte read.
    // Both fields always receive the same value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content.substr(0, 60));
        test::WriteFile(path, c.content);
        EXPECT_EQ(ReadMapVersion(path), c.result);
        EXPECT_STREQ(GetAppContext()->m_sdMapDataVersion, c.version);
        EXPECT_STREQ(GetAppContext()->m_sdMapVersion, c.version);
    }
    // Long versions are cut to the two fields, never inside a character.
    test::WriteFile(path, "{\"map_data_version\": \"" + std::string(70, '7') + "\"}");
    // 70 characters are cut to 63 for the data version and to 49 for the map version.
    EXPECT_EQ(ReadMapVersion(path), 1);
    EXPECT_EQ(std::string(GetAppContext()->m_sdMapDataVersion), std::string(63, '7'));
    EXPECT_EQ(std::string(GetAppContext()->m_sdMapVersion), std::string(49, '7'));
    std::string korean = "12";
    // Each added character is 3 bytes in UTF-8, so the string is 2 + 20 × 3 = 62 bytes and fits
    // the 63-byte field. For the 49-byte field, a 16th character would end at byte 50, so the cut
    // stops at 2 + 15 × 3 = 47 bytes.
    for (int i = 0; i < 20; ++i) korean += "가";  // 62 bytes
    test::WriteFile(path, "{\"map_data_version\": \"" + korean + "\"}");
    EXPECT_EQ(ReadMapVersion(path), 1);
    EXPECT_EQ(std::string(GetAppContext()->m_sdMapDataVersion), korean);
    EXPECT_EQ(std::string(GetAppContext()->m_sdMapVersion), korean.substr(0, 2 + 15 * 3));

    // A missing file gives 0 and the unknown version.
    EXPECT_EQ(ReadMapVersion(dir / "missing.set"), 0);
    EXPECT_STREQ(GetAppContext()->m_sdMapVersion, kUnknownMapVersion);
}

TEST(CardVersionFilesWrite, WritesBothFilesWithoutLineEnd) {
    test::TempDir card;
    CopyText(GetAppContext()->m_newFirmwareVersion, "HX.2.1.0.5.PRO");
    // The old content is longer than the new version, so the check below also shows that the file
    // is truncated, not overwritten in place.
    test::WriteFile(SwVersionPath(card.path()), "OLD.VERSION.LONGER.THAN.THE.NEW.ONE\r\n");
    // The root works with and without a trailing slash. Both files receive m_newFirmwareVersion
    // with no line end.
    for (const std::string& root : {card.path(), card.path() + "/"}) {
        ASSERT_EQ(WriteCardVersionFiles(root), 1);
        EXPECT_EQ(test::ReadFile(card / "swversion/swversion.info"), "HX.2.1.0.5.PRO");
        EXPECT_EQ(test::ReadFile(card / "swversion/sdversion.info"), "HX.2.1.0.5.PRO");
    }
    // A root outside the temporary folder, an empty root and a folder that does not exist each
    // give 0.
    EXPECT_EQ(WriteCardVersionFiles("/a"), 0);
    EXPECT_EQ(WriteCardVersionFiles(""), 0);
    EXPECT_EQ(WriteCardVersionFiles(card / "no/such/folder"), 0);

    // A file where the folder should be: nothing can be written.
    test::TempDir blocked;
    // A plain file named swversion occupies the folder's place.
    test::WriteFile(blocked / "swversion", "x");
    EXPECT_EQ(WriteCardVersionFiles(blocked.path()), 0);

    // Deleting removes the files and the emptied folder. Deleting again still gives 1, but the
    // root /a gives 0.
    ASSERT_EQ(DeleteCardVersionFiles(card.path()), 1);
    EXPECT_FALSE(std::filesystem::exists(card / "swversion"));
    EXPECT_EQ(DeleteCardVersionFiles(card.path()), 1);  // nothing left to delete is fine
    EXPECT_EQ(DeleteCardVersionFiles("/a"), 0);

    // Other files in the folder stay, and so does the folder.
    WriteCardVersionFiles(card.path());
    test::WriteFile(card / "swversion/notes.txt", "keep");
    EXPECT_EQ(DeleteCardVersionFiles(card.path()), 1);
    EXPECT_FALSE(std::filesystem::exists(card / "swversion/swversion.info"));
    EXPECT_EQ(test::ReadFile(card / "swversion/notes.txt"), "keep");
}

/*
 * Checks that each ServerAnswers parser turns raw server text into typed answers and keeps only
 * what is complete and correctly typed. Broken text gives every parser its empty result. A bad
 * element is skipped while the rest of its list stays. ReadFileList separates a refused answer
 * (nullopt) from a list that is really empty. AddListedBytes totals listed sizes up to
 * kMaxListedBytes without wrapping.
 */
#include <gtest/gtest.h>

#include "service/ServerAnswers.h"

namespace {

TEST(ServerAnswers, BrokenAnswersAreEmpty) {
    // Covers text that is not JSON, roots that are not objects, a cut-off object, one byte past
    // kMaxAnswerSize and nesting 5000 deep. Every parser must answer each of them with its empty
    // value.
    const std::string broken[] = {"", "not json", "[1,2]", "\"text\"", "{\"models\":", std::string(kMaxAnswerSize + 1, ' '),
                                  std::string(5000, '[') + std::string(5000, ']')};
    for (const std::string& answer : broken) {
        EXPECT_FALSE(ParseAnswerObject(answer)) << answer.substr(0, 40);
        EXPECT_EQ(ParseSessionToken(answer), "");
        EXPECT_TRUE(ParseModelList(answer).empty());
        EXPECT_TRUE(ParseFileList(answer).empty());
        // The key "nobody" has no fallback id, so a broken answer leaves the id empty.
        EXPECT_EQ(ParseLatestVersion(answer, "nobody").updateId, "");
        EXPECT_FALSE(ParseDownloaderVersion(answer).majorVersion);
    }
}

TEST(ServerAnswers, SessionToken) {
    // Text after the closing brace does not spoil the object.
    EXPECT_EQ(ParseSessionToken(R"({"x-access-token":"abc"} // comment)"), "abc");
    // Only a string counts as a token; a number gives "".
    EXPECT_EQ(ParseSessionToken(R"({"x-access-token":12})"), "");
    EXPECT_EQ(ParseSessionToken(R"({"other":"abc"})"), "");
}

TEST(ServerAnswers, ModelListSkipsIncompleteOrMistypedElements) {
    const char* answer = R"({"models":[
      {"model":"A","submodels":[]},
      {"model":"B","name":"Bee","submodels":[
         {"submodel":"S1","name":"One","year":"2024","generation":2,"description":"KEY1","image_url":"http://h/1.png"},
         {"submodel":"S2","name":"Two","year":"2024","generation":"2","description":"KEY2","image_url":"http://h/2.png"},
         {"submodel":"S3","name":"Three","year":"2024","generation":1,"description":"KEY3"}]},
      {"model":"C","name":"Cee","submodels":"none"},
      {"model":"D","name":"Dee","submodels":[]}]})";
    // A is dropped for lacking a name and C because its submodels are not an array. D stays with
    // an empty list, so an empty list is allowed. In B only S1 survives: S2 has a text generation
    // and S3 no image_url.
    std::vector<ModelAnswer> models = ParseModelList(answer);
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0].code, "B");
    ASSERT_EQ(models[0].submodels.size(), 1u);
    EXPECT_EQ(models[0].submodels[0].description, "KEY1");
    EXPECT_EQ(models[0].submodels[0].generation, 2);
    EXPECT_EQ(models[0].submodels[0].imageUrl, "http://h/1.png");
    EXPECT_EQ(models[1].code, "D");
}

TEST(ServerAnswers, LatestVersionWithFallbackIds) {
    // A numeric id comes back as its decimal text. A null member leaves its optional empty.
    LatestVersionAnswer full = ParseLatestVersion(R"({"id":236,"firmware":"F","map":"M","app":null})", "TB_M_brava_12V");
    EXPECT_EQ(full.updateId, "236");
    EXPECT_EQ(full.firmware.value_or("-"), "F");
    EXPECT_EQ(full.map.value_or("-"), "M");
    EXPECT_FALSE(full.app);
    struct Case {
        const char* answer;
        const char* key;
        const char* id;
    } cases[] = {
        {R"({"map":"M"})", "TB_M_brava_12V", "244"},
        {R"({"id":"240"})", "TF_H_dravon_telewave", "236"},  // a text id is not an id
        {R"({"id":99999999999})", "MLTN_M_elmira", "242"},   // beyond 32 bits
        {"", "RWKE_M_altair", "239"},
        {R"({"id":null})", "tb_m_brava_12v", ""},  // the key is compared case-sensitively
    };
    // Each answer has no usable numeric id, so the id comes from FallbackUpdateId for the key. An
    // empty answer falls back too. A key that differs only in case finds no fallback and gives "".
    for (const Case& c : cases) EXPECT_EQ(ParseLatestVersion(c.answer, c.key).updateId, c.id) << c.answer;
    EXPECT_STREQ(FallbackUpdateId("TB_M_brava_24V"), "243");
    // An unknown key gives a null pointer, not an empty string.
    EXPECT_EQ(FallbackUpdateId("unknown"), nullptr);
}

TEST(ServerAnswers, FileListEntries) {
    const std::string longPath(4000, 'a');
    const std::string answer = R"({"files":[
      {"path":"NAVI/a.dat","modified_date":1707868800,"size":10,"crc":3735928559},
      {"path":"NAVI/b.dat","modified_date":1707868860,"size":0,"crc":"3735928559"},
      {"path":"c.dat","modified_date":1,"size":1,"crc":"12ab"},
      {"path":"d.dat","modified_date":1,"size":-1,"crc":1},
      {"path":"e.dat","modified_date":1,"size":1},
      {"path":"../up.dat","modified_date":1,"size":1,"crc":1},
      {"path":"/abs.dat","modified_date":1,"size":1,"crc":""},
      {"path":"\\abs2.dat","modified_date":1,"size":1,"crc":1},
      {"path":"//host/share.dat","modified_date":1,"size":1,"crc":1},
      {"path":"/../up.dat","modified_date":1,"size":1,"crc":1},
      {"path":"C:evil.dat","modified_date":1,"size":1,"crc":1},
      {"path":"x/../../y","modified_date":1,"size":1,"crc":1},
      {"path":")" + longPath + R"(","modified_date":1,"size":1,"crc":1},
      {"path":"ok..name/f","modified_date":1,"size":5000000000,"crc":4294967296},
      {"path":"big/f","modified_date":-5,"size":5000000000,"crc":0},
      {"path":"late/f","modified_date":4102444800,"size":1,"crc":"4294967295"}]})";
    // Seven of the sixteen entries stay. The ones dropped have a negative size, no crc, a "..",
    // UNC or drive-letter path, or a 4000-character path. ok..name/f is dropped as well. Its size
    // is accepted in big/f, so what refuses it is either the ".." inside its name or a crc one
    // past 32 bits.
    std::vector<FileListEntry> files = ParseFileList(answer);
    ASSERT_EQ(files.size(), 7u);
    EXPECT_EQ(files[0].path, "NAVI/a.dat");
    // A crc above 2^31 still fits, because it is held unsigned.
    EXPECT_EQ(files[0].crc, 3735928559u);
    EXPECT_EQ(files[0].modifiedDate, 1707868800);
    EXPECT_EQ(files[1].crc, 3735928559u);  // the decimal string form
    EXPECT_EQ(files[1].size, 0u);
    // A CRC string is read as atoi reads it: the entry stays, judged by what it gives.
    EXPECT_EQ(files[2].path, "c.dat");
    EXPECT_EQ(files[2].crc, 12u);
    // One leading separator names the same place as none.
    EXPECT_EQ(files[3].path, "/abs.dat");
    // An empty crc string reads as 0 and the entry is kept.
    EXPECT_EQ(files[3].crc, 0u);
    EXPECT_EQ(files[4].path, "\\abs2.dat");
    EXPECT_EQ(files[5].path, "big/f");
    EXPECT_EQ(files[5].size, 5000000000u);
    // A date before the epoch is kept as a negative value.
    EXPECT_EQ(files[5].modifiedDate, -5);
    EXPECT_EQ(files[6].modifiedDate, 4102444800);  // after 2038
    EXPECT_EQ(files[6].crc, 4294967295u);
    // files given as an object instead of an array yields no entries.
    EXPECT_TRUE(ParseFileList(R"({"files":{"path":"a"}})").empty());
}

// An answer that is no list must not read as a list without files: the card road would
// then delete the card's data and copy nothing in its place.
TEST(ServerAnswers, AnAnswerThatIsNoListIsRefusedAndAnEmptyListIsAList) {
    // Cut off in the middle of the second element, so the whole answer is refused and not just
    // that element.
    const std::string half = R"({"files":[{"path":"a","modified_date":1,"size":1,"crc":1},{"path":"b","modi)";
    // The files array is complete, yet the nesting that follows it goes past the depth limit, and
    // that refuses the answer.
    const std::string deep = R"({"files":[{"path":"a","modified_date":1,"size":1,"crc":1}],"x":)" + std::string(5000, '[') +
                             std::string(5000, ']') + "}";
    const struct {
        const char* name;
        std::string answer;
        std::optional<std::size_t> entries;  // nothing: refused
    } cases[] = {
        {"empty", "", std::nullopt},
        {"cut in half", half, std::nullopt},
        {"an html page", "<html><body>Service temporarily unavailable</body></html>\n", std::nullopt},
        {"nested past the limit", deep, std::nullopt},
        {"no files member", R"({"status":"ok"})", std::nullopt},
        {"files not an array", R"({"files":{"path":"a"}})", std::nullopt},
        {"an array at the root", R"([{"files":[]}])", std::nullopt},
        {"sizes past the largest file offset", R"({"files":[{"path":"a","modified_date":1,"size":9223372036854775807,"crc":1},
                                                            {"path":"b","modified_date":1,"size":1,"crc":1}]})",
         std::nullopt},
        {"sizes that wrap 64 bits", R"({"files":[{"path":"a","modified_date":1,"size":18446744073709551615,"crc":1},
                                                 {"path":"b","modified_date":1,"size":2,"crc":1}]})",
         std::nullopt},
        {"an empty list", R"({"files":[]})", 0},
        {"only unusable elements", R"({"files":[{"path":"../a","modified_date":1,"size":1,"crc":1}, 7]})", 0},
        {"the largest total", R"({"files":[{"path":"a","modified_date":1,"size":9223372036854775806,"crc":1},
                                           {"path":"b","modified_date":1,"size":1,"crc":1}]})",
         2},
    };
    for (const auto& c : cases) {
        // Sizes are totalled against the largest signed 64-bit value. 9223372036854775806 + 1
        // reaches it and is accepted; 9223372036854775807 + 1 goes past it. 18446744073709551615 +
        // 2 would wrap to 1 and is refused.
        const std::optional<std::vector<FileListEntry>> files = ReadFileList(c.answer);
        EXPECT_EQ(files.has_value(), c.entries.has_value()) << c.name;
        if (files && c.entries) {
            EXPECT_EQ(files->size(), *c.entries) << c.name;
        }
        if (!c.entries) {
            // Whatever ReadFileList refuses, ParseFileList turns into an empty vector.
            EXPECT_TRUE(ParseFileList(c.answer).empty()) << c.name;
        }
    }
}

TEST(ServerAnswers, ListedBytesAddUpWithoutWrapping) {
    // Builds entries that differ only in size; path, date and crc do not take part in the sum.
    auto list = [](std::initializer_list<std::uint64_t> sizes) {
        std::vector<FileListEntry> files;
        for (std::uint64_t size : sizes) files.push_back({"f", 0, size, 0});
        return files;
    };
    // AddListedBytes returns before plus every size, or nullopt as soon as the total would pass
    // max. For example, max - 1 plus 1 gives max, while max plus 1 is refused. A starting value
    // already above max is refused even with no files.
    const std::uint64_t max = kMaxListedBytes;
    const struct {
        std::uint64_t before;
        std::vector<FileListEntry> files;
        std::optional<std::uint64_t> total;
    } cases[] = {
        {0, {}, 0},
        {5, list({0, 0}), 5},
        {1, list({2, 3}), 6},
        {0, list({max}), max},
        {max - 1, list({1}), max},
        {max, list({0}), max},
        {max, list({1}), std::nullopt},
        {0, list({max, 1}), std::nullopt},
        {1, list({~0ULL}), std::nullopt},
        {0, list({~0ULL, 2}), std::nullopt},  // wraps to 1 without the check
        {max + 1, {}, std::nullopt},
    };
    // The streamed values let a failure show which case it came from.
    for (const auto& c : cases) EXPECT_EQ(AddListedBytes(c.before, c.files), c.total) << c.before << " " << c.files.size();
}

TEST(ServerAnswers, DownloaderVersion) {
    // Every field is optional: null or a wrong type, such as a numeric URL, leaves it empty.
    DownloaderVersionAnswer v = ParseDownloaderVersion(R"({"id":3,"major_version":24021402,"download_url":"https://h/p.exe"})");
    EXPECT_EQ(v.id.value_or(0), 3);
    EXPECT_EQ(v.majorVersion.value_or(0), 24021402);
    EXPECT_EQ(v.downloadUrl.value_or(""), "https://h/p.exe");
    DownloaderVersionAnswer partial = ParseDownloaderVersion(R"({"major_version":null,"download_url":7})");
    EXPECT_FALSE(partial.majorVersion);
    EXPECT_FALSE(partial.downloadUrl);
}

}  // namespace

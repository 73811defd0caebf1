/*
 * Tests ModelInfoOperations, which loads the version file and fetches the map and firmware file
 * lists. The tests run these steps against a shared test server and against stubbed list fetchers.
 * Recorder stands in for the message box and the one-second pause, so each test sees the messages
 * shown and counts the pauses. The server tests run one order: LoadVersionInfo, then GetModelInfo,
 * then downloads, then a second run that the CRC cache answers. ListRetryTest swaps only the
 * fileList service to feed empty, broken or oversized answers and checks the three attempts with
 * two pauses between them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "frame/CMessageBoxDlg.h"
#include "frame/ProcessFlags.h"
#include "frame/StartupSettings.h"
#include "platform/HeadlessWindowHost.h"
#include "service/ServerAnswers.h"
#include "service/ServerApi.h"
#include "service/UI_HTTP_Downloader.h"
#include "tests/service/ServerFixture.h"
#include "tests/update/DemoVehicle.h"
#include "tests/update/UpdateFixture.h"
#include "update/FileCrc.h"
#include "update/ListPaths.h"
#include "update/ModelInfoOperations.h"

namespace {

namespace fs = std::filesystem;

// What the operations showed and how often they waited.
struct Recorder {
    // Each entry is "caption|style|text", so a test can compare one string such as "Error|16|"
    // plus the expected message text.
    std::vector<std::string> messages;
    int waits = 0;
    // The message box records its input and answers IDOK. The wait counts the call and returns
    // true without sleeping, and it expects each pause to be 1000 ms. Tests change fields of the
    // returned copy, such as fileList or wait, to replace one service.
    ModelInfoServices Services() {
        ModelInfoServices services;
        services.messageBox = [this](const char* text, const char* caption, unsigned style) {
            messages.push_back(std::string(caption) + "|" + std::to_string(style) + "|" + text);
            return IDOK;
        };
        services.wait = [this](int ms) {
            EXPECT_EQ(ms, 1000);
            ++waits;
            return true;
        };
        return services;
    }
};

// The update of demo vehicle TB_M_brava_12V against norvale-server, headless.
class ModelInfoServerTest : public test::UpdateDataTest {
protected:
    // A single server is made for the whole suite and shared by every test; TearDownTestSuite
    // deletes it and clears the pointer.
    static void SetUpTestSuite() { server_ = new test::TestServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        // Picks the demo vehicle on the server and stops the test if that fails. It then sets the
        // firmware and map versions the card reports, which LoadVersionInfo copies into the old
        // versions checked later.
        ASSERT_TRUE(test::ChooseDemoVehicle(server_->http(), "update-test"));
        AppContext* c = GetAppContext();
        model_ = download_ + "/TB_M_brava_12V";
        CopyText(c->m_sdSwVersionText, "TB.24.2.13.4.STD_M12");
        CopyText(c->m_sdMapVersion, "23.1");
    }
    // Metadata files lie beside the model folder in the download folder, named with the model
    // folder's name, an underscore and the given name.
    std::string Meta(const std::string& name) const { return test::ReadFile(download_ + "/TB_M_brava_12V_" + name); }

    // Downloads every listed file as the download worker does and records its CRC.
    void DownloadAll() {
        UI_HTTP_Downloader downloader;
        downloader.SetServer(server_->http().c_str());
        downloader.SetSessionToken(GetAppContext()->m_accessToken);
        // The download path is built from the update id "244" that LoadVersionInfo answered
        // earlier.
        for (const UpdateFileEntry& e : files_.m_fileList) {
            const std::string local = ModelFilePath(model_, e.localPath);
            fs::create_directories(fs::path(local).parent_path());
            // The 64-bit size is passed as two 32-bit halves: the cast keeps the low word and the
            // shift by 32 gives the high word.
            ASSERT_EQ(downloader.Download(MakeFileDownloadPath("244", e.isMap, e.serverPath).c_str(), local.c_str(),
                                          static_cast<std::uint32_t>(e.size), static_cast<std::uint32_t>(e.size >> 32), 0, 1),
                      kDownloadDone)
                << e.serverPath;
            std::uint32_t crc = 0;
            ASSERT_EQ(ReadFileCrcBlocks(local, crc), 0);
            // Saving each CRC lets the second GetModelInfo pass every file from the cache without
            // reading it again.
            cache_.Put(local, crc, e.isMap != 0);
        }
        ASSERT_TRUE(cache_.Save());
    }

    static inline test::TestServer* server_ = nullptr;
    Recorder recorder_;
};

TEST_F(ModelInfoServerTest, FirstRunSecondRunAndANewMapVersion) {
    ModelInfoOperations operations(recorder_.Services(), files_);
    AppContext* c = GetAppContext();
    // A first run: no version file, so whatever lies in the model directory goes.
    test::WriteFile(model_ + "/stale/old.dat", "old");
    ASSERT_EQ(operations.LoadVersionInfo(), 1);
    EXPECT_EQ(c->m_resp_update_id, "244");
    const std::string map = c->m_newMapVersion, firmware = c->m_newFirmwareVersion;
    EXPECT_FALSE(map.empty());
    EXPECT_EQ(firmware.substr(0, 3), "TB.");
    EXPECT_TRUE(fs::is_directory(model_));
    EXPECT_TRUE(fs::is_empty(model_));
    EXPECT_STREQ(c->m_snapMapVersion, map.c_str());
    EXPECT_STREQ(c->m_snapFirmwareVersion, firmware.c_str());
    EXPECT_STREQ(c->m_oldFirmwareVersion, "TB.24.2.13.4.STD_M12");
    EXPECT_STREQ(c->m_oldMapVersion, "23.1");

    // Every file is needed.
    ASSERT_EQ(operations.GetModelInfo(), 1);
    EXPECT_TRUE(recorder_.messages.empty());
    EXPECT_EQ(c->m_updateStartTime.size(), 19u);
    // Fetching both lists directly, with type 1 for map and 0 for firmware, lets the test compare
    // the parsed file count and the summed byte total with what the operations counted.
    const std::string mapAnswer = NAVI_SVAPI_FILE_LIST(1, "244", c->m_accessToken);
    const std::string firmwareAnswer = NAVI_SVAPI_FILE_LIST(0, "244", c->m_accessToken);
    const auto mapFiles = ParseFileList(mapAnswer), firmwareFiles = ParseFileList(firmwareAnswer);
    ASSERT_GT(mapFiles.size(), 20u);
    ASSERT_EQ(files_.Count(), static_cast<int>(mapFiles.size() + firmwareFiles.size()));
    EXPECT_EQ(files_.DownloadCount(), files_.Count());
    EXPECT_EQ(operations.Totals().fileCount, files_.Count());
    EXPECT_EQ(operations.Totals().downloadCount, files_.Count());
    std::uint64_t total = 0;
    for (const auto& f : mapFiles) total += f.size;
    for (const auto& f : firmwareFiles) total += f.size;
    EXPECT_EQ(operations.Totals().totalBytes, total);

    // The metadata files, byte for byte.
    EXPECT_EQ(Meta("version.json"), "{\n   \"app\" : \"" + std::string(c->m_newAppVersion) +
                                        "\",\n   \"cartypename\" : \"브라바\",\n   \"encoding\" : \"UTF-8\",\n   \"firmware\" : \"" + firmware +
                                        "\",\n   \"map\" : \"" + map +
                                        "\",\n   \"modelname\" : \"브라바 12V\",\n   \"submodel\" : \"STD_M12\"\n}\n");
    // Joins each listed path in list form, with a newline between entries and none after the last
    // one.
    auto listText = [](const std::vector<FileListEntry>& files) {
        std::string text;
        for (const auto& f : files) text += (text.empty() ? "" : "\n") + ListFileForm(f.path);
        return text;
    };
    EXPECT_EQ(Meta("FileListMap.dat"), listText(mapFiles));
    EXPECT_EQ(Meta("FileListFirmware.dat"), listText(firmwareFiles));
    // Each response copy starts with a header line naming the copy's own path and the answer's
    // length, followed by the answer as received.
    const std::string mapCopy = download_ + "/TB_M_brava_12V_FileListMap_HttpResponse.json";
    EXPECT_EQ(Meta("FileListMap_HttpResponse.json"),
              ">>  filename:  " + mapCopy + ",  len:  " + std::to_string(mapAnswer.size()) + " \n" + mapAnswer);
    const std::string firmwareCopy = download_ + "/TB_M_brava_12V_FileListFirmware_HttpResponse.json";
    EXPECT_EQ(Meta("FileListFirmware_HttpResponse.json"),
              ">>  filename:  " + firmwareCopy + ",  len:  " + std::to_string(firmwareAnswer.size()) + " \n" + firmwareAnswer);

    // The files put in place with their CRCs: the second run passes them all from the cache.
    DownloadAll();
    // The count of bytes read for CRCs must not change across the second run, which proves no file
    // was read again.
    const std::uint64_t read = FileCrcBytesRead();
    ASSERT_EQ(operations.LoadVersionInfo(), 1);
    ASSERT_EQ(operations.GetModelInfo(), 0);
    EXPECT_EQ(FileCrcBytesRead(), read);
    EXPECT_EQ(files_.m_completeCount, files_.Count());
    EXPECT_EQ(operations.Totals().downloadCount, 0);

    // The download folder holds an older map version: exactly the map files and their top
    // folders go, the firmware files stay.
    const auto before = test::TreeOf(model_);
    std::string version = Meta("version.json");
    // The length 9 is that of the text `"map" : "`. Adding map.size() replaces the whole current
    // map value with OLD, so the saved map version differs from the server's.
    version.replace(version.find("\"map\" : \"" + map), 9 + map.size(), "\"map\" : \"OLD");
    test::WriteFile(download_ + "/TB_M_brava_12V_version.json", version);
    // This file is in no list but lies under a map top folder, so it must be removed with that
    // folder.
    test::WriteFile(model_ + "/NAVI/unlisted.dat", "in a map top folder");
    ASSERT_EQ(operations.LoadVersionInfo(), 1);
    std::set<std::string> mapTops;
    for (const auto& f : mapFiles) mapTops.insert(TopFolderOf(ListFileForm(f.path)));
    std::vector<std::string> expected;
    for (const std::string& entry : before) {
        bool inMapTop = false;
        // An empty top folder stands for files at the model root and matches no entry, so for
        // those only the listed file itself is expected to go.
        for (const std::string& top : mapTops) inMapTop |= !top.empty() && (entry == top || entry.rfind(top + "/", 0) == 0);
        bool isMapFile = false;
        for (const auto& f : mapFiles) isMapFile |= ModelFilePath(model_, f.path) == model_ + "/" + entry;
        if (!inMapTop && !isMapFile) expected.push_back(entry);
    }
    EXPECT_EQ(test::TreeOf(model_), expected);
    for (const auto& f : firmwareFiles) EXPECT_TRUE(fs::exists(ModelFilePath(model_, f.path))) << f.path;
    for (const auto& f : mapFiles) EXPECT_FALSE(fs::exists(ModelFilePath(model_, f.path))) << f.path;
}

// Each broken case must leave an empty model folder, delete the firmware list file and set the
// snapshot map version to the new one.
TEST_F(ModelInfoServerTest, BrokenVersionFileOrListFileEmptiesTheModelDirectory) {
    ModelInfoOperations operations(recorder_.Services(), files_);
    struct Case {
        const char* name;
        std::string versionFile;  // empty: none
        bool mapListMissing;
    } cases[] = {
        {"not JSON", "{ not json", false},
        {"huge", "{\"map\":\"" + std::string(5000, 'x') + "\"}", false},
        {"array", "[1,2]", false},
        {"list file missing while the map changed", "{\"map\":\"OLD\",\"firmware\":\"OLD\"}", true},
    };
    for (const Case& c : cases) {
        test::WriteFile(model_ + "/NAVI/a.dat", "a");
        test::WriteFile(download_ + "/TB_M_brava_12V_FileListMap.dat", "NAVI\\a.dat");
        test::WriteFile(download_ + "/TB_M_brava_12V_FileListFirmware.dat", "");
        // With the map list gone while the version file names an old map, the map files cannot be
        // told apart, so everything goes.
        if (c.mapListMissing) fs::remove(download_ + "/TB_M_brava_12V_FileListMap.dat");
        test::WriteFile(download_ + "/TB_M_brava_12V_version.json", c.versionFile);
        EXPECT_EQ(operations.LoadVersionInfo(), 1) << c.name;
        EXPECT_TRUE(fs::is_directory(model_)) << c.name;
        EXPECT_TRUE(fs::is_empty(model_)) << c.name;
        EXPECT_FALSE(fs::exists(download_ + "/TB_M_brava_12V_FileListFirmware.dat")) << c.name;
        EXPECT_STREQ(GetAppContext()->m_snapMapVersion, GetAppContext()->m_newMapVersion) << c.name;
    }
}

// ".." as the model folder name is refused: LoadVersionInfo gives 0 and GetModelInfo gives -1 with
// the map list message at style 16. The tree outside keeps only victim/keep.txt, so no sub folder
// is created and nothing is deleted.
TEST_F(ModelInfoServerTest, UnusableModelFolderNameIsRefusedBeforeAnythingHappens) {
    ModelInfoOperations operations(recorder_.Services(), files_);
    test::WriteFile(dir_ / "victim/keep.txt", "keep");
    GetAppContext()->m_fileName = "..";
    CopyText(GetAppContext()->m_downloadPath, dir_ / "victim/sub");
    EXPECT_EQ(operations.LoadVersionInfo(), 0);
    EXPECT_EQ(operations.GetModelInfo(), -1);
    EXPECT_EQ(recorder_.messages, (std::vector<std::string>{std::string("Error|16|") + kMapListFailedText}));
    EXPECT_EQ(test::TreeOf(dir_.path()), (std::vector<std::string>{"victim", "victim/keep.txt"}));
}

// The list fetch without a server: three attempts one second apart, then the message.
class ListRetryTest : public test::UpdateDataTest {};

// A pause follows each failed attempt except the third. With {2, 2}, map and firmware each fail
// twice and then succeed, giving 4 pauses and result 1. With {3, 0}, the map list fails three
// times, giving 2 pauses, the message and -1.
TEST_F(ListRetryTest, ThreeAttemptsThenTheMessage) {
    struct Case {
        int emptyMapAnswers, emptyFirmwareAnswers;
        int result, waits;
        const char* message;
    } cases[] = {
        {0, 0, 1, 0, nullptr},
        {2, 2, 1, 4, nullptr},
        {3, 0, -1, 2, kMapListFailedText},
        {0, 3, -1, 2, kFirmwareListFailedText},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        ModelInfoServices services = recorder.Services();
        int calls[2] = {0, 0};
        services.fileList = [&](int type, const std::string&, const std::string&) -> std::string {
            const int empty = type == 1 ? c.emptyMapAnswers : c.emptyFirmwareAnswers;
            // calls is indexed by type, 1 for map and 0 for firmware, and the answer stays empty
            // until that type's count reaches its configured number of empty answers.
            return calls[type]++ < empty ? "" : test::ListAnswer({test::Element("f" + std::to_string(type), 1, "0")});
        };
        ModelInfoOperations operations(services, files_);
        EXPECT_EQ(operations.GetModelInfo(), c.result);
        EXPECT_EQ(recorder.waits, c.waits);
        EXPECT_EQ(recorder.messages.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(recorder.messages[0], std::string("Error|16|") + c.message);
        }
    }
    // A failed firmware list leaves the map list parsed.
    EXPECT_EQ(files_.Count(), 1);
}

// An answer that comes with status 200 but is no list is a failed attempt like an empty
// one: read as a list without files it would have the card road delete the card's data.
TEST_F(ListRetryTest, AnAnswerThatIsNoListIsAFailedAttempt) {
    const std::string list = test::ListAnswer({test::Element("NAVI/a.dat", 1, "0")});
    const std::string half = list.substr(0, list.size() / 2);
    // The answers are a list cut mid-text, 5000 levels of nesting, and a firmware file of
    // kMaxListedBytes whose total with the map's one byte passes the limit.
    const std::string deep = "{\"files\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
    const std::string html = "<html><body>Service temporarily unavailable</body></html>";
    const std::string huge = test::ListAnswer({test::Element("fw.bin", kMaxListedBytes, "0")});
    struct Case {
        const char* name;
        std::vector<std::string> mapAnswers, firmwareAnswers;  // one per attempt, the last one repeated
        int result, waits, count;
        const char* message;
    } cases[] = {
        {"cut in half", {half}, {list}, -1, 2, 0, kMapListFailedText},
        {"nested past the limit, an html page, no files", {deep, html, R"({"status":"ok"})"}, {list}, -1, 2, 0, kMapListFailedText},
        {"read on the third attempt", {half, html, list}, {list}, 1, 2, 2, nullptr},
        {"an empty list is a list", {test::ListAnswer({})}, {list}, 1, 0, 1, nullptr},
        {"a firmware total past any disk with the map's", {list}, {huge}, -1, 2, 1, kFirmwareListFailedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        ModelInfoServices services = recorder.Services();
        std::size_t calls[2] = {0, 0};
        services.fileList = [&](int type, const std::string&, const std::string&) {
            const std::vector<std::string>& answers = type == 1 ? c.mapAnswers : c.firmwareAnswers;
            // std::min keeps returning the last answer once the attempts outnumber the listed
            // answers.
            return answers[std::min(calls[type]++, answers.size() - 1)];
        };
        ModelInfoOperations operations(services, files_);
        EXPECT_EQ(operations.GetModelInfo(), c.result);
        EXPECT_EQ(recorder.waits, c.waits);
        EXPECT_EQ(files_.Count(), c.count);
        ASSERT_EQ(recorder.messages.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(recorder.messages[0], std::string("Error|16|") + c.message);
        }
    }
}

TEST_F(ListRetryTest, TheWindowKeepsDrawingWhileTheUiThreadWaits) {
    // With the wait service left empty, the operations use the host's own wait. The host clock
    // moves exactly 2000 ms for the two pauses, and the 250 ms timer keeps firing at least 7 times
    // meanwhile.
    platform::HeadlessWindowHost host;
    platform::WindowHost::SetCurrent(&host);
    int ticks = 0;
    host.SetTimer(0, 1, 250, [&ticks] { ++ticks; });
    Recorder recorder;
    ModelInfoServices services = recorder.Services();
    services.wait = {};  // the program's own wait
    services.fileList = [](int, const std::string&, const std::string&) { return std::string(); };
    ModelInfoOperations operations(services, files_);
    const std::int64_t start = host.Now();
    EXPECT_EQ(operations.GetModelInfo(), -1);
    EXPECT_EQ(host.Now() - start, 2000);  // two pauses of one second
    EXPECT_GE(ticks, 7);
    EXPECT_EQ(recorder.messages.size(), 1u);

    // A closing program ends the wait at once, without a message.
    host.SetTimer(0, 2, 300, [] { g_isQuitting = true; });
    recorder.messages.clear();
    EXPECT_EQ(operations.GetModelInfo(), -1);
    EXPECT_LT(host.Now() - start, 2000 + 1000);
    EXPECT_TRUE(recorder.messages.empty());
    g_isQuitting = false;
    host.KillTimer(0, 1);
    host.KillTimer(0, 2);
    platform::WindowHost::SetCurrent(nullptr);
}

}  // namespace

/*
 * Tests RunModelListWorker against a test server shared by these tests. The worker opens a
 * session, requests the model list, builds the app context's model table with submodels and
 * pictures, and reports through the ModelListTask it is given. A failed attempt leaves
 * kModelListFailed as the result and is followed by a 1000 ms wait, with three attempts at most. A
 * stop request skips the waits and cuts each model's submodels short. Because the server is
 * shared, SetUp clears its faults, restores the demo models.json and notes where this test's
 * requests begin.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame/AppContext.h"
#include "frame/CopyText.h"
#include "frame/ModelTable.h"
#include "frame/StartupSettings.h"
#include "selection/ModelListWorker.h"
#include "tests/service/ServerFixture.h"
#include "uikit/XBMP.h"

namespace {

// Records what the worker asks of its task; the waits are counted, not slept.
struct RecordingTask : ModelListTask {
    // By default a stop is never requested, so the retry and submodel paths run to the end.
    std::function<bool()> stop = [] { return false; };
    std::int32_t result = 0;
    std::vector<int> waits;
    bool StopRequested() const override { return stop(); }
    void SetResult(std::int32_t value) override { result = value; }
    void Wait(int milliseconds) override { waits.push_back(milliseconds); }
};

const ModelRecord& Model(int m) { return *GetAppContext()->m_models.Get<ModelRecord>(m); }
const SubmodelRecord& Submodel(int m, int s) { return *Model(m).submodels->Get<SubmodelRecord>(s); }
int ModelCount() { return GetAppContext()->m_models.Count(); }

class ModelListWorkerTest : public test::SharedServerTest {
protected:
    void SetUp() override {
        // Faults set by an earlier test would still be active on the shared server.
        test::RunCommand("curl -s -o /dev/null --data '' http://" + server_->http() + "/_norvale/faults/clear");
        test::RunCommand("cp " + test::DemoData() + "/models.json " + server_->data() + "/models.json");
        AppContext* c = GetAppContext();
        // Plain HTTP to the test server. The token is cleared so each test must open its own
        // session.
        g_useSsl = 0;
        c->m_serverUrl = server_->http();
        c->m_uuid = "11-22-33-44";
        c->m_accessToken.clear();
        // CountRequests counts only journal entries from this index on, so requests made by
        // earlier tests are left out.
        journalStart_ = server_->Requests().size();
    }
    void TearDown() override { ClearModelTable(GetAppContext()->m_models); }

    // Request lines of the requests since the test began, by their start.
    int CountRequests(const std::string& start) const {
        auto all = server_->Requests();
        int n = 0;
        // rfind with position 0 is a prefix test. The trailing space in kSessionOpen and
        // kModelList stops a longer path from matching.
        for (size_t i = journalStart_; i < all.size(); ++i) n += all[i].rfind(start, 0) == 0;
        return n;
    }
    static void WriteModels(const std::string& json) { test::WriteFile(server_->data() + "/models.json", json); }
    static std::string Picture(const char* key) { return server_->data() + "/images/" + key + ".png"; }

    size_t journalStart_ = 0;
};

constexpr const char* kSessionOpen = "POST /update/v1/server/session ";
constexpr const char* kModelList = "GET /update/v1/model/list ";

}  // namespace

TEST_F(ModelListWorkerTest, LoadsTheDemoModelsWithTheirPictures) {
    RecordingTask task;
    RunModelListWorker(task);
    EXPECT_EQ(task.result, 0);
    EXPECT_TRUE(task.waits.empty());
    EXPECT_TRUE(test::IsSessionToken(GetAppContext()->m_accessToken));
    EXPECT_EQ(CountRequests(kSessionOpen), 1);
    ASSERT_EQ(ModelCount(), 6);
    EXPECT_STREQ(Model(0).code, "TF");
    EXPECT_STREQ(Model(0).name, "드라본");
    ASSERT_EQ(Model(0).submodels->Count(), 2);
    const SubmodelRecord& first = Submodel(0, 0);
    EXPECT_STREQ(first.code, "STD_H");
    EXPECT_STREQ(first.name, "드라본 텔레웨이브");
    EXPECT_STREQ(first.year, "2024");
    EXPECT_EQ(first.generation, 2);
    EXPECT_STREQ(first.description, "TF_H_dravon_telewave");
    // The image address is built on the test server's own address.
    EXPECT_EQ(std::string(first.imageUrl), "http://" + server_->http() + "/images/TF_H_dravon_telewave.png");
    int pictures = 0;
    for (int m = 0; m < ModelCount(); ++m)
        for (int s = 0; s < Model(m).submodels->Count(); ++s) {
            const XBMP* picture = Submodel(m, s).picture;
            pictures += picture && picture->IsLoaded() && picture->Width() > 0;
        }
    // All 9 demo pictures load and have a nonzero width.
    EXPECT_EQ(pictures, 9);
    // FindSubmodelValue looks a picture up by model code and submodel code.
    EXPECT_EQ(FindSubmodelValue("TB", "STD_M12"), Submodel(5, 1).picture);
}

// Every attempt fails: three sessions, three lists, a wait after each, 9999 and an empty table.
TEST_F(ModelListWorkerTest, GivesUpAfterThreeFailedAttempts) {
    struct Case {
        const char* name;
        const char* fault;  // for the model list requests
    } cases[] = {
        {"status 500", "status=500@model/list"},
        {"malformed JSON", "json=malformed@model/list"},
        {"HTML instead of JSON", "json=html@model/list"},
        {"empty answer", "json=empty@model/list"},
        {"HTML error page", "page404=500@model/list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp is called again for each case to clear the previous fault and restart the request
        // count.
        SetUp();
        server_->Fault(c.fault);
        RecordingTask task;
        RunModelListWorker(task);
        EXPECT_EQ(task.result, kModelListFailed);
        // Each of the three attempts opens a new session, fetches the list and is followed by a
        // wait.
        EXPECT_EQ(task.waits, (std::vector<int>{1000, 1000, 1000}));
        EXPECT_EQ(ModelCount(), 0);
        EXPECT_EQ(CountRequests(kSessionOpen), 3);
        EXPECT_EQ(CountRequests(kModelList), 3);
    }
}

TEST_F(ModelListWorkerTest, UnreachableServerFailsThreeTimes) {
    // Nothing is expected to answer at this address, so every attempt fails before a session token
    // is received.
    GetAppContext()->m_serverUrl = "127.0.0.1:1";
    RecordingTask task;
    RunModelListWorker(task);
    EXPECT_EQ(task.result, kModelListFailed);
    EXPECT_EQ(task.waits.size(), 3u);
    EXPECT_EQ(ModelCount(), 0);
    EXPECT_EQ(GetAppContext()->m_accessToken, "");
}

TEST_F(ModelListWorkerTest, RecoversOnTheNextAttempt) {
    // The fault is expected to hit only the first list request, so the second attempt succeeds
    // after a single wait.
    server_->Fault("status=503@model/list*1");
    RecordingTask task;
    RunModelListWorker(task);
    EXPECT_EQ(task.result, kModelListFailed);  // left by the failed attempt
    EXPECT_EQ(task.waits, std::vector<int>{1000});
    EXPECT_EQ(ModelCount(), 6);
    EXPECT_EQ(CountRequests(kSessionOpen), 2);
}

TEST_F(ModelListWorkerTest, AStopRequestEndsAFailedWorkerAtOnce) {
    server_->Fault("status=500@model/list");
    RecordingTask task;
    // A stop request means a failed attempt gets no wait and no retry, which leaves one list
    // request.
    task.stop = [] { return true; };
    RunModelListWorker(task);
    EXPECT_EQ(task.result, kModelListFailed);
    EXPECT_TRUE(task.waits.empty());
    EXPECT_EQ(CountRequests(kModelList), 1);
}

TEST_F(ModelListWorkerTest, AStopRequestCutsEachModelAfterItsFirstSubmodel) {
    RecordingTask task;
    // Even with a stop request all six models are kept, each with only its first submodel.
    task.stop = [] { return true; };
    RunModelListWorker(task);
    ASSERT_EQ(ModelCount(), 6);
    for (int m = 0; m < ModelCount(); ++m) EXPECT_EQ(Model(m).submodels->Count(), 1) << m;
}

TEST_F(ModelListWorkerTest, SkipsElementsThatLackAMember) {
    // NN lacks "name", S1 lacks "image", S2's generation is a string rather than a number, and XX
    // lacks "submodels", so these are skipped. S3 is kept, and RW is kept with an empty submodel
    // list.
    WriteModels(R"({"models": [
        {"model": "NN", "submodels": [{"submodel": "A", "name": "a", "year": "2020", "generation": 1,
                                       "description": "k", "image": "images/TF_M_dravon.png"}]},
        {"model": "TF", "name": "드라본", "submodels": [
            {"submodel": "S1", "name": "one", "year": "2023", "generation": 1, "description": "TF_1"},
            {"submodel": "S2", "name": "two", "year": "2023", "generation": "2", "description": "TF_2",
             "image": "images/TF_M_dravon.png"},
            {"submodel": "S3", "name": "three", "year": "2023", "generation": 3, "description": "TF_3",
             "image": "images/TF_M_dravon.png"}]},
        {"model": "XX", "name": "no submodels"},
        {"model": "RW", "name": "알타이르", "submodels": []}
    ]})");
    RecordingTask task;
    RunModelListWorker(task);
    EXPECT_EQ(task.result, 0);
    ASSERT_EQ(ModelCount(), 2);
    EXPECT_STREQ(Model(0).code, "TF");
    ASSERT_EQ(Model(0).submodels->Count(), 1);
    EXPECT_STREQ(Submodel(0, 0).code, "S3");
    EXPECT_NE(Submodel(0, 0).picture, nullptr);
    EXPECT_STREQ(Model(1).code, "RW");
    EXPECT_EQ(Model(1).submodels->Count(), 0);
}

TEST_F(ModelListWorkerTest, ModelsThatAllLackSubmodelsCountAsAFailedAttempt) {
    // No model has a submodel array, so the attempt fails and is retried like a server error.
    WriteModels(R"({"models": [{"model": "TF", "name": "a"}, {"model": "RW", "name": "b", "submodels": 3}]})");
    RecordingTask task;
    RunModelListWorker(task);
    EXPECT_EQ(task.result, kModelListFailed);
    EXPECT_EQ(task.waits.size(), 3u);
    EXPECT_EQ(ModelCount(), 0);
}

// A picture that is missing, not a PNG, or larger than 2 MiB leaves the vehicle listed without one.
TEST_F(ModelListWorkerTest, BadPicturesLeaveTheVehicleWithoutOne) {
    test::WriteFile(Picture("TD_M_corvo"), "\xFF\xD8\xFF\xE0 not a png");
    std::string large = test::ReadFile(Picture("MLTN_M_elmira"));
    // The file keeps its original PNG header and is padded with zero bytes to one byte over 2 MiB.
    large.resize(2 * 1024 * 1024 + 1, '\0');  // a real PNG header, then too many bytes
    test::WriteFile(Picture("MLTN_M_elmira"), large);
    server_->Fault("page404@TF_M_dravon.png");
    std::remove(Picture("RWKE_M_altair").c_str());
    RecordingTask task;
    RunModelListWorker(task);
    ASSERT_EQ(ModelCount(), 6);
    EXPECT_EQ(FindSubmodelValue("TF", "STD_M"), nullptr);  // 404 page
    EXPECT_EQ(FindSubmodelValue("RW", "STD_M"), nullptr);  // missing file
    EXPECT_EQ(FindSubmodelValue("TD", "STD_M"), nullptr);  // not a PNG
    EXPECT_EQ(FindSubmodelValue("MLTN", "STD_M"), nullptr);  // too large
    EXPECT_NE(FindSubmodelValue("TF", "STD_H"), nullptr);
    EXPECT_STREQ(Submodel(4, 0).name, "엘미라");
}

// Expected cuts: the code from 200 to 127 bytes, the year from 40 to 31, and the description from
// 600 to 511. The name is 100 three-byte characters, and 42 whole ones give 126 bytes, because a
// 43rd would need 129.
TEST_F(ModelListWorkerTest, LongTextsAreCutToTheirFieldsOnACharacterBoundary) {
    Json::Value root, model, sub;
    std::string korean;
    for (int i = 0; i < 100; ++i) korean += "가";  // 300 bytes
    model["model"] = std::string(200, 'M');
    model["name"] = korean;
    sub["submodel"] = "S";
    sub["name"] = "n";
    sub["year"] = std::string(40, '9');
    sub["generation"] = 1;
    sub["description"] = std::string(600, 'd');
    sub["image"] = "images/TF_M_dravon.png";
    model["submodels"].append(sub);
    root["models"].append(model);
    WriteModels(Json::writeString(Json::StreamWriterBuilder(), root));
    RecordingTask task;
    RunModelListWorker(task);
    ASSERT_EQ(ModelCount(), 1);
    EXPECT_EQ(std::strlen(Model(0).code), 127u);
    EXPECT_EQ(std::strlen(Model(0).name), 126u);  // 42 whole characters
    EXPECT_EQ(std::strlen(Submodel(0, 0).year), 31u);
    EXPECT_EQ(std::strlen(Submodel(0, 0).description), 511u);
    EXPECT_NE(Submodel(0, 0).picture, nullptr);
}

TEST(ModelTable, ClearingFreesPicturesAndSubmodels) {
    RECORD_ARRAY table;
    // Fields of the model table's records are cleared, but not the RECORD_ARRAY on the stack.
    table.Init(sizeof(ModelRecord), kListGrowth);
    for (int m = 0; m < 40; ++m) {  // more than one growth step
        ModelRecord model{};
        model.submodels = new RECORD_ARRAY;
        // A growth of 2 makes even the three submodels grow the array once.
        model.submodels->Init(sizeof(SubmodelRecord), 2);
        for (int s = 0; s < 3; ++s) {
            SubmodelRecord submodel{};
            // The middle submodel has no picture, so clearing has to pass over a null picture.
            submodel.picture = s == 1 ? nullptr : new XBMP;
            model.submodels->Append(&submodel);
        }
        table.Append(&model);
    }
    ClearModelTable(table);
    EXPECT_EQ(table.Count(), 0);
    ClearModelTable(table);  // an empty table stays empty
    EXPECT_EQ(table.Count(), 0);
}

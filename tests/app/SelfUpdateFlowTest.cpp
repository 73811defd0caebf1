#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/NorvaleRun.h"
#include "tests/service/PatchSigning.h"

// The self-update at start-up, with the real program and norvale-server.
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using xtest::NorvaleRun;

const char* kQuestionTitle = "프로그램 업데이트";
constexpr int kOkX = 270, kOkY = 205;  // the one button of a 540 x 260 box

// The download panel's mark: the light frame around its bar (row 123, x 60 to 480).
bool ShowsTheDownloadPanel(const xtest::Shot& shot) {
    if (shot.width < 480 || shot.height < 124) return false;
    int n = 0;
    for (int x = 60; x < 480; ++x) {
        const unsigned char* p = shot.At(x, 123);
        n += p[0] == 0xA0 && p[1] == 0xA8 && p[2] == 0xB0;  // R, G, B
    }
    return n > 300;
}

int Asked(const test::TestServer& server, const std::string& path) {
    int n = 0;
    for (const std::string& request : server.Requests()) n += request.rfind("GET " + path + " ", 0) == 0;
    return n;
}

// The server announces the next major version with the demo patch that
// "make-demo --sign-key KEY" signs (KEY is made when it does not exist).
void OfferDemoPatch(const test::TestServer& server, const std::string& key) {
    test::TempDir demo("norvale-patch-demo");
    ASSERT_EQ(test::RunCommand(test::ServerBinary() + " make-demo " + demo.path() + " --size 1 --sign-key " + key +
                               " >/dev/null")
                  .exitCode,
              0);
    for (const char* name : {"patch.exe", "patch.exe.sig"})
        fs::copy_file(demo / ("down/" + std::string(name)), server.data() + "/down/" + name,
                      fs::copy_options::overwrite_existing);
    const std::string channel = server.data() + "/channels/normal.json";
    Json::Value value;
    std::istringstream(test::ReadFile(channel)) >> value;
    value["downloader"]["major_version"] = static_cast<Json::Int64>(NORVALE_BUILD_NUMBER) + 1;
    test::WriteFile(channel, value.toStyledString());
}

bool AskedFor(const test::TestServer& server, const std::string& path) {
    for (const std::string& request : server.Requests())
        if (request.rfind("GET " + path + " ", 0) == 0) return true;
    return false;
}

class SelfUpdateFlow : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::DevSigningKey().empty()) GTEST_SKIP() << "built with a release key: no signing key for tests";
        ASSERT_TRUE(run_.SetUpWith(server_));
        run_.NoCard();
        run_.UseServer(server_.http());
    }
    // Starts the program and waits for the update question; 0 when none came.
    Window StartAndAsk() {
        run_.program.pid = run_.Start();
        return run_.X().WaitFor(kQuestionTitle, 60s);
    }
    std::string Marker() const { return run_.UserFolder() + "/demo-patch-ran.txt"; }

    test::TestServer server_;
    NorvaleRun run_;
};

TEST_F(SelfUpdateFlow, AnEqualMajorVersionStartsTheProgramWithoutAQuestion) {
    ASSERT_NE(run_.StartAndWait(), 0u) << run_.DebugLog();
    EXPECT_TRUE(AskedFor(server_, "/update/v1/downloader/latest"));
    EXPECT_EQ(run_.X().Find(kQuestionTitle), 0u);
    EXPECT_FALSE(fs::exists(run_.UserFolder() + "/Patch.exe"));
}

TEST_F(SelfUpdateFlow, ANewerVersionAsksNoEndsTheProgramAndYesRunsTheSignedPatch) {
    OfferDemoPatch(server_, test::DevSigningKey());
    Window question = StartAndAsk();
    ASSERT_NE(question, 0u) << run_.DebugLog();
    NorvaleRun::Keep(run_.X().Capture(question), "self-update-question.png");
    int width = 0, height = 0;
    run_.X().Size(question, width, height);
    EXPECT_EQ(width, 540);
    EXPECT_EQ(height, 260);

    // "아니오": the program ends with nothing downloaded and no main window.
    run_.X().Click(question, xtest::kPlainNoX, xtest::kPlainButtonY);
    EXPECT_NE(run_.program.Wait(30s), -1) << "\"아니오\" ends the program";
    EXPECT_FALSE(AskedFor(server_, "/down/patch.exe"));
    EXPECT_FALSE(fs::exists(run_.UserFolder() + "/Patch.exe"));
    EXPECT_EQ(run_.X().Find(xtest::kMainTitle), 0u);

    // The next start asks again; "예" fetches (slowly here: the panel shows the download),
    // checks and starts the patch, and ends.
    server_.Fault("rate=60@patch.exe*1");
    question = StartAndAsk();
    ASSERT_NE(question, 0u) << run_.DebugLog();
    run_.X().Click(question, xtest::kPlainYesX, xtest::kPlainButtonY);
    xtest::Shot panel;
    EXPECT_TRUE(xtest::PollUntil(
        [&] {
            const Window shown = run_.X().Find(kQuestionTitle);
            if (shown) panel = run_.X().Capture(shown);
            return shown && ShowsTheDownloadPanel(panel);
        },
        30s))
        << "no download panel";
    NorvaleRun::Keep(panel, "self-update-download.png");
    EXPECT_NE(run_.program.Wait(60s), -1) << "the program ends after starting the patch";
    EXPECT_TRUE(xtest::PollUntil([&] { return fs::exists(Marker()); }, 20s)) << run_.DebugLog();
    EXPECT_TRUE(AskedFor(server_, "/down/patch.exe"));
    EXPECT_TRUE(AskedFor(server_, "/down/patch.exe.sig"));
    EXPECT_NE(run_.TraceLog().find("[SELFUPDATE] Norvale//Updater/Patch.exe->" + run_.UserFolder() + "/Patch.exe"),
              std::string::npos);
    EXPECT_EQ(run_.DebugLog().find("[SELFUPDATE][ERR]"), std::string::npos);
    EXPECT_EQ(run_.X().Find(xtest::kMainTitle), 0u);
}

// A patch that fails its check is deleted and never runs: the user is told, and the
// program goes on in the version it has, without offering the patch again in this start.
TEST_F(SelfUpdateFlow, APatchSignedByAnotherKeyIsDeletedNeverRunsAndTheProgramGoesOn) {
    test::TempDir keys("norvale-keys");
    OfferDemoPatch(server_, keys / "stranger.pem");
    ASSERT_TRUE(fs::exists(keys / "stranger.pem.pub")) << "make-demo made no key";
    const Window question = StartAndAsk();
    ASSERT_NE(question, 0u) << run_.DebugLog();
    run_.X().Click(question, xtest::kPlainYesX, xtest::kPlainButtonY);
    ASSERT_TRUE(run_.WaitForDebugLine("[SELFUPDATE][ERR]", 60s)) << run_.DebugLog();
    const Window message = run_.X().WaitFor(kQuestionTitle, 30s);
    ASSERT_NE(message, 0u) << "the refusal was not told";
    NorvaleRun::Keep(run_.X().Capture(message), "self-update-refused.png");
    run_.X().Click(message, kOkX, kOkY);
    EXPECT_NE(run_.X().WaitFor(xtest::kMainTitle, 60s), 0u) << "the program did not go on";
    EXPECT_EQ(run_.program.Wait(0s), -1) << "the program ended";
    EXPECT_TRUE(AskedFor(server_, "/down/patch.exe.sig"));
    EXPECT_FALSE(fs::exists(run_.UserFolder() + "/Patch.exe"));
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(fs::exists(Marker()));
    EXPECT_EQ(Asked(server_, "/down/patch.exe"), 1) << "the same patch again";
    EXPECT_EQ(run_.X().Find(kQuestionTitle), 0u) << "asked again";
    EXPECT_EQ(run_.CloseWithYes(), 0);
}

}  // namespace

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/app/NorvaleRun.h"

// The real program in a real X server (Xvfb), driven like a user's desktop would.
namespace {

using namespace std::chrono_literals;
using xtest::NorvaleRun;

// The value of a header line ("name: value") of a raw request; empty when missing.
std::string Header(const std::string& request, const std::string& name) {
    const std::size_t at = request.find("\r\n" + name + ":");
    if (at == std::string::npos) return {};
    std::size_t start = at + 3 + name.size();
    while (start < request.size() && request[start] == ' ') ++start;
    return request.substr(start, request.find("\r\n", start) - start);
}

using xtest::kPlainButtonY;
using xtest::kPlainNoX;
using xtest::kPlainYesX;

}  // namespace

TEST(NorvaleWindow, OpensPaintsTheSkinRefusesASecondStartAndClosesAfterTheExitQuestion) {
    test::TestServer server;
    NorvaleRun run;
    ASSERT_TRUE(run.SetUpWith(server));
    // A card of a vehicle the server does not know: the model list screen stays.
    run.Card("HX", "STD_M");
    run.UseServer(server.http());

    const Window window = run.StartAndWait();
    ASSERT_NE(window, 0u) << "no window titled \"Nor Vale\"";
    int width = 0, height = 0;
    run.X().Size(window, width, height);
    EXPECT_EQ(width, 900);
    EXPECT_EQ(height, 600);

    // A screenshot shows the skin, not a blank window (the first paint may take a moment
    // on a loaded machine).
    xtest::Shot shot;
    std::set<unsigned> colours;
    xtest::PollUntil(
        [&] {
            shot = run.Capture();
            colours.clear();
            for (std::size_t i = 0; i + 2 < shot.rgb.size(); i += 3)
                colours.insert(shot.rgb[i] << 16 | shot.rgb[i + 1] << 8 | shot.rgb[i + 2]);
            return colours.size() > 100;
        },
        30s);
    NorvaleRun::Keep(shot, "norvale-screenshot.png");
    EXPECT_GT(colours.size(), 100u);

    // A second start ends at once with 0.
    xtest::Child second{run.Start()};
    EXPECT_EQ(second.Wait(20s), 0);
    EXPECT_EQ(xtest::WaitExit(run.program.pid, 100ms), -1) << "the first instance must keep running";

    // The window manager's close request on the model list screen asks the exit question
    // in the plain message box: "아니오" keeps the program, "예" ends it and the server
    // session.
    // (While the wait overlay is the active screen, closing asks nothing.)
    ASSERT_TRUE(run.WaitForLoadedModelList(60s)) << run.DebugLog();
    run.X().RequestClose(window);
    const Window declined = run.X().WaitFor(xtest::kMessageTitle, 30s);
    ASSERT_NE(declined, 0u) << "no exit question; trace log:\n" << run.TraceLog();
    run.X().Click(declined, kPlainNoX, kPlainButtonY);
    ASSERT_TRUE(xtest::PollUntil([&] { return run.X().Find(xtest::kMessageTitle) == 0; }, 30s));
    EXPECT_EQ(run.program.Wait(1000ms), -1) << "\"아니오\" keeps the program";
    for (const std::string& request : server.Requests())
        EXPECT_NE(Header(request, "X-HTTP-Method-Override"), "DELETE") << "and its session";

    run.X().RequestClose(window);
    const Window question = run.X().WaitFor(xtest::kMessageTitle, 30s);
    ASSERT_NE(question, 0u) << "no exit question; trace log:\n" << run.TraceLog();
    run.X().Size(question, width, height);
    EXPECT_EQ(width, 540);
    EXPECT_EQ(height, 260);
    EXPECT_NE(run.TraceLog().find("UI_GetActive() : UI_MAIN"), std::string::npos);
    EXPECT_EQ(run.program.Wait(500ms), -1) << "the program must wait for the answer";
    NorvaleRun::Keep(run.X().Capture(question), "norvale-exit-question.png");
    run.X().Click(question, kPlainYesX, kPlainButtonY);
    EXPECT_EQ(run.program.Wait(60s), 0);
    EXPECT_TRUE(std::filesystem::exists(run.UserFolder() + "/__DEBUG__.txt"));

    // The session ends with a DELETE of the session the model list was fetched with.
    std::string token, deleted;
    for (const std::string& request : server.Requests()) {
        if (request.rfind("GET /update/v1/model/list ", 0) == 0) token = Header(request, "x-access-token");
        if (request.rfind("POST /update/v1/server/session ", 0) == 0 &&
            Header(request, "X-HTTP-Method-Override") == "DELETE")
            deleted = Header(request, "x-access-token");
    }
    EXPECT_FALSE(token.empty());
    EXPECT_EQ(deleted, token);
}

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "frame/WorkerThread.h"
#include "frame/Workers.h"
#include "service/DownloadState.h"
#include "service/HttpRequest.h"
#include "tests/service/ServerFixture.h"
#include "update/DownloadWorkerControl.h"

// Stopping the download ends a request of the worker that is still waiting for its
// answer: the worker ends within the stop's wait instead of being abandoned to the
// transfer's own stall limit.
TEST(DownloadWorkerControl, AStopEndsARequestWaitingForASilentServer) {
    test::TestServer server;
    server.Fault("delay=600000");
    const int abandoned = WorkerThread::AbandonedCount();
    std::atomic<bool> asking{false}, answered{false};
    ASSERT_TRUE(StartDownloadWorker([&] {
        g_downloadState = kDownloadRunning;
        asking = true;
        HttpRequest("http://" + server.http() + "/update/v1/downloader/latest", "", "", "", kVerbGet);
        answered = true;
    }));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!asking && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the request is on its way
    UI_StopDownload();
    EXPECT_TRUE(answered);
    EXPECT_EQ(WorkerThread::AbandonedCount(), abandoned);
    EXPECT_FALSE(g_hDownladThread.Valid());
    g_downloadState = kDownloadIdle;
}

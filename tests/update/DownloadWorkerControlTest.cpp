#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "frame/WorkerThread.h"
#include "service/DownloadEvents.h"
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
    UpdateJob download;
    ASSERT_TRUE(StartDownloadWorker(download, nullptr, [&](const JobContext&) -> std::function<void()> {
        asking = true;
        HttpRequest("http://" + server.http() + "/update/v1/downloader/latest", "", "", "", kVerbGet);
        answered = true;
        return nullptr;
    }));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!asking && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the request is on its way
    UI_StopDownload(download);
    EXPECT_TRUE(answered);
    EXPECT_EQ(WorkerThread::AbandonedCount(), abandoned);
    EXPECT_FALSE(download.Running());
}

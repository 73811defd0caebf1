#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/HeadlessWindowHost.h"
#include "service/DownloadState.h"
#include "update/DownloadEventRelay.h"
#include "update/DownloadProgress.h"

// The relay hands a worker's events to the UI thread in order, folding the per-block ones.
TEST(DownloadEventRelay, KeepsTheOrderAndFoldsBlockEventsWhileTheUiIsBusy) {
    platform::HeadlessWindowHost host;
    struct Seen {
        int code;
        std::uint64_t a;
        std::string text;
    };
    std::vector<Seen> seen;
    DownloadEventRelay::Install(&host, [&](int code, std::uint32_t a, std::uint32_t, const std::string& text) {
        EXPECT_TRUE(host.IsUiThread());
        seen.push_back({code, a, text});
    });
    std::thread worker([] {
        SendDownloadEvent(30, 20480000, 0, "a");
        for (int i = 0; i < 1000; ++i) {
            SendDownloadEvent(40, 20480, 0, nullptr);
            SendDownloadEvent(41, static_cast<std::uint32_t>((i + 1) * 20480), 0, "a");
        }
        SendDownloadEvent(90, 0, 0, "a");
        SendDownloadEvent(40, 7, 0, nullptr);
        SendDownloadEvent(20, 0, 0, nullptr);
    });
    worker.join();
    host.RunPending();
    DownloadEventRelay::Uninstall();

    // No UI turn happened while the worker ran: everything folded into one 40 and one 41.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].code, 30);
    EXPECT_EQ(seen[1].code, 40);
    EXPECT_EQ(seen[1].a, 1000u * 20480);
    EXPECT_EQ(seen[2].code, 41);
    EXPECT_EQ(seen[2].a, 1000u * 20480);
    EXPECT_EQ(seen[3].code, 90);
    EXPECT_EQ(seen[4].code, 40);
    EXPECT_EQ(seen[4].a, 7u);
    EXPECT_EQ(seen[5].code, 20);
}

TEST(DownloadEventRelay, EventsOfARouteThatWasCutAreDropped) {
    platform::HeadlessWindowHost host;
    int seen = 0;
    DownloadEventRelay::Install(&host, [&](int, std::uint32_t, std::uint32_t, const std::string&) { ++seen; });
    SendDownloadEvent(30, 1, 0, "a");
    DownloadEventRelay::Uninstall();
    SendDownloadEvent(90, 0, 0, "a");
    host.RunPending();
    EXPECT_EQ(seen, 0);
}

// After a pause, the bytes of the resumed run count only once they pass what had been
// received; files counted before the pause are not counted again.
TEST(DownloadProgress, ResumeCountsBytesAndFilesOnce) {
    DownloadProgress p;
    p.totalBytes = 10000;
    p.OnBytes(3000, 0);
    p.OnFileDone(0, 0, "a");
    p.OnFileDone(0, 0, "b");
    EXPECT_EQ(p.doneFiles, 2);
    p.MarkPause();
    EXPECT_EQ(p.pausedBytes, 3000u);
    p.OnBytes(1000, 10);
    EXPECT_EQ(p.receivedBytes, 3000u);
    p.OnBytes(2500, 20);
    EXPECT_EQ(p.receivedBytes, 3500u);
    EXPECT_EQ(p.pausedBytes, 0u);
    // The two files passed again, then a new one.
    p.OnFileDone(0, 0, "a");
    p.OnFileDone(0, 0, "b");
    EXPECT_EQ(p.doneFiles, 2);
    p.OnFileDone(0, 0, "c");
    EXPECT_EQ(p.doneFiles, 3);
    EXPECT_EQ(p.OnFileDone(31201, 0, "/d/x"), "/d/x 파일의 크기가 다릅니다.");
    EXPECT_EQ(p.OnFileDone(31200, 0, "/d/y"), "/d/y 파일의 Crc 값이 다릅니다.");
    EXPECT_EQ(p.failedFiles, (std::vector<std::string>{"/d/x", "/d/y"}));
}

TEST(DownloadProgress, SpeedTextAfterASampleOfThreeSeconds) {
    DownloadProgress p;
    p.totalBytes = 127ull << 20;
    p.OnBytes(0, 1000);
    p.OnBytes(3ull << 20, 2000);
    EXPECT_EQ(p.speedText, "");
    p.OnBytes(4ull << 20, 4500);
    EXPECT_EQ(p.speedText, "2.00 MB/sec,  1분 0초");
}

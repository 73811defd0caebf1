/*
 * Sends copy events from a worker thread and delivers them by draining the headless host on this
 * thread, where the callback checks that it runs on the UI thread. The worker finishes before
 * anything is drained, so all its events wait in the queue together.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/HeadlessWindowHost.h"
#include "update/CopyEventRelay.h"
#include "update/CopyEvents.h"

// The copy worker's events reach the UI thread in the order sent; the per-block ones keep
// only their newest value while the UI thread is busy, and a cut relay delivers nothing.
TEST(CopyEventRelay, KeepsTheOrderAndTheNewestProgress) {
    platform::HeadlessWindowHost host;
    struct Seen {
        int type;
        std::uint32_t a;
    };
    std::vector<Seen> seen;
    CopyEventRelay relay(&host, [&](int type, std::uint32_t a, std::uint32_t, const std::string&) {
        EXPECT_TRUE(host.IsUiThread());
        seen.push_back({type, a});
    });
    bool done = false;
    std::thread worker([&] {
        relay.Send(kCopyEventFileSize, 5000, 0, "/a");
        // Five byte events (1000 to 5000) wait undelivered, so only the last, 5000, is expected.
        for (std::uint32_t bytes = 1000; bytes <= 5000; bytes += 1000) relay.Send(kCopyEventBytes, bytes, 0, {});
        relay.Send(kCopyEventFileDone, 5000, 0, "/a");
        // Eleven verify events, 0 to 100 in steps of ten, collapse to the single 100.
        for (std::uint32_t percent = 0; percent <= 100; percent += 10) relay.Send(kCopyEventVerify, percent, 0, {});
        relay.Post([&] { done = true; });
    });
    worker.join();
    host.RunPending();
    // done being set shows the posted closure ran, after the sends queued before it.
    ASSERT_TRUE(done);
    const std::vector<std::pair<int, std::uint32_t>> expected{
        {kCopyEventFileSize, 5000}, {kCopyEventBytes, 5000}, {kCopyEventFileDone, 5000}, {kCopyEventVerify, 100}};
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].type, expected[i].first) << i;
        EXPECT_EQ(seen[i].a, expected[i].second) << i;
    }

    relay.Send(kCopyEventNextFile, 0, 0, "/b");
    // The next-file event is queued before Cut, yet the count below stays unchanged, so Cut also
    // drops events already waiting.
    relay.Cut();
    relay.Send(kCopyEventEnd, 0, 0, {});
    host.RunPending();
    EXPECT_EQ(seen.size(), expected.size());
}

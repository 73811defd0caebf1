#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/HeadlessWindowHost.h"
#include "update/CopyEvents.h"
#include "update/JobEventRelay.h"

// One relay carries every job's events to the UI thread in the order sent; the per-block
// ones fold by their rules while the UI thread is busy, and a cut relay delivers nothing.
namespace {

struct Seen {
    int code;
    std::uint32_t a;
    std::string text;
};

}  // namespace

TEST(JobEventRelay, KeepsTheOrderAndTheNewestProgress) {
    platform::HeadlessWindowHost host;
    std::vector<Seen> seen;
    JobEventRelay relay(&host,
                        [&](int code, std::uint32_t a, std::uint32_t, const std::string& text) {
                            EXPECT_TRUE(host.IsUiThread());
                            seen.push_back({code, a, text});
                        },
                        {{kCopyEventBytes, JobEventRelay::Fold::Newest}, {kCopyEventVerify, JobEventRelay::Fold::Newest}});
    bool done = false;
    std::thread worker([&] {
        relay.Send(kCopyEventFileSize, 5000, 0, "/a");
        for (std::uint32_t bytes = 1000; bytes <= 5000; bytes += 1000) relay.Send(kCopyEventBytes, bytes, 0, {});
        relay.Send(kCopyEventFileDone, 5000, 0, "/a");
        for (std::uint32_t percent = 0; percent <= 100; percent += 10) relay.Send(kCopyEventVerify, percent, 0, {});
        relay.Post([&] { done = true; });
    });
    worker.join();
    host.RunPending();
    ASSERT_TRUE(done);
    const std::vector<std::pair<int, std::uint32_t>> expected{
        {kCopyEventFileSize, 5000}, {kCopyEventBytes, 5000}, {kCopyEventFileDone, 5000}, {kCopyEventVerify, 100}};
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].code, expected[i].first) << i;
        EXPECT_EQ(seen[i].a, expected[i].second) << i;
    }

    relay.Send(kCopyEventNextFile, 0, 0, "/b");
    relay.Cut();
    relay.Send(kCopyEventEnd, 0, 0, {});
    host.RunPending();
    EXPECT_EQ(seen.size(), expected.size());
}

// A summed event goes over as one total, cut into parts that fit 32 bits; events that
// fold are handed over in the order of the rules, ahead of the next other event.
TEST(JobEventRelay, SumsInThirtyTwoBitPartsAndDeliversFoldedEventsByRule) {
    platform::HeadlessWindowHost host;
    std::vector<Seen> seen;
    JobEventRelay relay(
        &host, [&](int code, std::uint32_t a, std::uint32_t, const std::string& text) { seen.push_back({code, a, text}); },
        {{40, JobEventRelay::Fold::Sum}, {41, JobEventRelay::Fold::Newest}});
    relay.Send(41, 1, 0, "x");
    for (int i = 0; i < 3; ++i) relay.Send(40, 0xF0000000u, 0, {});
    relay.Send(41, 2, 0, "y");
    relay.Send(20, 0, 0, {});
    host.RunPending();
    // 3 x 0xF0000000 = 12,079,595,520 bytes.
    const std::vector<std::pair<int, std::uint32_t>> expected{
        {40, UINT32_MAX}, {40, UINT32_MAX}, {40, 3489660930u}, {41, 2}, {20, 0}};
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].code, expected[i].first) << i;
        EXPECT_EQ(seen[i].a, expected[i].second) << i;
    }
    EXPECT_EQ(seen[3].text, "y");
}

// An event with a text (bytes found on disk, with their file) does not join the sum of
// the blocks around it: it keeps its text and its place.
TEST(JobEventRelay, AnEventWithATextStaysOutOfTheSum) {
    platform::HeadlessWindowHost host;
    std::vector<Seen> seen;
    JobEventRelay relay(
        &host, [&](int code, std::uint32_t a, std::uint32_t, const std::string& text) { seen.push_back({code, a, text}); },
        {{40, JobEventRelay::Fold::Sum}});
    relay.Send(40, 100, 0, {});
    relay.Send(40, 7000, 0, "/m/a.bin");
    relay.Send(40, 200, 0, {});
    relay.Send(40, 300, 0, {});
    relay.Send(20, 0, 0, {});
    host.RunPending();
    const std::vector<Seen> expected{{40, 100, ""}, {40, 7000, "/m/a.bin"}, {40, 500, ""}, {20, 0, ""}};
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].code, expected[i].code) << i;
        EXPECT_EQ(seen[i].a, expected[i].a) << i;
        EXPECT_EQ(seen[i].text, expected[i].text) << i;
    }
}

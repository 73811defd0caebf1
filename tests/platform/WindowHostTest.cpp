/*
 * Exercises the headless window host: timers on the host clock, which Advance moves, input routing
 * while a modal window exists, a nested loop run by RunUntil, calls sent from worker threads to
 * the UI thread, and copying a presented rectangle into a window's frame. Each test builds its own
 * host. Events injected with Inject, InjectClose or InjectExpose are delivered by the RunPending
 * or RunUntil call that follows them, and the checks then read the result off a recording client.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/HeadlessWindowHost.h"
#include "platform/VirtualKeys.h"

using namespace platform;

namespace {

// Keeps every input event and counts paints and close requests, so a test reads what the host
// delivered to one window straight off the client.
struct RecordingClient : WindowClient {
    std::vector<InputEvent> inputs;
    int paints = 0, closes = 0;
    void OnInput(const InputEvent& event) override { inputs.push_back(event); }
    void OnPaint() override { ++paints; }
    void OnCloseRequest() override { ++closes; }
};

// Sets only the kind and the position; every other field keeps the InputEvent default.
InputEvent Click(InputKind kind, int x, int y) {
    InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    return e;
}

// The 90 by 60 size matches the pixel buffer in PresentCopiesOnlyTheRectangle; pass true to create
// a modal window.
WindowOptions Options(bool modal = false) {
    WindowOptions o;
    o.title = "t";
    o.width = 90;
    o.height = 60;
    o.modal = modal;
    return o;
}

}  // namespace

TEST(WindowHost, TimersFireInOrderAndEndWithTheirWindow) {
    HeadlessWindowHost host;
    RecordingClient client;
    WindowId w = host.CreateWindow(Options(), &client);
    std::vector<std::pair<int, std::int64_t>> fired;
    // Trace over 520 ms: timer 1 fires at 250 and 500. Timer 2 fires at 300, and its callback
    // restarts it with a period of 100, so it fires again at 400 and 500 rather than at 600. At
    // 500 both timers are due, and timer 2's entry is expected first.
    host.SetTimer(w, 1, 250, [&] { fired.push_back({1, host.Now()}); });
    host.SetTimer(0, 2, 300, [&] {
        fired.push_back({2, host.Now()});
        host.SetTimer(0, 2, 100, [&] { fired.push_back({2, host.Now()}); });  // restart with a new period
    });
    host.Advance(520);
    std::vector<std::pair<int, std::int64_t>> expected{{1, 250}, {2, 300}, {2, 400}, {2, 500}, {1, 500}};
    EXPECT_EQ(fired, expected);

    // Destroying w is expected to end timer 1. Timer 2 was set with window 0 and needs KillTimer,
    // so a further 1000 ms must fire nothing.
    fired.clear();
    host.DestroyWindow(w);
    host.KillTimer(0, 2);
    host.Advance(1000);
    EXPECT_TRUE(fired.empty());
}

TEST(WindowHost, ModalWindowTakesAllInputWhileItExists) {
    HeadlessWindowHost host;
    RecordingClient main, dialog;
    WindowId m = host.CreateWindow(Options(), &main);
    WindowId d = host.CreateWindow(Options(true), &dialog);
    // While dialog d exists, the click and the close request aimed at m are dropped, not held.
    // After d is destroyed only the later LeftUp reaches main, which is why main ends with exactly
    // one input.
    host.Inject(m, Click(InputKind::LeftDown, 5, 5));
    host.InjectClose(m);
    host.Inject(d, Click(InputKind::LeftDown, 6, 6));
    host.RunPending();
    EXPECT_TRUE(main.inputs.empty());
    EXPECT_EQ(main.closes, 0);
    ASSERT_EQ(dialog.inputs.size(), 1u);
    // painting goes on below the dialog
    host.InjectExpose(m);
    host.RunPending();
    EXPECT_GE(main.paints, 2);

    host.DestroyWindow(d);
    host.Inject(m, Click(InputKind::LeftUp, 5, 5));
    host.RunPending();
    EXPECT_EQ(main.inputs.size(), 1u);
}

TEST(WindowHost, NestedLoopRunsUntilDoneWhileTimersKeepTicking) {
    HeadlessWindowHost host;
    RecordingClient client;
    WindowId w = host.CreateWindow(Options(), &client);
    int ticks = 0;
    host.SetTimer(w, 7070, 250, [&] { ++ticks; });
    bool answered = false;
    // The answer is posted only once the clock reaches 1000, so RunUntil has to keep time moving
    // while idle. The 250 ms timer meanwhile ticks at 250, 500, 750 and 1000, which gives the
    // expected count of 4.
    host.SetIdleHandler([&] {
        if (host.Now() >= 1000) host.Post([&] { answered = true; });
    });
    EXPECT_TRUE(host.RunUntil([&] { return answered; }));
    EXPECT_EQ(ticks, 4);
}

TEST(WindowHost, WorkerCallsRunOnTheUiThreadAndRefusedCallsRelease) {
    HeadlessWindowHost host;
    RecordingClient client;
    host.CreateWindow(Options(), &client);
    std::atomic<bool> ranOnUi{false};
    std::atomic<int> result{-1};
    // Call blocks the worker until the task has run on the UI thread and then returns true.
    // IsUiThread, read inside the task, records where it ran.
    std::thread worker([&] { result = host.Call([&] { ranOnUi = host.IsUiThread(); }) ? 1 : 0; });
    // RunUntil drives the loop on this thread until the worker's task has run.
    EXPECT_TRUE(host.RunUntil([&] { return ranOnUi.load(); }));
    worker.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_TRUE(ranOnUi.load());

    // A worker waiting while the program closes is released without its task running.
    std::atomic<bool> ran{false};
    std::atomic<int> second{-1};
    std::thread late([&] { second = host.Call([&] { ran = true; }) ? 1 : 0; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (host.WaitingCalls() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(host.WaitingCalls(), 1);
    // RefuseCalls makes the waiting Call return false. The RunPending that follows must not run
    // the refused task.
    host.RefuseCalls();
    late.join();
    host.RunPending();
    EXPECT_EQ(second.load(), 0);
    EXPECT_FALSE(ran.load());
}

TEST(WindowHost, PresentCopiesOnlyTheRectangle) {
    HeadlessWindowHost host;
    RecordingClient client;
    WindowId w = host.CreateWindow(Options(), &client);
    // The source is 90 by 60 pixels at 3 bytes each, all 0xAB, and the host frame starts zeroed.
    std::vector<unsigned char> pixels(90 * 60 * 3, 0xAB);
    std::vector<unsigned char*> rows(60);
    for (int y = 0; y < 60; ++y) rows[y] = pixels.data() + y * 90 * 3;
    // The checks below treat the rectangle as left 10, top 20, right 12 and bottom 200, with right
    // and bottom exclusive. Only columns 10 and 11 of rows 20 to 59 are copied, and bottom 200 is
    // clipped to the 60-row height, which is also the bottom the host records.
    host.Present(w, FramePixels{rows.data(), 90, 60}, HostRect{10, 20, 12, 200});
    FramePixels frame = host.Frame(w);
    EXPECT_EQ(frame.rows[20][10 * 3], 0xAB);
    EXPECT_EQ(frame.rows[59][11 * 3 + 2], 0xAB);
    EXPECT_EQ(frame.rows[19][10 * 3], 0);
    EXPECT_EQ(frame.rows[20][12 * 3], 0);
    ASSERT_EQ(host.State(w)->presented.size(), 1u);
    EXPECT_EQ(host.State(w)->presented[0].bottom, 60);
}

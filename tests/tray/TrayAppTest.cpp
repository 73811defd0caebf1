#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/tray/TrayRun.h"

// The real launcher and the real Norvale on an X server of their own, driven like a
// user's desktop would.
namespace {

using namespace std::chrono_literals;
using xtest::TrayRun;

}  // namespace

TEST(TrayApp, StartsNorvaleForASupportedCardOnlyAndEndsOnClose) {
    TrayRun run;
    ASSERT_TRUE(run.Ready());
    xtest::Child launcher;
    launcher.pid = run.StartLauncher();
    ASSERT_TRUE(run.WaitForIcon()) << "no tray icon titled \"Norvale\"";
    std::printf("[ INFO     ] %s\n", run.HasTray() ? "icon in trayer (XEmbed)" : "no tray host: launcher without an icon");

    // A second start ends the first and takes its place: one icon.
    xtest::Child second;
    second.pid = run.StartLauncher();
    EXPECT_EQ(launcher.Wait(10s), 0) << "the first launcher ended";
    ASSERT_TRUE(run.WaitForIcon());
    if (run.HasTray()) {
        EXPECT_TRUE(xtest::PollUntil([&] { return run.Icons() == 1; }, 10s)) << run.Icons() << " icons";
    }

    // A card of a vehicle it does not support starts nothing.
    run.InsertCard("card-hx", "HX.24.01.15.1.STD_M");
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(run.X().Find(xtest::kMainTitle), 0u) << "Norvale started for an unsupported card";

    // A supported card starts Norvale: its window appears.
    run.PullCards();
    std::this_thread::sleep_for(500ms);
    const auto inserted = xtest::Clock::now();
    run.InsertCard("card-tf", "TF.24.01.15.1.STD");
    ASSERT_NE(run.X().WaitFor(xtest::kMainTitle, 60s), 0u) << "no Norvale window after a supported card";
    std::printf("[ INFO     ] card inserted -> Norvale's window on screen: %lld ms\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(xtest::Clock::now() - inserted).count()));

    // "Norvale_TrayApp close" ends the running launcher and starts nothing itself.
    xtest::Child closer;
    closer.pid = run.StartLauncher({"close"});
    EXPECT_EQ(closer.Wait(10s), 0);
    EXPECT_EQ(second.Wait(10s), 0) << "the launcher ended";
    if (run.HasTray()) {
        EXPECT_TRUE(xtest::PollUntil([&] { return run.Icons() == 0; }, 10s)) << "the icon is gone";
    }
}

TEST(TrayApp, DoubleClickOnTheIconStartsNorvaleASingleClickDoesNot) {
    TrayRun run;
    ASSERT_TRUE(run.Ready());
    if (!run.HasTray()) GTEST_SKIP() << "no XEmbed tray host (trayer) on this machine";
    xtest::Child launcher;
    launcher.pid = run.StartLauncher();
    const Window icon = run.X().WaitFor(xtest::kIconTitle, 30s);
    ASSERT_NE(icon, 0u);
    xtest::PointerClicks(run.X().Dpy(), icon, 8, 8, 1);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(run.X().Find(xtest::kMainTitle), 0u) << "a single click starts nothing";
    xtest::PointerClicks(run.X().Dpy(), icon, 8, 8, 2);
    EXPECT_NE(run.X().WaitFor(xtest::kMainTitle, 60s), 0u) << "no Norvale window after a double click";
}

TEST(TrayApp, RightClickShowsTheMenuWhoseOpenStartsNorvaleAndCloseEndsTheLauncher) {
    TrayRun run;
    ASSERT_TRUE(run.Ready());
    if (!run.HasTray()) GTEST_SKIP() << "no XEmbed tray host (trayer) on this machine";
    xtest::Child launcher;
    launcher.pid = run.StartLauncher();
    const Window icon = run.X().WaitFor(xtest::kIconTitle, 30s);
    ASSERT_NE(icon, 0u);
    Display* dpy = run.X().Dpy();

    // The menu holds two items, "Open" above "Close": a click into the upper or lower
    // quarter of it picks one.
    const auto pick = [&](int quarter) {
        xtest::PointerClicks(dpy, icon, 8, 8, 1, Button3);
        Window menu = 0;
        if (!xtest::PollUntil([&] { return (menu = xtest::FindPopupMenu(dpy)) != 0; }, 10s)) return false;
        int width = 0, height = 0;
        run.X().Size(menu, width, height);
        std::this_thread::sleep_for(300ms);
        xtest::PointerClicks(dpy, menu, width / 2, height * quarter / 4, 1);
        return true;
    };
    ASSERT_TRUE(pick(1)) << "no menu after a right click";
    EXPECT_NE(run.X().WaitFor(xtest::kMainTitle, 60s), 0u) << "\"Open\" started no Norvale";
    EXPECT_TRUE(xtest::PollUntil([&] { return xtest::FindPopupMenu(dpy) == 0; }, 10s)) << "the menu closed";

    ASSERT_TRUE(pick(3)) << "no menu after a right click";
    EXPECT_EQ(launcher.Wait(10s), 0) << "\"Close\" ended the launcher";
    EXPECT_TRUE(xtest::PollUntil([&] { return run.Icons() == 0; }, 10s)) << "the icon is gone";
}

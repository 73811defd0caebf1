// The launcher program under Wine: one launcher at a time, ended by a later start, by
// "close" and by the "Norvale" message other programs broadcast.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/UniqueHandle.h"
#include "tests/TestSupport.h"

using platform::UniqueHandle;

namespace {

const std::wstring kLauncher = L"" NORVALE_BIN_DIR "/Norvale_TrayApp.exe";

// Starts the launcher with the arguments; its process handle.
UniqueHandle Start(const std::wstring& arguments = L"") {
    std::wstring line = L"\"" + kLauncher + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(kLauncher.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return {};
    CloseHandle(process.hThread);
    return UniqueHandle(process.hProcess);
}

// The exit code once the process ended within the time; -1 while it runs.
long EndsWith(const UniqueHandle& process, std::chrono::milliseconds limit) {
    if (WaitForSingleObject(process.get(), static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return static_cast<long>(code);
}

// The launchers' hidden windows on the desktop.
int Launchers() {
    int count = 0;
    for (HWND window = FindWindowExW(nullptr, nullptr, L"Norvale_TrayApp", nullptr); window;
         window = FindWindowExW(nullptr, window, L"Norvale_TrayApp", nullptr))
        ++count;
    return count;
}

// Waits until the launcher's window is there: it has taken the name and runs its loop.
bool WaitForLaunchers(int count) {
    for (int i = 0; i < 500; ++i) {
        if (Launchers() == count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

constexpr std::chrono::seconds kEnd{20};

TEST(TrayApp, LaterStartTakesThePlaceOfTheRunningLauncherAndCloseEndsIt) {
    UniqueHandle first = Start();
    ASSERT_TRUE(first.valid());
    ASSERT_TRUE(WaitForLaunchers(1));

    UniqueHandle second = Start();
    ASSERT_TRUE(second.valid());
    EXPECT_EQ(EndsWith(first, kEnd), 0) << "the first launcher gave way";
    ASSERT_TRUE(WaitForLaunchers(1)) << "one icon, the second launcher's";
    EXPECT_EQ(EndsWith(second, std::chrono::milliseconds(300)), -1);

    // the last word holding "close" (a path ending in it too) ends it and starts nothing
    UniqueHandle closer = Start(L"C:\\some\\folder\\close");
    EXPECT_EQ(EndsWith(closer, kEnd), 0);
    EXPECT_EQ(EndsWith(second, kEnd), 0);
    EXPECT_TRUE(WaitForLaunchers(0));
}

TEST(TrayApp, BroadcastNorvaleMessageWithWordOneEndsIt) {
    UniqueHandle launcher = Start();
    ASSERT_TRUE(WaitForLaunchers(1));
    const UINT norvale = RegisterWindowMessageW(L"Norvale");
    PostMessageW(HWND_BROADCAST, norvale, 0, 0);
    EXPECT_EQ(EndsWith(launcher, std::chrono::milliseconds(500)), -1) << "only the word 1 closes";
    PostMessageW(HWND_BROADCAST, norvale, 1, 0);
    EXPECT_EQ(EndsWith(launcher, kEnd), 0);
}

TEST(TrayApp, CloseWithNoLauncherRunningEndsAtOnce) {
    UniqueHandle closer = Start(L"close");
    EXPECT_EQ(EndsWith(closer, kEnd), 0);
    EXPECT_EQ(Launchers(), 0);
}

// The icon the notification area and the Start menu show is the program's resource 128,
// at the small and the large size.
TEST(TrayApp, CarriesItsIconAsResource128) {
    HMODULE program = LoadLibraryExW(kLauncher.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    for (int size : {16, 32, 256}) {
        HANDLE icon = LoadImageW(program, MAKEINTRESOURCEW(128), IMAGE_ICON, size, size, 0);
        EXPECT_NE(icon, nullptr) << size;
        if (icon) DestroyIcon(static_cast<HICON>(icon));
    }
    FreeLibrary(program);
}

TEST(TrayApp, VersionAndHelpArePrinted) {
    const std::string launcher = std::string("\"") + NORVALE_BIN_DIR + "/Norvale_TrayApp.exe\"";
    const test::CommandResult version = test::RunCommand(launcher + " --version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output.rfind("Norvale_TrayApp ", 0), 0u) << version.output;
    const test::CommandResult help = test::RunCommand(launcher + " --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("Usage: Norvale_TrayApp"), std::string::npos) << help.output;
}

}  // namespace

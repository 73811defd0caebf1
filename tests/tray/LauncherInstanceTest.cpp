#include <gtest/gtest.h>
#ifndef _WIN32
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>

#include "platform/SingleInstance.h"
#include "tray/LauncherInstance.h"

using tray::LauncherInstance;

namespace {

std::string UniqueName() {
    return "norvale-tray-test." + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "." +
           std::to_string(rand());
}

#ifndef _WIN32

// Runs `body` in a child process as the user "nobody"; its exit code, or -1.
template <typename Body>
int AsOtherUser(Body body) {
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
        _exit(body());
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A raw "close" request on the launcher's socket; 0 when it was answered, 1 when not.
int SendRawClose(const std::string& name) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr),
                static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) != 0)
        return 2;
    pollfd in{fd, POLLIN, 0};
    char answer = 0;
    // a refusing holder may hang up before the request is even sent
    const bool answered = send(fd, "close\n", 6, MSG_NOSIGNAL) == 6 && poll(&in, 1, 2000) == 1 &&
                          recv(fd, &answer, 1, 0) == 1;
    close(fd);
    return answered ? 0 : 1;
}

#endif

}  // namespace

TEST(LauncherInstance, NewLauncherClosesTheRunningOneAndTakesItsPlace) {
    const std::string name = UniqueName();
    std::atomic<int> firstClosed{0}, secondClosed{0};
    LauncherInstance first(name, [&] { ++firstClosed; });
    ASSERT_TRUE(first.TakeOver());

    LauncherInstance second(name, [&] { ++secondClosed; });
    ASSERT_TRUE(second.TakeOver());
    // the first has been told before the second returns, and only once
    EXPECT_EQ(firstClosed.load(), 1);
    EXPECT_EQ(secondClosed.load(), 0);

    // "Norvale_TrayApp close" ends the one now running and starts nothing
    EXPECT_TRUE(LauncherInstance::CloseRunning(name));
    EXPECT_EQ(secondClosed.load(), 1);
    EXPECT_EQ(firstClosed.load(), 1);
    EXPECT_FALSE(LauncherInstance::CloseRunning(name)) << "nobody holds the name any more";
}

TEST(LauncherInstance, CloseWithNoLauncherRunningFindsNone) {
    EXPECT_FALSE(LauncherInstance::CloseRunning(UniqueName()));
}

TEST(LauncherInstance, OtherRequestsDoNotCloseIt) {
    const std::string name = UniqueName();
    std::atomic<int> closed{0};
    LauncherInstance launcher(name, [&] { ++closed; });
    ASSERT_TRUE(launcher.TakeOver());
    EXPECT_EQ(platform::SingleInstance::Send(name, "raise"), platform::SingleInstance::Delivery::Refused);
    EXPECT_EQ(platform::SingleInstance::Send(name, "closer"), platform::SingleInstance::Delivery::Refused);
    EXPECT_EQ(closed.load(), 0);
    EXPECT_TRUE(LauncherInstance::CloseRunning(name));
}

// The user checks: a process of another user, on the socket itself.
#ifndef _WIN32
TEST(LauncherInstance, AnotherUsersCloseRequestIsRefused) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string name = UniqueName();
    std::atomic<int> closed{0};
    LauncherInstance launcher(name, [&] { ++closed; });
    ASSERT_TRUE(launcher.TakeOver());

    EXPECT_EQ(AsOtherUser([&] { return SendRawClose(name); }), 1) << "no answer to another user";
    EXPECT_EQ(AsOtherUser([&] { return LauncherInstance::CloseRunning(name) ? 0 : 1; }), 1);
    EXPECT_EQ(closed.load(), 0);
    // still running and still holding the name: its own user can close it
    EXPECT_TRUE(LauncherInstance::CloseRunning(name));
    EXPECT_EQ(closed.load(), 1);
}

TEST(LauncherInstance, NameHeldByAnotherUserIsNotTakenOver) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string name = UniqueName();
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t holder = fork();
    if (holder == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
        LauncherInstance squatter(name, {});
        char c = squatter.TakeOver() ? 1 : 0;
        if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) != 1) _exit(98);
        _exit(0);
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 1);

    LauncherInstance launcher(name, {});
    EXPECT_FALSE(launcher.TakeOver());
    EXPECT_FALSE(LauncherInstance::CloseRunning(name));

    char c = 0;
    ASSERT_EQ(write(done[1], &c, 1), 1);
    int status = 0;
    waitpid(holder, &status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}
#endif

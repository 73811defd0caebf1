/*
 * Tests SingleInstance, which lets only one holder own a name and lets later starts reach that
 * holder. The first Acquire or Bind on a name returns Primary. Later ones return Secondary after
 * the holder's callback has run, and the name is free again once the holder is destroyed.
 * SilentPeer connects to the holder without speaking, to show that such a peer does not stall it.
 * Send passes a word that the holder's request handler may answer by releasing the name.
 */
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstring>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "platform/SingleInstance.h"
#include "tests/TestSupport.h"

using platform::SingleInstance;

namespace {
// A random suffix keeps tests and parallel runs from meeting each other's holders.
std::string UniqueName() { return "norvale-test." + std::to_string(std::random_device{}()); }

// A peer that connects to the holder of `name` and never speaks, until it goes.
class SilentPeer {
public:
#ifdef _WIN32
    explicit SilentPeer(const std::string& name) {
        const std::string pipe = "\\\\.\\pipe\\" + name;
        // With no sharing and OPEN_EXISTING, the handle is invalid and connected() is false if no
        // pipe instance by this name is waiting.
        handle_ = CreateFileA(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    ~SilentPeer() {
        if (connected()) CloseHandle(handle_);
    }
    bool connected() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
#else
    explicit SilentPeer(const std::string& name) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // sun_path[0] stays zero from the value-initialization, which puts the name in Linux's
        // abstract socket namespace, and the length given to connect counts the name without a
        // terminating null.
        std::memcpy(addr.sun_path + 1, name.data(), name.size());
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr),
                             static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0;
    }
    ~SilentPeer() { close(fd_); }
    bool connected() const { return connected_; }

private:
    int fd_;
    bool connected_ = false;
#endif
};
}  // namespace

TEST(SingleInstance, SecondAcquireAsksTheFirstToComeForward) {
    std::string name = UniqueName();
    std::atomic<int> raised{0};
    SingleInstance first(name, [&] { ++raised; });
    ASSERT_EQ(first.Acquire(), SingleInstance::Role::Primary);

    SingleInstance second(name, [] { ADD_FAILURE() << "the second instance never listens"; });
    EXPECT_EQ(second.Acquire(), SingleInstance::Role::Secondary);
    // the second start returns only after the first has taken the request
    EXPECT_EQ(raised.load(), 1);
    // An empty callback is allowed, and the call still returns Secondary while the first holder
    // counts a second request.
    SingleInstance third(name, {});
    EXPECT_EQ(third.Acquire(), SingleInstance::Role::Secondary);
    EXPECT_EQ(raised.load(), 2);
}

TEST(SingleInstance, NameIsFreeAgainWhenTheFirstEnds) {
    std::string name = UniqueName();
    {
        SingleInstance first(name, {});
        ASSERT_EQ(first.Acquire(), SingleInstance::Role::Primary);
    }
    SingleInstance again(name, {});
    EXPECT_EQ(again.Acquire(), SingleInstance::Role::Primary);
}

TEST(SingleInstance, SilentPeerDoesNotBlockLaterRequests) {
    std::string name = UniqueName();
    std::atomic<int> raised{0};
    SingleInstance first(name, [&] { ++raised; });
    ASSERT_EQ(first.Acquire(), SingleInstance::Role::Primary);

    // a peer that connects and never speaks
    SilentPeer silent(name);
    ASSERT_TRUE(silent.connected());

    SingleInstance second(name, {});
    EXPECT_EQ(second.Acquire(), SingleInstance::Role::Secondary);
    EXPECT_EQ(raised.load(), 1);
}

TEST(SingleInstance, DefaultNameDependsOnTheSettingsFolder) {
    std::string a = SingleInstance::DefaultName("NORVALE");
    std::string saved = getenv("XDG_CONFIG_HOME");
#ifdef _WIN32
    test::SetEnv("XDG_CONFIG_HOME", "C:/other-profile");
#else
    test::SetEnv("XDG_CONFIG_HOME", "/tmp/other-profile");
#endif
    std::string b = SingleInstance::DefaultName("NORVALE");
    test::SetEnv("XDG_CONFIG_HOME", saved.c_str());
    EXPECT_EQ(a.rfind("NORVALE.", 0), 0u);
    EXPECT_NE(a, b);
}

TEST(SingleInstance, AHolderThatReleasesTheNameLetsTheAskerTakeItAtOnce) {
    std::string name = UniqueName();
    SingleInstance first(name, {});
    first.SetRequestHandler([](const std::string& word) {
        return word == "close" ? SingleInstance::Answer::Release : SingleInstance::Answer::Refuse;
    });
    ASSERT_EQ(first.Bind(), SingleInstance::Role::Primary);
    // Send returns the holder's answer: Refused for a word the handler declines, and Done once it
    // agrees to release.
    EXPECT_EQ(SingleInstance::Send(name, "nonsense"), SingleInstance::Delivery::Refused);
    EXPECT_EQ(SingleInstance::Send(name, "close"), SingleInstance::Delivery::Done);
    SingleInstance next(name, {});
    EXPECT_EQ(next.Bind(), SingleInstance::Role::Primary);
    EXPECT_EQ(SingleInstance::Send(UniqueName(), "close"), SingleInstance::Delivery::NoHolder);
}

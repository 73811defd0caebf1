#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/SingleInstance.h"

using platform::SingleInstance;

namespace {
std::string UniqueName() { return "norvale-test." + std::to_string(getpid()) + "." + std::to_string(rand()); }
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
    int silent = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&addr),
                      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())),
              0);

    SingleInstance second(name, {});
    EXPECT_EQ(second.Acquire(), SingleInstance::Role::Secondary);
    EXPECT_EQ(raised.load(), 1);
    close(silent);
}

TEST(SingleInstance, DefaultNameDependsOnTheSettingsFolder) {
    std::string a = SingleInstance::DefaultName("NORVALE");
    std::string saved = getenv("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", "/tmp/other-profile", 1);
    std::string b = SingleInstance::DefaultName("NORVALE");
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    EXPECT_EQ(a.rfind("NORVALE.", 0), 0u);
    EXPECT_NE(a, b);
}

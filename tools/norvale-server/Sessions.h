#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// The sessions. A token is "<id>.<expiry>.<mac>": a random id, the Unix time after
// which it is void, and an HMAC-SHA256 over both with the server's key, so that every
// instance that holds the same key accepts the tokens of the others without shared
// memory. Each instance also ends a session that stays unused longer than the idle
// time (and forgets it), and one that is deleted; it remembers such an ended id only
// until the token's expiry, so that it is not taken up again.
class Sessions {
public:
    struct Times {
        std::int64_t idleSeconds = 3600;
        std::int64_t lifetimeSeconds = 7 * 24 * 3600;
    };
    Sessions(std::string key, Times times);

    std::string Open();
    // True when the token is valid and its session open; counts as a use.
    bool Use(const std::string& token);
    bool Close(const std::string& token);
    size_t OpenCount() const;

private:
    struct Token {
        std::string id;
        std::int64_t expiry = 0;
    };
    bool Verify(const std::string& token, Token& parsed) const;
    std::string Mac(const std::string& text) const;
    void Sweep(std::int64_t now);

    const std::string key_;
    const Times times_;
    mutable std::mutex mutex_;
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> open_;  // id: last use, expiry
    std::map<std::string, std::int64_t> ended_;                          // id: expiry
    std::int64_t lastSweep_ = 0;
};

// A fresh random key for a single instance.
std::string RandomTokenKey();

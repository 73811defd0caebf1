#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

// The sessions. A token is "<id>.<expiry>.<mac>": a random id, the Unix time after
// which it is void, and an HMAC-SHA256 over both with the server's key, so that every
// instance that holds the same key accepts the tokens of the others without shared
// memory. Each instance also ends a session that stays unused longer than the idle
// time (and forgets it), and one that is deleted; it remembers such an ended id only
// until the token's expiry, so that it is not taken up again.
//
// Anyone may open a session, so their number is bounded per client address and in
// all: a new one past a limit ends the session of that client (or, for the total, of
// anyone) that was used least recently. The ended ids remembered are bounded the same
// way, the oldest forgotten first.
class Sessions {
public:
    struct Times {
        std::int64_t idleSeconds = 3600;
        std::int64_t lifetimeSeconds = 7 * 24 * 3600;
    };
    struct Limits {
        size_t total = 50000;     // open sessions of this instance, and ended ids remembered
        size_t perClient = 100;   // open sessions of one client address (0: no limit)
    };
    Sessions(std::string key, Times times, Limits limits);

    std::string Open(const std::string& client);
    // True when the token is valid and its session open; counts as a use.
    bool Use(const std::string& token, const std::string& client);
    bool Close(const std::string& token, const std::string& client);
    size_t OpenCount() const;

private:
    struct Token {
        std::string id;
        std::int64_t expiry = 0;
    };
    struct Session {
        std::string client;
        std::int64_t lastUse = 0;
        std::int64_t expiry = 0;
        std::uint64_t order = 0;  // rank of its last use among all uses
    };
    // (rank of the last use, id), least recently used first; the rank, not the time in
    // seconds, so that the sessions of one second keep the order of their uses.
    using UseOrder = std::set<std::pair<std::uint64_t, std::string>>;

    bool Verify(const std::string& token, Token& parsed) const;
    std::string Mac(const std::string& text) const;
    void Sweep(std::int64_t now);
    // Opens `id` (or takes it up from another instance), ending the least recently
    // used sessions past the limits first.
    void Start(const std::string& id, const std::string& client, std::int64_t now, std::int64_t expiry);
    void Touch(const std::string& id, std::int64_t now);
    void End(const std::string& id);
    void Remember(const std::string& id, std::int64_t expiry);

    const std::string key_;
    const Times times_;
    const Limits limits_;
    mutable std::mutex mutex_;
    std::map<std::string, Session> open_;         // id: its session
    UseOrder byUse_;                              // every open session
    std::map<std::string, UseOrder> byClient_;    // the open sessions of each client
    std::map<std::string, std::int64_t> ended_;   // id: expiry
    std::deque<std::string> endedOrder_;          // the ids of ended_, in the order they ended
    std::int64_t lastSweep_ = 0;
    std::uint64_t uses_ = 0;
};

// A fresh random key for a single instance.
std::string RandomTokenKey();

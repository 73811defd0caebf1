/*
 * Issues signed session tokens and tracks, under one mutex, the sessions this instance knows. Open
 * draws a random id, signs "id.expiry" with HMAC-SHA256 and registers the session. Use checks the
 * signature and expiry, then touches the session, takes it up if another instance opened it, or
 * ends it if it sat idle. All changes to open sessions go through Start, Touch and End, so that
 * open_, byUse_ and byClient_ keep the same ids. End passes ended ids to Remember, and Sweep, run
 * from Open and Use at most once a second, drops idle sessions and expired ended ids.
 */
#include "Sessions.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <ctime>

namespace {

// Two lowercase digits per byte, high nibble first: byte 0x3f gives "3f". So the 20 random id
// bytes become 40 characters, and a 32-byte SHA-256 MAC becomes 64.
std::string Hex(const unsigned char* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Whole seconds: expiry, idle checks and the once-a-second sweep all work at this resolution.
std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace

std::string RandomTokenKey() {
    unsigned char key[32];
    // An empty result means no key could be drawn; callers must test for it.
    if (RAND_bytes(key, sizeof key) != 1) return {};
    return std::string(reinterpret_cast<char*>(key), sizeof key);
}

Sessions::Sessions(std::string key, Times times, Limits limits)
    : key_(std::move(key)), times_(times), limits_(limits) {}

std::string Sessions::Mac(const std::string& text) const {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), mac, &size);
    return Hex(mac, size);
}

std::string Sessions::Open(const std::string& client) {
    unsigned char bytes[20];
    // As with the key, an empty token reports that no random id could be drawn.
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    std::int64_t now = Now();
    // The expiry is absolute: with now 1000 and lifetime 604800 it is 605800, and the token reads
    // "<id>.605800.<mac>".
    Token token{Hex(bytes, sizeof bytes), now + times_.lifetimeSeconds};
    std::string text = token.id + "." + std::to_string(token.expiry);
    std::lock_guard<std::mutex> lock(mutex_);
    // Sweep runs before Start so that sessions already idle are freed before any least recently
    // used session is evicted for room.
    Sweep(now);
    Start(token.id, client, now, token.expiry);
    return text + "." + Mac(text);
}

bool Sessions::Verify(const std::string& token, Token& parsed) const {
    size_t a = token.find('.');
    size_t b = a == std::string::npos ? a : token.find('.', a + 1);
    // A token needs two dots and at most 200 characters; anything else fails before any MAC is
    // computed.
    if (b == std::string::npos || token.size() > 200) return false;
    std::string text = token.substr(0, b);
    std::string mac = Mac(text);
    std::string given = token.substr(b + 1);
    // The MAC is recomputed over everything before the second dot and compared in constant time
    // after a length check, so the id and the expiry cannot be altered without the key.
    if (given.size() != mac.size() || CRYPTO_memcmp(given.data(), mac.data(), mac.size()) != 0) return false;
    parsed.id = token.substr(0, a);
    // strtoll stops at the second dot, so only the signed expiry digits are read.
    parsed.expiry = std::strtoll(token.c_str() + a + 1, nullptr, 10);
    return true;
}

bool Sessions::Use(const std::string& token, const std::string& client) {
    Token parsed;
    if (!Verify(token, parsed)) return false;
    std::int64_t now = Now();
    // Expiry is checked before the lock is taken; an expired token never touches the maps.
    if (now >= parsed.expiry) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    Sweep(now);
    // An id ended here (closed or idle) stays refused while its token is still valid, so the
    // take-up branch below cannot revive it.
    if (ended_.count(parsed.id)) return false;
    auto it = open_.find(parsed.id);
    if (it == open_.end()) {
        // A session opened by another instance starts here with this use.
        Start(parsed.id, client, now, parsed.expiry);
        return true;
    }
    // Idle means strictly more than idleSeconds since the last use: with idle 3600 and last use
    // 1000, now 4600 passes and now 4601 ends the session.
    if (now - it->second.lastUse > times_.idleSeconds) {
        End(parsed.id);
        return false;
    }
    Touch(parsed.id, now);
    return true;
}

bool Sessions::Close(const std::string& token, const std::string& client) {
    Token parsed;
    // Going through Use makes an invalid, expired, ended or idle token fail, and starts a session
    // from another instance so that it can be ended and remembered here.
    if (!Use(token, client)) return false;
    // Use does not return the parsed id, so the token is parsed again; this cannot fail after Use
    // succeeded.
    Verify(token, parsed);
    std::lock_guard<std::mutex> lock(mutex_);
    End(parsed.id);
    return true;
}

size_t Sessions::OpenCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_.size();
}

// Evicts per client first, then in total, each time ending the least recently used (the first set
// entry). A perClient of 0 skips the first loop. Example: with perClient 100 and a client already
// at 100, its oldest session ends, and the new one brings it back to 100.
void Sessions::Start(const std::string& id, const std::string& client, std::int64_t now, std::int64_t expiry) {
    // End drops a client's entry once it is empty, so the entry is looked up afresh.
    for (auto mine = byClient_.find(client); limits_.perClient > 0 && mine != byClient_.end() &&
                                             mine->second.size() >= limits_.perClient;
         mine = byClient_.find(client))
        End(mine->second.begin()->second);
    while (!byUse_.empty() && open_.size() >= limits_.total) End(byUse_.begin()->second);
    // The pre-incremented rank is larger than any given before, so the new session sorts last in
    // both sets.
    open_[id] = Session{client, now, expiry, ++uses_};
    byUse_.emplace(uses_, id);
    byClient_[client].emplace(uses_, id);
}

// The sets are keyed by the rank, so both entries must be erased under the old rank before it
// changes and inserted again under the new one. Otherwise stale pairs would remain. The id must be
// open, or at() throws.
void Sessions::Touch(const std::string& id, std::int64_t now) {
    Session& session = open_.at(id);
    byUse_.erase({session.order, id});
    UseOrder& mine = byClient_[session.client];
    mine.erase({session.order, id});
    session.lastUse = now;
    session.order = ++uses_;
    byUse_.emplace(session.order, id);
    mine.emplace(session.order, id);
}

// Ends an open session: it leaves the indexes and its id is remembered as ended.
void Sessions::End(const std::string& id) {
    auto it = open_.find(id);
    // Unknown ids are ignored, so ending twice is harmless.
    if (it == open_.end()) return;
    const std::string ended = id;  // `id` may be a key of the sets erased below
    // Moved out before erasing, because the client, rank and expiry are still needed below.
    Session session = std::move(it->second);
    open_.erase(it);
    byUse_.erase({session.order, ended});
    auto client = byClient_.find(session.client);
    if (client != byClient_.end()) {
        client->second.erase({session.order, ended});
        // An emptied client entry is removed so that byClient_ does not grow with every address
        // ever seen.
        if (client->second.empty()) byClient_.erase(client);
    }
    Remember(ended, session.expiry);
}

void Sessions::Remember(const std::string& id, std::int64_t expiry) {
    // An id already remembered is not queued again.
    if (!ended_.emplace(id, expiry).second) return;
    endedOrder_.push_back(id);
    // The remembered ids share the total bound; the ones that ended first are forgotten first.
    while (endedOrder_.size() > limits_.total) {
        ended_.erase(endedOrder_.front());
        endedOrder_.pop_front();
    }
}

// Idle sessions end and leave memory; ended ids are kept only while their token could
// still be presented.
void Sessions::Sweep(std::int64_t now) {
    // At most one sweep per second; lastSweep_ starts at 0, so the first call always sweeps.
    if (now - lastSweep_ < 1) return;
    lastSweep_ = now;
    // Ranks grow with time, so the last uses are in order along byUse_. The scan can therefore
    // stop at the first session that is not idle.
    while (!byUse_.empty() && now - open_.at(byUse_.begin()->second).lastUse > times_.idleSeconds)
        End(byUse_.begin()->second);
    // An ended id whose expiry has passed is dropped, since Use's expiry check refuses its token
    // anyway.
    for (auto it = ended_.begin(); it != ended_.end();) it = now >= it->second ? ended_.erase(it) : std::next(it);
    // The order keeps ids that expired meanwhile; they only count towards its bound.
    while (!endedOrder_.empty() && !ended_.count(endedOrder_.front())) endedOrder_.pop_front();
}

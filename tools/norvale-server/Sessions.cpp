#include "Sessions.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <ctime>

namespace {

std::string Hex(const unsigned char* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::int64_t Now() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace

std::string RandomTokenKey() {
    unsigned char key[32];
    if (RAND_bytes(key, sizeof key) != 1) return {};
    return std::string(reinterpret_cast<char*>(key), sizeof key);
}

Sessions::Sessions(std::string key, Times times) : key_(std::move(key)), times_(times) {}

std::string Sessions::Mac(const std::string& text) const {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), mac, &size);
    return Hex(mac, size);
}

std::string Sessions::Open() {
    unsigned char bytes[20];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    std::int64_t now = Now();
    Token token{Hex(bytes, sizeof bytes), now + times_.lifetimeSeconds};
    std::string text = token.id + "." + std::to_string(token.expiry);
    std::lock_guard<std::mutex> lock(mutex_);
    Sweep(now);
    open_[token.id] = {now, token.expiry};
    return text + "." + Mac(text);
}

bool Sessions::Verify(const std::string& token, Token& parsed) const {
    size_t a = token.find('.');
    size_t b = a == std::string::npos ? a : token.find('.', a + 1);
    if (b == std::string::npos || token.size() > 200) return false;
    std::string text = token.substr(0, b);
    std::string mac = Mac(text);
    std::string given = token.substr(b + 1);
    if (given.size() != mac.size() || CRYPTO_memcmp(given.data(), mac.data(), mac.size()) != 0) return false;
    parsed.id = token.substr(0, a);
    parsed.expiry = std::strtoll(token.c_str() + a + 1, nullptr, 10);
    return true;
}

bool Sessions::Use(const std::string& token) {
    Token parsed;
    if (!Verify(token, parsed)) return false;
    std::int64_t now = Now();
    if (now >= parsed.expiry) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    Sweep(now);
    if (ended_.count(parsed.id)) return false;
    auto it = open_.find(parsed.id);
    if (it != open_.end() && now - it->second.first > times_.idleSeconds) {
        ended_[parsed.id] = parsed.expiry;
        open_.erase(it);
        return false;
    }
    // A session opened by another instance starts here with this use.
    open_[parsed.id] = {now, parsed.expiry};
    return true;
}

bool Sessions::Close(const std::string& token) {
    Token parsed;
    if (!Use(token)) return false;
    Verify(token, parsed);
    std::lock_guard<std::mutex> lock(mutex_);
    open_.erase(parsed.id);
    ended_[parsed.id] = parsed.expiry;
    return true;
}

size_t Sessions::OpenCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_.size();
}

// Idle sessions end and leave memory; ended ids are kept only while their token could
// still be presented.
void Sessions::Sweep(std::int64_t now) {
    if (now - lastSweep_ < 1) return;
    lastSweep_ = now;
    for (auto it = open_.begin(); it != open_.end();) {
        if (now - it->second.first > times_.idleSeconds || now >= it->second.second) {
            if (now < it->second.second) ended_[it->first] = it->second.second;
            it = open_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = ended_.begin(); it != ended_.end();) it = now >= it->second ? ended_.erase(it) : std::next(it);
}

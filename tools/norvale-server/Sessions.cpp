#include "Sessions.h"

#include <openssl/rand.h>

#include <cstdio>

std::string Sessions::Open() {
    unsigned char bytes[20];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    std::string token;
    char hex[3];
    for (unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        token += hex;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    tokens_.insert(token);
    return token;
}

bool Sessions::IsOpen(const std::string& token) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !token.empty() && tokens_.count(token) > 0;
}

bool Sessions::Close(const std::string& token) {
    std::lock_guard<std::mutex> lock(mutex_);
    return tokens_.erase(token) > 0;
}

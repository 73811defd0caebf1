#include "service/PatchSignatureKey.h"

#include <algorithm>
#include <cstring>

#include "platform/Files.h"

namespace {
constexpr const char* kBegin = "-----BEGIN PUBLIC KEY-----";
constexpr const char* kEnd = "-----END PUBLIC KEY-----";

// An Ed25519 SubjectPublicKeyInfo is always these 12 bytes (SEQUENCE, the algorithm
// identifier 1.3.101.112, a BIT STRING of 33 bytes) followed by the 32-byte key.
constexpr unsigned char kEd25519Prefix[] = {0x30, 0x2a, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70, 0x03, 0x21, 0x00};

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Decodes the base64 body of a PEM block: line breaks are skipped, '=' ends the data and
// any other character outside the alphabet makes the block unreadable.
std::optional<std::string> DecodeBase64(const std::string& text) {
    std::string out;
    unsigned bits = 0;
    int count = 0;
    bool padded = false;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
        if (c == '=') {
            padded = true;
            continue;
        }
        const int value = Base64Value(c);
        if (value < 0 || padded) return std::nullopt;
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return out;
}
}  // namespace

std::optional<Ed25519PublicKey> ParseEd25519PublicKey(const std::string& pemText) {
    const auto begin = pemText.find(kBegin);
    if (begin == std::string::npos) return std::nullopt;
    const auto bodyStart = begin + std::strlen(kBegin);
    const auto end = pemText.find(kEnd, bodyStart);
    if (end == std::string::npos) return std::nullopt;
    const auto der = DecodeBase64(pemText.substr(bodyStart, end - bodyStart));
    constexpr std::size_t kPrefixSize = sizeof(kEd25519Prefix);
    Ed25519PublicKey key{};
    if (!der || der->size() != kPrefixSize + key.size() ||
        std::memcmp(der->data(), kEd25519Prefix, kPrefixSize) != 0)
        return std::nullopt;
    std::copy(der->begin() + kPrefixSize, der->end(), key.begin());
    return key;
}

std::optional<Ed25519PublicKey> ReadEd25519PublicKey(const std::string& pemFile) {
    const auto text = platform::ReadWholeFile(pemFile);
    if (!text) return std::nullopt;
    return ParseEd25519PublicKey(*text);
}

/*
 * Tells whether downloaded data is a "not found" error page. ContainsEither filters 16 positions
 * at a time with vector compares of each text's first and last byte, and checks exact matches only
 * where both agree. HasNotFoundMarker uses it to reject most blocks cheaply before looking for the
 * specific page texts.
 */
#include "service/NotFoundPage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

using Bytes = char __attribute__((vector_size(16)));

Bytes Load(const char* at) {
    Bytes bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return bytes;
}

// Adding the scalar to a zero vector puts `c` in all 16 lanes.
Bytes Splat(char c) { return Bytes{} + c; }

// A lane compare yields all-ones or zero per lane, so any matching lane makes one 64-bit half
// nonzero.
bool AnySet(Bytes mask) {
    std::uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

bool Contains(std::string_view data, std::string_view text) {
    return data.find(text) != std::string_view::npos;
}

bool StartsAt(std::string_view data, size_t at, std::string_view text) {
    return data.size() - at >= text.size() && data.compare(at, text.size(), text) == 0;
}

}  // namespace

bool ContainsEither(std::string_view data, std::string_view first, std::string_view second) {
    // An empty text occurs anywhere, and `front()`/`back()` need a nonempty text.
    if (first.empty() || second.empty()) return true;
    const size_t longest = std::max(first.size(), second.size());
    const Bytes firstHead = Splat(first.front()), firstTail = Splat(first.back());
    const Bytes secondHead = Splat(second.front()), secondTail = Splat(second.back());
    size_t at = 0;
    // Each step looks at the 16 positions from `at`; every load stays inside the data.
    for (; at + 15 + longest <= data.size(); at += 16) {
        const char* p = data.data() + at;
        Bytes heads = Load(p);
        // For "Not Found" (9 bytes), lane i is set when p[i] is 'N' and p[i+8] is 'd'.
        Bytes hits = ((heads == firstHead) & (Load(p + first.size() - 1) == firstTail)) |
                     ((heads == secondHead) & (Load(p + second.size() - 1) == secondTail));
        if (!AnySet(hits)) continue;
        for (size_t k = at; k < at + 16; ++k)
            if (StartsAt(data, k, first) || StartsAt(data, k, second)) return true;
    }
    // Positions left after the last full step are searched plainly.
    std::string_view rest = data.substr(at);
    return Contains(rest, first) || Contains(rest, second);
}

bool HasNotFoundMarker(std::string_view block) {
    // Every page text below holds one of these two.
    if (!ContainsEither(block, "Not Found", "찾을 수 없")) return false;
    auto has = [&](std::string_view marker) { return Contains(block, marker); };
    return (has("HTTP Status 404") && has("Not Found")) || has("HTTP 상태 404 - 찾을 수 없음") || has("404 Not Found") ||
           has("404 - Not Found") || has("페이지를 찾을 수 없습니다.");
}

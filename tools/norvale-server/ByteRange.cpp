/*
 * Reads one HTTP Range header value against a file size. It handles only a single
 * "bytes=first-last" or "bytes=-n" range. Anything unreadable yields a default ByteRange, which
 * means Whole.
 */
#include "ByteRange.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

std::string Trim(const std::string& text) {
    size_t a = text.find_first_not_of(" \t");
    size_t b = text.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

std::optional<std::uint64_t> Number(const std::string& text) {
    // Allowing at most 19 digits keeps stoull within 64 bits, since every 19-digit number is below
    // 2^64. The digit test also rejects signs and inner spaces.
    if (text.empty() || text.size() > 19 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
        return std::nullopt;
    return std::stoull(text);
}

ByteRange Part(std::uint64_t first, std::uint64_t last) { return {ByteRange::Part, first, last}; }

}  // namespace

ByteRange ResolveRange(const std::string& header, std::uint64_t size) {
    std::string value = Trim(header);
    // Returning {} yields Whole, so the full file is served.
    if (value.size() < 6 || value.compare(0, 6, "bytes=") != 0) return {};
    std::string spec = Trim(value.substr(6));
    size_t dash = spec.find('-');
    if (spec.find(',') != std::string::npos || dash == std::string::npos) return {};
    std::string from = Trim(spec.substr(0, dash)), to = Trim(spec.substr(dash + 1));
    if (from.empty()) {
        // The last n bytes.
        auto n = Number(to);
        if (!n) return {};
        // "bytes=-0", or any suffix asked of an empty file, cannot be satisfied.
        if (*n == 0 || size == 0) return {ByteRange::Unsatisfiable};
        // With size 1000, "bytes=-200" gives 800..999 and "bytes=-5000" gives 0..999.
        return Part(size - std::min(*n, size), size - 1);
    }
    auto first = Number(from);
    if (!first) return {};
    std::optional<std::uint64_t> last;
    if (!to.empty() && !(last = Number(to))) return {};
    if (last && *last < *first) return {};
    // "bytes=0-" on an empty file: the client always asks so; the empty file is the answer.
    if (size == 0 && *first == 0) return {};
    if (*first >= size) return {ByteRange::Unsatisfiable};
    // With size 1000, "bytes=500-" gives 500..999, "bytes=900-5000" is cut to 900..999, and
    // "bytes=1000-" was already found unsatisfiable above.
    return Part(*first, std::min(last.value_or(size - 1), size - 1));
}

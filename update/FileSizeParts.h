#pragma once
#include <algorithm>
#include <cstdint>
#include <string>

// The workers' size arithmetic: a file's size on disk, and 64-bit sizes split into the
// low and high 32-bit values that worker events carry.

// The size of the regular file at `path` (links followed); 0 when it is missing, is not a
// file or cannot be read.
std::uint64_t SizeOf(const std::string& path);

constexpr std::uint32_t Low(std::uint64_t value) { return static_cast<std::uint32_t>(value); }
constexpr std::uint32_t High(std::uint64_t value) { return static_cast<std::uint32_t>(value >> 32); }

// Calls `send` with `bytes` cut into parts that each fit one 32-bit event value, in order;
// once with 0 when there are no bytes.
template <class Send>
void SendInEventParts(std::uint64_t bytes, Send send) {
    do {
        const std::uint32_t part = Low(std::min<std::uint64_t>(bytes, UINT32_MAX));
        send(part);
        bytes -= part;
    } while (bytes > 0);
}

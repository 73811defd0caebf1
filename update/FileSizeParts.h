#pragma once
#include <cstdint>
#include <string>

// The workers' size arithmetic: a file's size on disk, and 64-bit sizes split into the
// low and high 32-bit values that worker events carry.

// The size of the regular file at `path` (links followed); 0 when it is missing, is not a
// file or cannot be read.
std::uint64_t SizeOf(const std::string& path);

constexpr std::uint32_t Low(std::uint64_t value) { return static_cast<std::uint32_t>(value); }
constexpr std::uint32_t High(std::uint64_t value) { return static_cast<std::uint32_t>(value >> 32); }

#pragma once
#include <cstddef>
#include <string_view>

// Copies text into a fixed-size record field, cut to `limit` bytes and to the buffer
// (size - 1), never inside a UTF-8 sequence; the buffer is always zero-terminated.
void CopyText(char* target, std::size_t targetSize, std::string_view text, std::size_t limit);

template <std::size_t N>
void CopyText(char (&target)[N], std::string_view text, std::size_t limit = N - 1) {
    CopyText(target, N, text, limit);
}

// The length of `text` cut to at most `limit` bytes without splitting a UTF-8 sequence.
std::size_t Utf8CutLength(std::string_view text, std::size_t limit);

#include "frame/CopyText.h"

#include <algorithm>
#include <cstring>

std::size_t Utf8CutLength(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t n = limit;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

void CopyText(char* target, std::size_t targetSize, std::string_view text, std::size_t limit) {
    if (!target || targetSize == 0) return;
    std::size_t n = Utf8CutLength(text, std::min(limit, targetSize - 1));
    std::memcpy(target, text.data(), n);
    target[n] = '\0';
}

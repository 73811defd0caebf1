#include "service/TextHelpers.h"

#include <cstdio>

#include "frame/StartupSettings.h"
#include "platform/Clock.h"

std::string ConvertLeniently(std::string_view text, const char* from, const char* to) {
    if (auto whole = platform::ConvertCodePage(text, from, to)) return *whole;
    // Go character by character: the shortest prefix (up to 4 bytes) that converts is one
    // character; a byte that starts none is replaced.
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        bool done = false;
        for (size_t n = 1; n <= 4 && i + n <= text.size() && !done; ++n) {
            if (auto piece = platform::ConvertCodePage(text.substr(i, n), from, to)) {
                out += *piece;
                i += n;
                done = true;
            }
        }
        if (!done) {
            out += '?';
            ++i;
        }
    }
    return out;
}

std::string AnsiToUtf8(std::string_view text, const char* codePage) { return ConvertLeniently(text, codePage, "UTF-8"); }

std::string Utf8ToAnsi(std::string_view text, const char* codePage) {
    std::string out = ConvertLeniently(text, "UTF-8", codePage);
    if (out.size() <= kUtf8ToAnsiLimit) return out;
    // Cut after the last whole character that fits: convert the input one UTF-8
    // character at a time until the limit would be passed.
    std::string cut;
    size_t i = 0;
    while (i < text.size()) {
        size_t n = 1;
        unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0) n = 4;
        else if (lead >= 0xE0) n = 3;
        else if (lead >= 0xC0) n = 2;
        n = std::min(n, text.size() - i);
        std::string piece = ConvertLeniently(text.substr(i, n), "UTF-8", codePage);
        if (cut.size() + piece.size() > kUtf8ToAnsiLimit) break;
        cut += piece;
        i += n;
    }
    return cut;
}

std::string TrimSpaces(std::string_view text) {
    const char* blanks = " \n\r\t";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

void ReplaceAll(std::string& text, const std::string& search, const std::string& replacement) {
    if (search.empty()) return;
    // Searching again from the match keeps matches that the replacement forms with the
    // text before it; a replacement holding the search text would loop forever there.
    bool skipReplacement = replacement.find(search) != std::string::npos;
    size_t pos = text.find(search);
    while (pos != std::string::npos) {
        text.replace(pos, search.size(), replacement);
        pos = text.find(search, skipReplacement ? pos + replacement.size() : pos);
    }
}

std::string GetTimeString(bool withMilliseconds) {
    platform::LocalTime t = platform::LocalTimeNow();
    char buffer[64];
    if (withMilliseconds)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d:%03d", t.year, t.month, t.day, t.hour, t.minute,
                      t.second, t.millisecond);
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
    return buffer;
}

std::string MakeRandomId() { return GenerateClientId(); }

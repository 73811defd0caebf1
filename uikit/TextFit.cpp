/*
 * Fits and wraps UTF-8 text to a pixel width as measured by an XDC, one character at a time.
 * FitText and WrapText both call FittingPrefix, which adds up single-character widths until the
 * next one would overflow. Utf8CharLength keeps every step on a character boundary. The first cut
 * of each distinct text is reported through the log hook, and a mutex-guarded set remembers which
 * texts were already reported.
 */
#include "uikit/TextFit.h"

#include <mutex>
#include <set>

#include "uikit/XDC.h"

namespace {

// Null until SetTextFitLogHook is called. While it is null, LogOnce returns before touching
// g_logged, so a text cut then can still be logged once a hook is set.
TextFitLogHook g_logHook = nullptr;
std::mutex g_loggedMutex;
std::set<std::string> g_logged;

constexpr const char* kEllipsis = "…";

// An empty text is 0 wide without calling MeasureText.
int Width(XDC& dc, const std::string& text) { return text.empty() ? 0 : dc.MeasureText(text.c_str()).cx; }

void LogOnce(const std::string& text, int width) {
    if (!g_logHook) return;
    {
        std::lock_guard<std::mutex> lock(g_loggedMutex);
        // insert reports false for a text already logged, so each distinct text reaches the hook
        // at most once per run, whatever the width. The line itself is built and sent outside the
        // lock.
        if (!g_logged.insert(text).second) return;
    }
    const std::string line = "text cut to " + std::to_string(width) + " px: " + text;
    g_logHook(line.c_str());
}

// The longest prefix, ending on a character boundary, that with `suffixWidth` more
// fits into `width`; its byte length.
std::size_t FittingPrefix(XDC& dc, const std::string& text, int width, int suffixWidth) {
    // Example: width 50, suffixWidth 10, each character 12 wide. used goes 10, 22, 34, 46; a
    // fourth character would make 58 > 50, so the loop stops and returns the byte length of three
    // characters.
    std::size_t end = 0;
    int used = suffixWidth;
    while (end < text.size()) {
        const std::size_t length = Utf8CharLength(text, end);
        const int advance = Width(dc, text.substr(end, length));
        if (used + advance > width) break;
        used += advance;
        end += length;
    }
    return end;
}

}  // namespace

// The lead byte gives the expected length (0xF0 and up 4, 0xE0 and up 3, 0xC0 and up 2, else 1).
// Only continuation bytes (10xxxxxx) that are actually present are counted, so a truncated
// sequence yields fewer bytes. Example: "é" is C3 A9, giving 2. at must be below text.size().
std::size_t Utf8CharLength(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t n = 1;
    while (n < length && at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) ++n;
    return n;
}

void SetTextFitLogHook(TextFitLogHook hook) { g_logHook = hook; }

std::string FitText(XDC& dc, const std::string& text, int width) {
    if (Width(dc, text) <= width) return text;
    LogOnce(text, width);
    const int ellipsisWidth = Width(dc, kEllipsis);
    // When even the ellipsis alone does not fit, the result is empty.
    if (ellipsisWidth > width) return {};
    std::string cut = text.substr(0, FittingPrefix(dc, text, width, ellipsisWidth));
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    return cut + kEllipsis;
}

// Each pass emits one line and erases it from rest. When not even one character fits, one
// character is forced onto the line so the loop always advances. Example: for "ab cd" with end 4,
// the space at 2 is found, the line is "ab", and rest becomes "cd".
std::vector<std::string> WrapText(XDC& dc, const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string rest = text;
    while (!rest.empty()) {
        if (Width(dc, rest) <= width) {
            lines.push_back(rest);
            break;
        }
        std::size_t end = FittingPrefix(dc, rest, width, 0);
        if (end == 0) end = Utf8CharLength(rest, 0);
        // Break after the last space of the piece when there is one.
        const std::size_t space = rest.rfind(' ', end);
        // A space at index 0 is ignored so the line is never cut to nothing. In that case the
        // break falls at end instead.
        const bool atSpace = space != std::string::npos && space > 0 && space <= end;
        std::string line = rest.substr(0, atSpace ? space : end);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
        std::size_t next = atSpace ? space : end;
        while (next < rest.size() && rest[next] == ' ') ++next;
        rest.erase(0, next);
    }
    return lines;
}

/*
 * Reads one value from INI-style text: lines are trimmed, lines starting with ';' are skipped,
 * section and key names match without regard to case, and the value is trimmed and unquoted.
 */
#include "frame/ProfileFile.h"

#include <strings.h>

namespace {

std::string_view Trim(std::string_view text) {
    // The newline is left out because lines are already split at it; the '\r' covers CRLF line
    // ends.
    const char* blanks = " \t\r";
    std::size_t start = text.find_first_not_of(blanks);
    if (start == std::string_view::npos) return {};
    std::size_t end = text.find_last_not_of(blanks);
    return text.substr(start, end - start + 1);
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view Unquote(std::string_view value) {
    // Only a matching pair is removed: 'abc' becomes abc, while "abc' stays as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

std::optional<std::string> GetProfileValue(std::string_view text, std::string_view section, std::string_view key) {
    bool inSection = false;
    bool sectionSeen = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            // A header line without ']' is ignored and does not change the current section.
            if (close == std::string_view::npos) continue;
            // Inside the section, any later header, even one with the same name, ends the search.
            if (inSection) return std::nullopt;  // only the first section of the name counts
            // Because sectionSeen stays set, a repeated section of the wanted name is never
            // entered again.
            inSection = !sectionSeen && SameName(Trim(line.substr(1, close - 1)), section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection) continue;
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        // The first matching key wins, and the value is split at the first '=': "a = b=c" gives
        // b=c for key a.
        if (SameName(Trim(line.substr(0, equals)), key)) return std::string(Unquote(Trim(line.substr(equals + 1))));
    }
    // A missing key gives nullopt, while a key with nothing after '=' gives an empty string.
    return std::nullopt;
}

/*
 * Turns a settings document into the readable text format and back. ParseSettings walks the text
 * line by line, keeps a pointer to the key of the last bracketed line, and fills it through the
 * quoted-string and hex readers. FormatSettings writes every key and value out again, using Quote,
 * which escapes exactly the characters ReadQuoted unescapes. Keys and value names sit in maps
 * ordered by CaseInsensitiveLess, so names that differ only in ASCII case share one entry and the
 * later line wins.
 */
#include "platform/SettingsFormat.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>

namespace platform {
namespace {

// A carriage return is stripped only at the end, so CRLF files parse like LF ones.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Reads a quoted string at the start of `s`; advances `s` past the closing quote.
std::optional<std::string> ReadQuoted(std::string_view& s) {
    if (s.empty() || s.front() != '"') return std::nullopt;
    std::string out;
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return out;
        }
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (++i == s.size()) return std::nullopt;
        switch (s[i]) {
            case '\\': out.push_back('\\'); break;
            case '"': out.push_back('"'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            default: return std::nullopt;
        }
    }
    return std::nullopt;
}

// Takes one to eight hex digits in either case. The eight-digit limit alone keeps the value within
// 32 bits, so "ffffffff" gives 4294967295, and a ninth digit is refused rather than wrapped. "1"
// gives 1.
std::optional<std::uint32_t> ReadDwordText(std::string_view s) {
    if (s.empty() || s.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : s) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

// Bytes other than the five escaped ones, including non-ASCII UTF-8, are copied unchanged.
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

// Returns nullopt_t so that a parser returning an optional can end with `return Fail(...)`; line
// numbers count from 1.
std::nullopt_t Fail(std::string* error, int line, const char* what) {
    if (error) *error = "line " + std::to_string(line) + ": " + what;
    return std::nullopt;
}

}  // namespace

// Bytes are cast to unsigned char before tolower, because a negative char is not a valid argument.
// When one name is a prefix of the other, the shorter one sorts first, so "ab" < "ABC", while
// "Key" and "KEY" are equivalent.
bool CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

// Only outer backslashes go, so "\A\B\" becomes "A\B"; inner separators are left untouched.
std::string NormalizeKeyPath(std::string_view path) {
    while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
    while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    return std::string(path);
}

const SettingsKey* SettingsDocument::FindKey(std::string_view path) const {
    auto it = keys.find(NormalizeKeyPath(path));
    return it == keys.end() ? nullptr : &it->second;
}

// Returns the existing key when there is one, so repeated [section] lines merge into one key.
SettingsKey& SettingsDocument::CreateKey(std::string_view path) { return keys[NormalizeKeyPath(path)]; }

std::optional<SettingsDocument> ParseSettings(std::string_view text, std::string* error) {
    SettingsDocument doc;
    // The mark is recognised only at the very start and recorded so that FormatSettings writes it
    // back.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
        doc.byteOrderMark = true;
    }
    SettingsKey* current = nullptr;
    int lineNo = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Comment and blank lines are counted too, so error line numbers match the file; a last
        // line without a newline is still read.
        ++lineNo;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // An empty key ("[]") is no key, nor is one of separators only ("[\\]"), which
            // written back would become "[]".
            if (line.back() != ']' || NormalizeKeyPath(line.substr(1, line.size() - 2)).empty())
                return Fail(error, lineNo, "bad key line");
            // std::map keeps references valid across later insertions, so `current` stays usable
            // while more keys are added.
            current = &doc.CreateKey(line.substr(1, line.size() - 2));
            continue;
        }
        if (!current) return Fail(error, lineNo, "value outside a key");
        auto name = ReadQuoted(line);
        if (!name || name->empty()) return Fail(error, lineNo, "bad value name");
        line = Trim(line);
        if (line.empty() || line.front() != '=') return Fail(error, lineNo, "missing '='");
        line = Trim(line.substr(1));
        // The line is already trimmed, so anything after the hex digits, even a space, makes the
        // dword fail; "dword:00000001" gives 1.
        if (line.substr(0, 6) == "dword:") {
            auto number = ReadDwordText(line.substr(6));
            if (!number) return Fail(error, lineNo, "bad dword");
            (*current)[*name] = SettingValue::Dword(*number);
            continue;
        }
        auto value = ReadQuoted(line);
        // Only spaces or tabs may follow the closing quote; a ';' there is not a comment.
        if (!value || !Trim(line).empty()) return Fail(error, lineNo, "bad string");
        (*current)[*name] = SettingValue::String(*value);
    }
    return doc;
}

std::string FormatSettings(const SettingsDocument& doc) {
    std::string out = doc.byteOrderMark ? "\xEF\xBB\xBF" : "";
    // This header is written on every save; comment lines from the parsed file are not kept.
    out +=
        "; Norvale settings. Strings are \"quoted\" (\\\\ and \\\" escaped); numbers are dword:<8 hex digits>.\n";
    // Keys and values come out in case-insensitive order, not in the order they were read.
    for (const auto& [path, values] : doc.keys) {
        out += "\n[" + path + "]\n";
        for (const auto& [name, value] : values) {
            out += Quote(name) + "=";
            if (value.type == SettingValue::Type::Dword) {
                char hex[16];
                // Gives eight lowercase digits, so 1 becomes "dword:00000001", which is 14
                // characters plus the NUL, within the 16-byte buffer.
                std::snprintf(hex, sizeof hex, "dword:%08" PRIx32, value.number);
                out += hex;
            } else {
                out += Quote(value.text);
            }
            out += "\n";
        }
    }
    return out;
}

}  // namespace platform

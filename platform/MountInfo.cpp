/*
 * Parses mountinfo text line by line: fields are split on spaces, fixed ones read by position, the
 * "-" separator locates type and source, and octal escapes are decoded. Lines failing any check
 * are dropped; an unreadable file gives an empty list.
 */
#include "platform/MountInfo.h"

#include <cstdio>

#include "platform/Files.h"

namespace platform {
namespace {

// The kernel writes space, tab, new line and backslash in names as \ooo.
std::string DecodeOctalEscapes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs three following octal digits; otherwise the backslash is copied as it
        // stands. "\040" becomes 4*8=32, a space.
        if (text[i] == '\\' && i + 3 < text.size()) {
            auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
            if (isOctal(text[i + 1]) && isOctal(text[i + 2]) && isOctal(text[i + 3])) {
                out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && line[pos] == ' ') ++pos;
        if (pos >= line.size()) break;
        std::size_t end = line.find(' ', pos);
        if (end == std::string_view::npos) end = line.size();
        fields.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return fields;
}

bool ParseDeviceNumber(std::string_view text, unsigned& major, unsigned& minor) {
    std::string copy(text);
    char tail = 0;
    // The %c must not match: "98:0" gives 2 and is accepted, "98:0x" gives 3 and is refused.
    return std::sscanf(copy.c_str(), "%u:%u%c", &major, &minor, &tail) == 2;
}

// "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue":
// six fixed fields, optional fields up to "-", then type, source and super options.
bool ParseLine(std::string_view line, MountEntry& entry) {
    std::vector<std::string_view> fields = SplitFields(line);
    if (fields.size() < 7) return false;
    std::size_t separator = 6;
    while (separator < fields.size() && fields[separator] != "-") ++separator;
    // At least the file system type must follow the separator; the source may be missing.
    if (separator + 1 >= fields.size()) return false;
    if (!ParseDeviceNumber(fields[2], entry.major, entry.minor)) return false;
    entry.mountRoot = DecodeOctalEscapes(fields[3]);
    entry.mountPoint = DecodeOctalEscapes(fields[4]);
    entry.fsType = DecodeOctalEscapes(fields[separator + 1]);
    entry.source = separator + 2 < fields.size() ? DecodeOctalEscapes(fields[separator + 2]) : std::string();
    return !entry.mountPoint.empty() && entry.mountPoint[0] == '/';
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> entries;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        MountEntry entry;
        if (ParseLine(text.substr(pos, end - pos), entry)) entries.push_back(std::move(entry));
        // end + 1 steps past the newline; after a last line without one, pos passes the size and
        // the loop ends.
        pos = end + 1;
    }
    return entries;
}

std::vector<MountEntry> ReadMountInfo(const std::string& file) {
    std::optional<std::string> text = ReadWholeFile(file);
    if (!text) return {};
    return ParseMountInfo(*text);
}

}  // namespace platform

/*
 * Holds the two CRC sections in memory behind one mutex and mirrors them to the cache file. GetCrc
 * answers from a section while the entry's stamp equals the file's current one, otherwise reads
 * the file through the inherited GetFileCrc and stores the result with Put. Load splits the file
 * with ForEachLine and ReadFileLine and turns stored relative paths back into full keys with
 * KeyOf; FileText does the reverse with StoredPath, and Write replaces the file atomically.
 */
#include "update/CCachedCRCChecker.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string_view>

#include "platform/Files.h"
#include "update/CrcCacheLine.h"

namespace {

// Longer lines reach Load as empty strings, which it skips, so such a line is ignored.
constexpr std::size_t kMaxLine = 1023;

// The part of a key below the base folder, in the file's "\" form.
std::string StoredPath(const std::string& key, const std::string& base) {
    std::string path = key;
    // Removes the first occurrence of base wherever it stands; with base "/m/", key
    // "/m/maps/a.bin" becomes "maps\a.bin" after the separator swap below.
    if (!base.empty())
        if (size_t at = path.find(base); at != std::string::npos) path.erase(at, base.size());
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string KeyOf(const std::string& stored, const std::string& base) {
    std::string key = base + stored;
    // Swaps separators only after the base part, so the base stays as given; "maps\a.bin" with
    // base "/m/" gives back "/m/maps/a.bin".
    std::replace(key.begin() + static_cast<std::ptrdiff_t>(base.size()), key.end(), '\\', '/');
    return key;
}

// Calls `line` for every line of the text without its line ending (LF or CR LF); a line
// longer than kMaxLine is passed as empty, and text after a NUL is dropped.
template <typename LineFunction>
void ForEachLine(std::string_view text, LineFunction line) {
    while (!text.empty()) {
        // With no further newline, find gives npos and the last line runs to the end; the prefix
        // removal below is capped the same way so it never steps past the text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view one = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
        one = one.size() > kMaxLine ? std::string_view() : one.substr(0, one.find('\0'));
        line(std::string(one));
    }
}

}  // namespace

bool CCachedCRCChecker::GetCrc(const std::string& path, bool isMap, std::uint32_t& crc) {
    auto stamp = platform::StampOf(path);
    // A file that cannot be stamped yields no CRC, and nothing is cached for it.
    if (!stamp) return false;
    return GetCrc(path, isMap, *stamp, crc);
}

bool CCachedCRCChecker::GetCrc(const std::string& path, bool isMap, const platform::FileStamp& stamp,
                               std::uint32_t& crc) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const Section& section = SectionOf(isMap);
        auto it = section.find(path);
        // An entry without a stamp never equals a stamp, so entries read without one are always
        // computed again.
        if (it != section.end() && it->second.stamp == stamp) {
            crc = it->second.crc;
            return true;
        }
    }
    // The lock is released before the file is read, so other calls do not wait on the read; two
    // threads missing the same path both compute it and the later Put wins.
    std::uint32_t computed = 0;
    if (!GetFileCrc(path, computed)) return false;
    // A file that changed while it was read keeps no stamp, so it is read again next time.
    auto after = platform::StampOf(path);
    Put(path, computed, isMap, after == stamp ? std::optional<platform::FileStamp>(stamp) : std::nullopt);
    crc = computed;
    return true;
}

void CCachedCRCChecker::Put(const std::string& path, std::uint32_t crc, bool isMap) {
    // When the file cannot be stamped now, the entry is stored without a stamp and is computed
    // again on the next GetCrc.
    Put(path, crc, isMap, platform::StampOf(path));
}

void CCachedCRCChecker::Put(const std::string& path, std::uint32_t crc, bool isMap,
                            const std::optional<platform::FileStamp>& stamp) {
    std::lock_guard<std::mutex> lock(m_lock);
    SectionOf(isMap)[path] = Entry{crc, stamp};
    m_dirty = true;
}

void CCachedCRCChecker::Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    // The cache file name and the base folder are kept.
    m_mapVersion.clear();
    m_firmwareVersion.clear();
    m_mapCrcs.clear();
    m_firmwareCrcs.clear();
    m_dirty = true;
}

// A stamped entry stays right for its file whatever version the file came with: the
// stamp changes when the file does. Dropping those too would read every file of the
// section again at every start, since the section never learnt the new version.
void CCachedCRCChecker::DropIfChanged(std::string& stored, Section& section, const std::string& version) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (stored == version) return;
    // map::erase returns the following iterator, so erasing while walking skips nothing; stamped
    // entries are stepped over and kept.
    for (auto it = section.begin(); it != section.end();) it = it->second.stamp ? std::next(it) : section.erase(it);
    stored = version;
    m_dirty = true;
}

void CCachedCRCChecker::DropMapIfChanged(const std::string& version) { DropIfChanged(m_mapVersion, m_mapCrcs, version); }

void CCachedCRCChecker::DropFirmwareIfChanged(const std::string& version) {
    DropIfChanged(m_firmwareVersion, m_firmwareCrcs, version);
}

void CCachedCRCChecker::ReadFileLine(const std::string& line, Section*& section, int counts[2]) {
    // Load passes only non-empty lines, so line[0] exists; a bracketed line naming neither section
    // leaves the current section in place, and the lines after it go there.
    if (line[0] == '[') {
        if (line == "[MAP]") section = &m_mapCrcs;
        if (line == "[FIRMWARE]") section = &m_firmwareCrcs;
        return;
    }
    size_t equals = line.find('=');
    // Lines before any section header, without a key, or with an empty value are ignored.
    if (!section || equals == std::string::npos || equals == 0 || equals + 1 == line.size()) return;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    const bool isMap = section == &m_mapCrcs;
    if (key == "VERSION") {
        (isMap ? m_mapVersion : m_firmwareVersion) = value;
    } else if (key.compare(0, 4, "FILE") == 0) {
        // Any key starting with FILE is taken, whatever its number; a duplicate path or an
        // unparsable value leaves the section short of its COUNT, so Load reports the file as not
        // whole.
        if (auto parsed = ParseCrcCacheValue(value)) (*section)[KeyOf(parsed->path, m_baseFolder)] = {parsed->crc, parsed->stamp};
    } else if (key == "COUNT") {
        // atoi gives 0 for text that is not a number; a later COUNT in the same section replaces
        // an earlier one.
        counts[isMap ? 0 : 1] = std::atoi(value.c_str());
    }
}

bool CCachedCRCChecker::Load() {
    std::lock_guard<std::mutex> lock(m_lock);
    // Returns before clearing, so a missing file name changes nothing.
    if (m_cacheFile.empty()) return false;
    // Read in one go: a cache of 100,000 files is some megabytes of short lines.
    const std::optional<std::string> text = platform::ReadWholeFile(m_cacheFile);
    if (!text) return false;
    m_mapVersion.clear();
    m_firmwareVersion.clear();
    m_mapCrcs.clear();
    m_firmwareCrcs.clear();
    // Marked dirty even on a whole load, so the next SaveIfChanged rewrites the file.
    m_dirty = true;
    Section* section = nullptr;
    int counts[2] = {0, 0};
    ForEachLine(*text, [&](const std::string& line) {
        if (!line.empty()) ReadFileLine(line, section, counts);
    });
    if (counts[0] < 0 || counts[1] < 0) return false;
    // Example: COUNT=3 under [MAP] with only two valid FILE lines returns false, though those two
    // entries stay loaded.
    return !m_mapVersion.empty() && !m_firmwareVersion.empty() && m_mapCrcs.size() == static_cast<size_t>(counts[0]) &&
           m_firmwareCrcs.size() == static_cast<size_t>(counts[1]);
}

std::string CCachedCRCChecker::FileText() const {
    std::string text;
    auto section = [&](const char* head, const std::string& version, const Section& entries) {
        text += std::string(head) + "\r\n";
        text += "VERSION=" + version + "\r\n";
        text += "COUNT=" + std::to_string(entries.size()) + "\r\n";
        int number = 0;
        for (const auto& [key, entry] : entries)
            text += "FILE_" + std::to_string(++number) + "=" +
                    FormatCrcCacheValue({StoredPath(key, m_baseFolder), entry.crc, entry.stamp}) + "\r\n";
    };
    section("[MAP]", m_mapVersion, m_mapCrcs);
    section("[FIRMWARE]", m_firmwareVersion, m_firmwareCrcs);
    return text;
}

bool CCachedCRCChecker::Save() { return Write(true); }

bool CCachedCRCChecker::SaveUnflushed() { return Write(false); }

bool CCachedCRCChecker::Write(bool flush) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Returns true without clearing m_dirty, so with no file name the cache stays dirty.
    if (m_cacheFile.empty()) return true;
    m_dirty = false;
    if (platform::WriteFileAtomically(m_cacheFile, FileText(), flush)) return true;
    m_dirty = true;  // what was not written is still to be saved
    return false;
}

bool CCachedCRCChecker::SaveIfChanged() { return !IsDirty() || Save(); }

void CCachedCRCChecker::SetCacheFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_cacheFile = path;
}

void CCachedCRCChecker::SetBaseFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_baseFolder = folder;
}

void CCachedCRCChecker::SetMapVersion(const std::string& version) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_mapVersion = version;
}

void CCachedCRCChecker::SetFirmwareVersion(const std::string& version) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_firmwareVersion = version;
}

std::string CCachedCRCChecker::MapVersion() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_mapVersion;
}

std::string CCachedCRCChecker::FirmwareVersion() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_firmwareVersion;
}

std::size_t CCachedCRCChecker::Count(bool isMap) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return SectionOf(isMap).size();
}

bool CCachedCRCChecker::IsDirty() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_dirty;
}

std::optional<std::uint32_t> CCachedCRCChecker::Cached(const std::string& path, bool isMap) const {
    std::lock_guard<std::mutex> lock(m_lock);
    const Section& section = SectionOf(isMap);
    auto it = section.find(path);
    if (it == section.end()) return std::nullopt;
    return it->second.crc;
}

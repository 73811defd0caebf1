#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/FileScan.h"
#include "update/CCRCChecker.h"

// The CRCs of the files already examined, in two sections (map and firmware files) that
// each belong to one version, kept in the CRC cache file next to the downloads so that a
// later start need not read the files again.
//
// Keys are the files' full paths as ModelFilePath (update/ListPaths.h) builds them.
// Every entry carries the size and modification time the file had when it was
// measured; a cached CRC is used only while the file still has both, otherwise it is
// computed again. Entries read from a file written without them are computed again once.
//
// The cache file (each line ends with CR LF; either ending is read):
//   [MAP]
//   VERSION=<map version>
//   COUNT=<number of map entries>
//   FILE_1=<path below the model directory, "\" separators>|<crc>|<size>|<mtime ns>
//   ...
//   [FIRMWARE]
//   VERSION=..., COUNT=..., FILE_1=... as above
// A reader that splits a file line at the first "|" and reads the CRC with strtoul
// takes these lines as plain "path|crc" lines.
//
// How the workflow uses it: CUpdateFileList::Reset binds it to the model's cache file
// and loads it; IsPassFile asks GetCrc; the download worker calls Put after each
// download (after setting the file's time, so the stamp is the final one),
// SaveUnflushed after every tenth new CRC and Save when it ends; the exit path calls
// SaveIfChanged.
// All members may be called from any thread; each call is atomic.
class CCachedCRCChecker : public CCRCChecker {
public:
    // The file's CRC: the cached one while the file is unchanged, else computed (and
    // stored). False when the file cannot be read; no CRC is given then.
    virtual bool GetCrc(const std::string& path, bool isMap, std::uint32_t& crc);
    // The same with the stamp the caller has just taken of the file.
    bool GetCrc(const std::string& path, bool isMap, const platform::FileStamp& stamp, std::uint32_t& crc);

    // Stores or replaces an entry, stamped with the file as it is now.
    void Put(const std::string& path, std::uint32_t crc, bool isMap);
    // Stores or replaces an entry with the given stamp (none: computed again when asked).
    void Put(const std::string& path, std::uint32_t crc, bool isMap, const std::optional<platform::FileStamp>& stamp);
    // Empties both versions and both sections.
    void Clear();
    // When the section's version differs from `version`: drops the CRCs that carry no
    // stamp (read from lines without one), keeps the others, which stay valid while
    // their file is unchanged, and gives the section `version`, so the next save writes it.
    void DropMapIfChanged(const std::string& version);
    void DropFirmwareIfChanged(const std::string& version);

    // Reads the cache file (after Clear). False without any change when there is no file
    // name or the file cannot be opened; else whether the file was whole: both versions
    // set and each section holding exactly its COUNT of entries. What was read is kept
    // either way.
    bool Load();
    // Writes the cache file atomically (a temporary file, flushed, renamed over it).
    // Nothing happens without a file name; false when it cannot be written.
    bool Save();
    // The same without the flush, for saves in the middle of a download: after a crash
    // the file found may be an older or a cut one, which costs only reading files again,
    // since an entry is trusted only together with its file's size and time.
    bool SaveUnflushed();
    // Saves when anything changed since the last save.
    bool SaveIfChanged();

    void SetCacheFile(const std::string& path);
    void SetBaseFolder(const std::string& folder);
    void SetMapVersion(const std::string& version);
    void SetFirmwareVersion(const std::string& version);

    std::string MapVersion() const;
    std::string FirmwareVersion() const;
    std::size_t Count(bool isMap) const;
    bool IsDirty() const;
    // The cached CRC of a path, stamp or not (tests and diagnostics).
    std::optional<std::uint32_t> Cached(const std::string& path, bool isMap) const;

private:
    struct Entry {
        std::uint32_t crc = 0;
        std::optional<platform::FileStamp> stamp;
    };
    using Section = std::map<std::string, Entry>;

    Section& SectionOf(bool isMap) { return isMap ? m_mapCrcs : m_firmwareCrcs; }
    const Section& SectionOf(bool isMap) const { return isMap ? m_mapCrcs : m_firmwareCrcs; }
    void DropIfChanged(std::string& stored, Section& section, const std::string& version);
    std::string FileText() const;
    bool Write(bool flush);
    void ReadFileLine(const std::string& line, Section*& section, int counts[2]);

    mutable std::mutex m_lock;
    std::string m_mapVersion;
    Section m_mapCrcs;
    std::string m_firmwareVersion;
    Section m_firmwareCrcs;
    std::string m_cacheFile;
    std::string m_baseFolder;
    bool m_dirty = false;
};

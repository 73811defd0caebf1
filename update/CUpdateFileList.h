#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "update/CardPathsToDelete.h"
#include "update/UpdateFileEntry.h"

class CCachedCRCChecker;
struct FileListEntry;

// The files of one update (map entries first, then firmware entries, each in the
// server's order) with what is already in the download folder: every entry is checked
// against the local copy when it is added (IsPassFile), and the totals say how much is
// complete and how much must be downloaded. The list also rewrites the two list files
// that a later run reads to delete an older version's files.
//
// How the update screen uses it: GetModelInfo (update/ModelInfoOperations.h) calls
// Reset and Parse; the screen then reads the totals and counts; the download and copy
// workers read the entries and the download worker writes the per-entry fields
// (localSize, complete, localCrc). Nobody changes the list while a worker runs.
//
// Folders come from the global context: the download folder `m_downloadPath` and the
// model folder name `m_fileName`; the card root from `m_naviPath`/`m_selectedDrive`.
class CUpdateFileList {
public:
    // Uses the given CRC cache (default: the program's one, update/UpdateGlobals.h).
    CUpdateFileList();
    explicit CUpdateFileList(CCachedCRCChecker& cache);

    // Empties the list, its totals and path lists; creates the download folder and the
    // model directory; binds the CRC cache to the model's cache file and loads it (a
    // whole cache keeps the sections whose version is still selected; otherwise the
    // cache starts empty for the selected versions). False, with nothing created, when
    // the model folder name is unusable (update/ListPaths.h); the list is then empty.
    bool Reset();

    // Adds the entries of one list (map or firmware) as service/ServerAnswers.h reads
    // them, and rewrites both list files. Returns the number of entries in the list now.
    int Add(const std::vector<FileListEntry>& files, bool isMap);
    // The same from a list answer's text. Elements without all of "path",
    // "modified_date", "size" and "crc", of other types, or whose path could leave the
    // model directory are skipped; an answer that is no list changes nothing (0).
    int Parse(const std::string& answer, bool isMap);

    // Whether the entry's local copy is present and valid: its size is the listed one
    // and (when the list gives a CRC) so is its CRC, taken from the CRC cache. Records
    // the entry's path in the map or firmware path list.
    bool IsPassFile(const UpdateFileEntry& entry);

    std::uint64_t TotalBytes() const { return m_totalBytes; }
    int Count() const { return static_cast<int>(m_fileList.size()); }
    UpdateFileEntry& Entry(int index) { return m_fileList[static_cast<size_t>(index)]; }
    const UpdateFileEntry& Entry(int index) const { return m_fileList[static_cast<size_t>(index)]; }
    // Entries whose needsDownload is set, counted now.
    int DownloadCount() const;

    std::vector<UpdateFileEntry> m_fileList;
    std::vector<std::string> m_vtFileListMap;       // list paths of the map entries ("\" form)
    std::vector<std::string> m_vtFileListFirmware;  // list paths of the firmware entries
    std::set<std::string> m_setSDcardPathDel;       // card paths deleted before copying (CardPathsToDelete)
    std::string m_baseFolder;                       // the model directory
    std::uint64_t m_totalBytes = 0;                 // sizes of all entries
    std::uint64_t m_downloadBytes = 0;              // sizes of the entries to download
    int m_completeCount = 0;                        // entries that passed IsPassFile
    std::uint64_t m_completeBytes = 0;              // their sizes
    std::uint64_t m_partialBytes = 0;               // local sizes of present files that did not pass

private:
    void WriteListFiles() const;
    void SetCardPaths();

    CCachedCRCChecker& m_cache;
};

#pragma once
#include <cstdint>
#include <string>

// One file of an update's map or firmware list.
struct UpdateFileEntry {
    std::string serverPath;     // "path" exactly as received; sent back in the download request
    std::string localPath;      // the same path; the file's place below the model directory (ModelFilePath)
    std::uint64_t modifiedTime = 0;  // "modified_date" as a FILETIME (100 ns since 1601); 0 for a time before 1601
    std::uint64_t size = 0;          // "size"
    std::uint64_t localSize = 0;     // the local file's size, set by the download worker
    int complete = 0;                // set by the download worker when the local file is whole
    int needsDownload = 0;           // 1 when the file failed IsPassFile
    std::uint32_t serverCrc = 0;     // "crc"; 0 when the list gave none
    std::uint32_t localCrc = 0;      // CRC of the downloaded file, set by the download worker
    int isMap = 0;                   // 1 for a map file, 0 for a firmware file
};

// Unix seconds as a FILETIME; times before 1601 give 0.
std::uint64_t UnixSecondsToFileTime(std::int64_t seconds);

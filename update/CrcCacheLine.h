#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/FileScan.h"

// One file line's value in the CRC cache file: "path|crc" as older files have it, or
// "path|crc|size|mtime" with the stamp of the measured file.
struct CrcCacheValue {
    std::string path;  // as written: below the model directory, "\" separators
    std::uint32_t crc = 0;
    std::optional<platform::FileStamp> stamp;
};

// Nothing when either half around the first "|" is empty. The CRC is read like strtoul
// reads it (leading digits: "12ab" gives 12).
std::optional<CrcCacheValue> ParseCrcCacheValue(const std::string& value);
std::string FormatCrcCacheValue(const CrcCacheValue& value);

#pragma once
#include <cstdint>
#include <string>

// Computes the CRC-32 of files (update/FileCrc.h), with a line in both logs before and
// after each file.
class CCRCChecker {
public:
    virtual ~CCRCChecker() = default;
    // True when the whole file was read; `crc` is then its CRC (0 for an empty file).
    virtual bool GetFileCrc(const std::string& path, std::uint32_t& crc);
};

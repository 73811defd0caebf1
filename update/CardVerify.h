#pragma once
#include <cstdint>
#include <functional>
#include <string>

// Reads a copied file back from the card itself (not from the page cache) and compares
// its CRC-32 with `expected`. `progress` hears the bytes read so far (it may answer false
// to stop). False on a read error or a different CRC.
bool VerifyCardFile(const std::string& path, std::uint32_t expected,
                    const std::function<bool(std::uint64_t bytesRead)>& progress);

// The CRC a copied file must have: the list's, or when the list gave none the source's.
// Nothing when the source cannot be read.
bool ExpectedCrc(std::uint32_t listCrc, const std::string& source, std::uint32_t& crc);

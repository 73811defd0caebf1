#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/CardWriter.h"

// Reads a copied file (`relative` below the card's root) back from the card itself (not
// from the page cache) and compares its CRC-32 with `expected`. `progress` hears the bytes
// read so far (it may answer false to stop). False on a read error or a different CRC.
bool VerifyCardFile(platform::CardWriter& card, const std::string& relative, std::uint32_t expected,
                    const std::function<bool(std::uint64_t bytesRead)>& progress);

// The CRC a copied file must have: the list's, or when the list gave none the source's.
// Nothing when the source cannot be read.
bool ExpectedCrc(std::uint32_t listCrc, const std::string& source, std::uint32_t& crc);

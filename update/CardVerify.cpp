/*
 * Reads a copied file back through the card writer, folding each chunk into a running CRC-32, and
 * picks the CRC that file must match.
 */
#include "update/CardVerify.h"

#include "update/Crc32.h"
#include "update/FileCrc.h"

bool VerifyCardFile(platform::CardWriter& card, const std::string& relative, std::uint32_t expected,
                    const std::function<bool(std::uint64_t bytesRead)>& progress) {
    std::uint32_t crc = 0;
    std::uint64_t read = 0;
    const bool whole = card.ReadBack(relative, [&](const void* data, std::size_t size) {
        crc = Crc32Update(crc, data, size);
        read += size;
        return !progress || progress(read);
    });
    return whole && crc == expected;
}

bool ExpectedCrc(std::uint32_t listCrc, const std::string& source, std::uint32_t& crc) {
    crc = listCrc;
    // A zero list CRC counts as none, so the source is read; only a zero return from ReadFileCrc
    // succeeds.
    return listCrc != 0 || ReadFileCrc(source, crc) == 0;
}

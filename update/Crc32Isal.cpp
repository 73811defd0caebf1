/*
 * Computes the running CRC-32 with ISA-L's reflected gzip routine, skipping empty pieces.
 */
#include "update/Crc32.h"

#include <isa-l/crc.h>

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
    if (size == 0) return crc;
    return crc32_gzip_refl(crc, static_cast<const unsigned char*>(data), size);
}

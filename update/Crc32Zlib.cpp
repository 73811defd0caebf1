#include "update/Crc32.h"

#include <zlib.h>

// Where ISA-L is not built, zlib's crc32 (the same polynomial and running value).
std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
    if (size == 0) return crc;
    return static_cast<std::uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), size));
}

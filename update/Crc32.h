#pragma once
#include <cstddef>
#include <cstdint>

// CRC-32 of zlib and IEEE 802.3 (reflected polynomial 0xEDB88320, start 0xFFFFFFFF,
// result complemented). Both functions continue a running value the way zlib's crc32
// does: start with 0, pass each result back in with the next piece of data.

// Carry-less-multiply folding from ISA-L, chosen for the CPU at run time (zlib's crc32
// where ISA-L is not built: update/CMakeLists.txt chooses).
std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size);

// The byte-wise table loop: the reference the fast one is checked and measured against.
std::uint32_t Crc32Bytewise(std::uint32_t crc, const void* data, std::size_t size);

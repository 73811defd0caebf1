#pragma once
#include <cstdint>
#include <string>

// The CRC-32 (update/Crc32.h) of a whole file. Both readers return 0 or an error code
// (an errno value of opening or reading, 24 when the size cannot be queried, ENODATA
// when the file shrank while it was read) and give the CRC, which is 0 after an error
// and for an empty file.

// The reader behind every cached CRC: a size query, then large sequential reads.
int ReadFileCrc(const std::string& path, std::uint32_t& crc);

// The check after a download: reads until a read returns nothing; only a file that
// cannot be opened is an error.
int ReadFileCrcBlocks(const std::string& path, std::uint32_t& crc);

// What ReadFileCrcBlocks gives, with the number of bytes the CRC covers. Its reads are
// not counted in FileCrcBytesRead: a resumed download's CRC starts from them.
struct FileCrcCovered {
    int error = 0;
    std::uint32_t crc = 0;
    std::uint64_t bytes = 0;
};
FileCrcCovered ReadFileCrcCovered(const std::string& path);

// Bytes both readers have read in this process (for measurements).
std::uint64_t FileCrcBytesRead();

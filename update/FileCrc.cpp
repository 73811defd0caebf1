#include "update/FileCrc.h"

#include <atomic>

#include "platform/FileScan.h"
#include "update/Crc32.h"

namespace {

// 1 MiB reads into one buffer that stays in the CPU's cache: faster here than 4 and
// 16 MiB reads and than 10 MiB mapped views, which pay a page fault for every 4 KiB
// (update_crc_bench prints them side by side). Reads also keep a file that shrinks
// meanwhile an error instead of a SIGBUS.
constexpr std::size_t kReadBytes = 1u << 20;

std::atomic<std::uint64_t> g_bytesRead{0};

using Scanner = int (*)(const std::string&, std::size_t, const platform::ScanConsumer&);

FileCrcCovered Scan(Scanner scan, const std::string& path) {
    FileCrcCovered result;
    result.error = scan(path, kReadBytes, [&](const unsigned char* data, std::size_t size) {
        result.crc = Crc32Update(result.crc, data, size);
        result.bytes += size;
    });
    if (result.error) result.crc = 0;
    return result;
}

int Counted(Scanner scan, const std::string& path, std::uint32_t& crc) {
    const FileCrcCovered result = Scan(scan, path);
    g_bytesRead += result.bytes;
    crc = result.crc;
    return result.error;
}

}  // namespace

int ReadFileCrc(const std::string& path, std::uint32_t& crc) { return Counted(platform::ScanFileBlocks, path, crc); }

int ReadFileCrcBlocks(const std::string& path, std::uint32_t& crc) {
    return Counted(platform::ScanFileUntilEnd, path, crc);
}

FileCrcCovered ReadFileCrcCovered(const std::string& path) { return Scan(platform::ScanFileUntilEnd, path); }

std::uint64_t FileCrcBytesRead() { return g_bytesRead.load(); }

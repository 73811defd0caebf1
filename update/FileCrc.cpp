#include "update/FileCrc.h"

#include <atomic>

#include "platform/FileScan.h"
#include "update/Crc32.h"

namespace {

// 1 MiB reads into one buffer that stays in the CPU's cache: faster here than 4 and
// 16 MiB reads and several times faster than 10 MiB mapped views, which pay a page
// fault for every 4 KiB (update_crc_bench).
constexpr std::size_t kReadBytes = 1u << 20;

std::atomic<std::uint64_t> g_bytesRead{0};

int Scan(int (*scan)(const std::string&, std::size_t, const platform::ScanConsumer&), const std::string& path,
         std::uint32_t& crc) {
    std::uint32_t running = 0;
    std::uint64_t bytes = 0;
    int error = scan(path, kReadBytes, [&](const unsigned char* data, std::size_t size) {
        running = Crc32Update(running, data, size);
        bytes += size;
    });
    g_bytesRead += bytes;
    crc = error ? 0 : running;
    return error;
}

}  // namespace

int ReadFileCrc(const std::string& path, std::uint32_t& crc) { return Scan(platform::ScanFileBlocks, path, crc); }

int ReadFileCrcBlocks(const std::string& path, std::uint32_t& crc) {
    return Scan(platform::ScanFileUntilEnd, path, crc);
}

std::uint64_t FileCrcBytesRead() { return g_bytesRead.load(); }

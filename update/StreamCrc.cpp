#include "update/StreamCrc.h"

#include "platform/FileScan.h"
#include "update/Crc32.h"

namespace {
// The read size of the CRC cache's reads (update/FileCrc.cpp).
constexpr std::size_t kReadBytes = 1u << 20;
}  // namespace

void StreamCrc::Reset(std::string path) {
    path_ = std::move(path);
    crc_ = 0;
    covered_ = 0;
    valid_ = false;
}

void StreamCrc::DataStarts(std::uint64_t offset) {
    crc_ = 0;
    covered_ = 0;
    valid_ = true;
    if (offset == 0) return;
    // The download has cut the file back to `offset`, so reading it to its end reads the
    // bytes before the new data; a file that is not that long leaves no CRC.
    const int error = platform::ScanFileUntilEnd(path_, kReadBytes, [this](const unsigned char* data, std::size_t size) {
        crc_ = Crc32Update(crc_, data, size);
        covered_ += size;
    });
    valid_ = error == 0 && covered_ == offset;
}

void StreamCrc::BlockKept(const char* data, std::size_t size) {
    if (!valid_) return;
    crc_ = Crc32Update(crc_, data, size);
    covered_ += size;
}

std::optional<std::uint32_t> StreamCrc::Of(std::uint64_t size) const {
    if (!valid_ || covered_ != size) return std::nullopt;
    return crc_;
}

#include "update/StreamCrc.h"

#include "update/Crc32.h"
#include "update/FileCrc.h"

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
    const FileCrcCovered before = ReadFileCrcCovered(path_);
    crc_ = before.crc;
    covered_ = before.bytes;
    valid_ = before.error == 0 && covered_ == offset;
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

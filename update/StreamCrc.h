#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The CRC-32 (update/Crc32.h) of one file taken from its data as it is downloaded, so the
// file need not be read again for its check. A resumed file's bytes before the resume
// are read once, when the data after them begins.
class StreamCrc {
public:
    // A new file at `path`: nothing is covered yet.
    void Reset(std::string path);
    // The data from `offset` on follows; the file's first `offset` bytes are its own.
    void DataStarts(std::uint64_t offset);
    // A block that stays in the file, right after the bytes covered so far.
    void BlockKept(const char* data, std::size_t size);
    // The CRC when it covers exactly the file's `size` bytes; nothing otherwise (the
    // file must then be read).
    std::optional<std::uint32_t> Of(std::uint64_t size) const;

private:
    std::string path_;
    std::uint32_t crc_ = 0;
    std::uint64_t covered_ = 0;
    bool valid_ = false;
};

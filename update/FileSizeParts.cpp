/*
 * Reads a file's size through std::filesystem; any error gives 0.
 */
#include "update/FileSizeParts.h"

#include <filesystem>
#include <system_error>

std::uint64_t SizeOf(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

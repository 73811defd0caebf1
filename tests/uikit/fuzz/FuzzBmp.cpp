// libFuzzer target: a BMP as the package reader hands it over (the first 58 bytes,
// then the rest on request), then the decoded picture drawn in both modes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tests/uikit/fuzz/FuzzSupport.h"
#include "uikit/BmpFormat.h"
#include "uikit/ImageDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kBmpProbeSize) return 0;
    std::size_t position = kBmpProbeSize;
    auto readRest = [&](unsigned char* target, std::size_t want) {
        if (want > size - position) return false;
        std::memcpy(target, data + position, want);
        position += want;
        return true;
    };
    XIMAGE image{};
    const bool decoded = LoadBmp(data, size - kBmpProbeSize, readRest, image);
    // A 5-5-5, palette or 24-bit key that some pictures will hold.
    const std::uint32_t key = size > 60 ? static_cast<std::uint32_t>(data[58] | data[59] << 8 | data[60] << 16) : 0;
    return fuzz::CheckDecoded(decoded, image, key);
}

// libFuzzer target: PNG decoding from memory, then the decoded picture drawn.
#include <cstddef>
#include <cstdint>

#include "tests/uikit/fuzz/FuzzSupport.h"
#include "uikit/ImageDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    XIMAGE image{};
    const bool decoded = DecodePng(data, size, image);
    return fuzz::CheckDecoded(decoded, image, 0x00FF00FF);
}
